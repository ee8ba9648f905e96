/*
 * Runs a fetch of predicted odds and their filing, and tells the window about it through the View
 * callbacks. btnStartClick empties the work folder, lets DownloadYosoOdds write the answers there,
 * then ImportFiles passes each file through UpdateDB and ImportYosoOddsFile to Tables;
 * Button1Click enters at ImportFiles. The steps answer with codes: 0 is success, -901 means
 * stopped, other values report a failure. The work pumps events as it goes, so Cancelled, running_
 * and busy_ carry the state that clicks handled in the middle of a run depend on.
 */
#include "index/ClassYosoOdds.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitBusyGuard.h"
#include "app/UnitGeneralFiles.h"
#include "app/jString.h"
#include "import/ClassTablesJV.h"
#include "import/ClassTablesNV.h"
#include "import/LinkWindowHooks.h"
#include "index/ClassDownload.h"
#include "index/UnitInetUtility.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/UiServices.h"

namespace {

// Lets waiting clicks and repaints run in the middle of the work, so callers must be ready for
// Cancelled to have changed when this returns.
void Pump() { UiServices().ProcessMessages(); }

void ReportError(const char* operation, const std::string& content, const std::string& detail = "") {
    if (gErrorLog) gErrorLog->Error(-999, operation, content, detail);
}

// Takes the second character of the record kind. An unlisted character gives an empty caption, so
// the log line simply ends without a bet type.
std::string KindCaption(char digit) {
    switch (digit) {
        case '1': return "（単・複・枠）";
        case '2': return "（馬連）";
        case '3': return "（ワイド）";
        case '4': return "（馬単）";
        case '5': return "（３連複）";
        case '6': return "（３連単）";
        default: return "";
    }
}

// Cuts a fixed-width number out of a record. The test of at comes first because substr throws when
// it starts past the end; a line that ends inside the field yields a shorter text, which the width
// test turns into EConvertError.
int32_t DateField(const std::string& line, size_t at, size_t width) {
    int32_t v = 0;
    const std::string text = at < line.size() ? line.substr(at, width) : "";
    if (text.size() != width || !TryStrToInt32(text, v)) throw EConvertError("'" + text + "' is not a date field");
    return v;
}

}  // namespace

TYosoOdds::TYosoOdds(TOddsSource source) : Source(source), htpHTTP(THttpProfile::YosoOdds) {
    TempFolder = CreateRunFolder();
    if (source == TOddsSource::NAR)
        Tables = std::make_unique<TNVTables>();
    else
        Tables = std::make_unique<TJVTables>();
    // The HTTP client asks this during a transfer, so a cancel can end a wait for the server. The
    // lambda holds this, which stays valid because the object cannot be copied or moved.
    htpHTTP.CancelRequested = [this] { return Cancelled == 1; };
}

// The error_code overload keeps a file system error, such as a file still in use, from throwing
// out of the destructor.
TYosoOdds::~TYosoOdds() {
    std::error_code ec;
    std::filesystem::remove_all(ToPath(TempFolder), ec);
}

std::string TYosoOdds::Caption() const {
    return Source == TOddsSource::NAR ? "QV☆Valmor!南関東競馬予想オッズデータのインポート"
                                      : "QV☆Valmor!中央競馬予想オッズデータのインポート";
}

std::string TYosoOdds::FormName() const { return Source == TOddsSource::NAR ? "frmYosoOddsNV" : "frmYosoOdds"; }

// Calling an empty std::function throws std::bad_function_call, so each view entry is tested
// before use.
void TYosoOdds::AddLine(const std::string& line) {
    if (View.AddLine) View.AddLine(line);
}

void TYosoOdds::SetStatus(const std::string& text) {
    if (View.SetStatus) View.SetStatus(text);
}

void TYosoOdds::SetProgress(int position) {
    if (View.SetProgress) View.SetProgress(position);
}

void TYosoOdds::btnCloseClick() {
    if (gErrorLog) gErrorLog->AddTagged(Caption(), "終了");
}

void TYosoOdds::btnStartClick() {
    // The run pumps events: a second press must not start a second run.
    if (running_) return;
    // The odds files are the import's: no other import or maintenance may run beside it.
    TBusyGuard busy(BusyWork::Import);
    if (!busy.Held()) return;
    // busy_ points at the guard on this stack frame and lets ReconnectDatabases reach it. It must
    // be null again before this method returns.
    busy_ = &busy;
    running_ = true;
    if (gErrorLog) gErrorLog->AddTagged(Caption(), "インポート処理開始");
    Cancelled = 0;
    if (View.SetRunning) View.SetRunning(true);
    int busyCursor = 0;
    try {
        // ImportFiles takes whatever files it finds in the folder, so leftovers would be imported
        // along with the new downloads.
        DeleteFolderFiles(TempFolder);
        SetProgress(0);
        const int32_t r = DownloadYosoOdds();
        if (r != 0) {
            AddLine("*** 処理を中止しました ***");
            AddLine("");
        } else {
            UiServices().SetBusyCursor(true);
            // Counts the cursor calls made here, so that the loop after the catch undoes exactly
            // those: none after a stopped download, one after an import, even if it threw.
            ++busyCursor;
            ImportFiles();
            if (const auto& broadcast = LinkWindowHooks().BroadcastDataImport) broadcast();
        }
    } catch (const std::exception& e) {
        ReportError("QVデータインポート - データ登録", e.what());
    }
    DeleteFolderFiles(TempFolder);
    SetProgress(0);
    SetStatus("");
    while (busyCursor-- > 0) UiServices().SetBusyCursor(false);
    busy_ = nullptr;
    running_ = false;
    if (View.SetRunning) View.SetRunning(false);
}

// Imports what already lies in the work folder, without emptying it before or after. A refused
// start returns -900, the same code as a failed import.
int32_t TYosoOdds::Button1Click() {
    if (running_) return -900;
    TBusyGuard busy(BusyWork::Import);
    if (!busy.Held()) return -900;
    busy_ = &busy;
    running_ = true;
    Cancelled = 0;
    const int32_t r = ImportFiles();
    busy_ = nullptr;
    running_ = false;
    return r;
}

int32_t TYosoOdds::DownloadYosoOdds() {
    TBusyCursor cursor;
    try {
        transferFailures_ = 0;
        AddLine("*** 現在ダウンロード中です。暫くお待ち下さい ***");
        int32_t r = 0;
        for (int k = 1; k <= 6; ++k) {
            // For k = 3 this gives 3 or 103, and the file name becomes /o003.dat or /o103.dat. The
            // leading o is what UpdateDB looks for later.
            const int n = FileNumber(k);
            char file[16];
            std::snprintf(file, sizeof file, "/o%03d.dat", n);
            const std::string address = gDataServerUrl + "ozz/ozz" + std::to_string(n) + gDataFileExt;
            r = DownloadFile("予想オッズデータ(" + std::to_string(n) + ")", address, TempFolder + file);
            // Only -901 leaves the loop early. After -900 the next file is still tried, and the
            // import works with the files that did arrive.
            if (r == -901) return -901;
        }
        if (r == 401) {
            AddLine("*** 認証エラー ***");
            // The wait cursor is lifted while the modal notice is open and put back for the rest
            // of the scope.
            UiServices().SetBusyCursor(false);
            if (View.ShowNotice) View.ShowNotice("認証エラー", "IDが無効か、有効期限を過ぎています。");
            UiServices().SetBusyCursor(true);
            return -901;
        }
        Pump();
        AddLine("*** ダウンロード終了 ***");
        AddLine("");
        return 0;
    } catch (const std::exception& e) {
        ReportError("QVデータインポート - ダウンロード（Corvane-リアル）", e.what());
        return -900;
    }
}

// Returns 0 when the request was answered, with or without data, 401 when the server refused it,
// -901 after a cancel and -900 after a failure. Problems are collected in failure, so a failed
// write of the target is reported by the same code as a failed transfer.
int32_t TYosoOdds::DownloadFile(const std::string& title, const std::string& address, const std::string& target) {
    // The requests carry no account.
    htpHTTP.Options.UserName.clear();
    htpHTTP.Options.Password.clear();
    std::string failure;
    try {
        TBusyCursor cursor;
        SetStatus("サーバアクセス中...");
        Pump();
        Stream.clear();
        THttpResult r = htpHTTP.Get(address);
        if (r.Cancelled) {
            // Stopped by the cancel button while it waited.
        } else if (!r.Ok) {
            failure = r.Error.empty() ? "HTTP transfer failed" : r.Error;
        } else if (r.Status == 401) {
            SetStatus("");
            Pump();
            return 401;
        } else if (r.Status == 404) {
            // No such file on the server: an ordinary, empty answer.
        } else if (r.Status >= 400) {
            failure = r.Error.empty() ? "HTTP " + std::to_string(r.Status) : r.Error;
        } else {
            Stream = std::move(r.Body);
        }
        if (failure.empty()) {
            // A 404 or an empty body leaves Stream empty: no file is written, and the import never
            // sees that number.
            if (!Stream.empty()) {
                WriteFileAtomic(target, Stream);
                AddLine("　" + title + " ダウンロード完了");
            }
            SetStatus("");
            Pump();
            // Tested after the write, so a cancel that comes late still stops the run.
            // btnStartClick then deletes the file just written.
            if (Cancelled == 1) {
                AddLine("*** ダウンロードがキャンセルされました ***");
                return -901;
            }
            return 0;
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    SetStatus("");
    // Offline all six requests fail alike: one box, the rest only in the log.
    if (gErrorLog) {
        const char* operation = "FormQVData - データダウンロード（Corvane）";
        if (transferFailures_ == 0)
            gErrorLog->Error(-999, operation, failure, "");
        else
            gErrorLog->ErrorNoDialog(-999, operation, failure, "");
    }
    ++transferFailures_;
    return -900;
}

// Files are handled one after another, and the first one that fails ends the import. Records filed
// from earlier files are not taken back here.
int32_t TYosoOdds::ImportFiles() {
    try {
        FileList = FolderFileNames(TempFolder, ".csv");
        for (std::string& name : FolderFileNames(TempFolder, ".DAT")) FileList.push_back(std::move(name));
        if (FileList.empty()) {
            AddLine("新しいデータはありません");
            return 0;
        }
        AddLine("*** DBへの登録開始 ***");
        SetStatus("DB登録中...");
        Pump();
        FileCount = 0;
        UpdateCount = 0;
        OfficialCount = 0;
        for (const std::string& name : FileList) {
            const int32_t r = UpdateDB(name);
            if (r != 0) {
                ReconnectDatabases();
                if (r == -901) {
                    AddLine("*** キャンセルされました ***");
                    return -901;
                }
                AddLine("*** DBへの登録エラー ***");
                return -900;
            }
            ++FileCount;
            // The share of finished files in percent: 2 of 6 gives 200 / 6 = 33. The 64-bit
            // product cannot overflow, and the list is known not to be empty here.
            SetProgress(static_cast<int>(static_cast<int64_t>(FileCount) * 100 / static_cast<int64_t>(FileList.size())));
        }
        ReconnectDatabases();
        if (UpdateCount > 0) AddLine("  予想オッズデータ更新： " + std::to_string(UpdateCount) + "件");
        if (OfficialCount > 0) AddLine("  既に公式オッズが存在： " + std::to_string(OfficialCount) + "件");
        AddLine("*** DBへの登録終了 ***");
        return 0;
    } catch (const std::exception& e) {
        ReportError("QVデータインポート - データ登録", e.what());
        return -900;
    }
}

int32_t TYosoOdds::UpdateDB(const std::string& fileName) {
    try {
        // Names without a leading lower-case o are skipped with success, so ImportFiles still
        // counts them towards its progress.
        if (fileName.empty() || fileName[0] != 'o') return 0;
        const int32_t r = ImportYosoOddsFile(fileName);
        ReconnectDatabases();
        return r;
    } catch (const std::exception& e) {
        ReportError("FormQVData - UpdateDB", e.what());
        return -900;
    }
}

// The first line decides the record kind and the date shown for the whole file; every line, the
// first included, then goes to the reflector. An empty file is a failure (-900), and an exception
// is logged with the file name and returned as -999.
int32_t TYosoOdds::ImportYosoOddsFile(const std::string& fileName) {
    try {
        std::string bytes;
        const std::string path = TempFolder + "/" + fileName;
        if (!ReadFileBytes(path, bytes)) throw EInOutError("cannot read " + path);
        Lines = SplitLines(bytes);
        if (Lines.empty()) return -900;
        const std::string& first = Lines[0];
        const std::string kind = first.substr(0, 2);
        TDateTime date;
        // The date is eight digits from offset 11: with 20240106 there, the fields are 2024, 01
        // and 06. A bad date throws before any table is opened.
        if (!TryEncodeDate(DateField(first, 11, 4), DateField(first, 15, 2), DateField(first, 17, 2), date))
            throw EConvertError("'" + first.substr(11, 8) + "' is not a date");
        AddLine("  " + FormatDateTime("m月 d日（ddd)", date) + " の予想オッズ読込" +
                KindCaption(first.size() > 1 ? first[1] : ' '));
        Tables->OpenTables(kind);
        int32_t i = 0;
        for (const std::string& line : Lines) {
            ++i;
            // Events are pumped before the test so that a cancel click still in the queue takes
            // effect before this record is filed.
            Pump();
            // The day file the reflector still holds is dropped, not saved.
            if (Cancelled == 1) return -901;
            const int32_t r = Tables->ReflectRecord(line);
            // -907 is counted as a race that already has official odds, and the loop goes on. Any
            // other code but 0 ends the file.
            if (r == -907) {
                ++OfficialCount;
            } else if (r == 0) {
                ++UpdateCount;
            } else {
                Tables->CloseTables(kind, 0);
                AddLine("> 予想オッズデータ（" + kind + "） " + std::to_string(i) + "件目でエラー");
                return r;
            }
            if (View.SetPostCount) View.SetPostCount(std::to_string(UpdateCount));
        }
        // The save of the last day file is the import's last step: its failure is the file's.
        return Tables->CloseTables(kind, 1);
    } catch (const std::exception& e) {
        ReportError("FormQVData - QV予想オッズデータ登録", e.what(), "ファイル名 = " + fileName);
        return -999;
    }
}

// Closes the shared connections and opens them again after a file. A Reconnect set by the owner
// replaces the whole procedure, including the marking on the busy guard.
void TYosoOdds::ReconnectDatabases() {
    Pump();
    if (Reconnect) {
        Reconnect();
        Pump();
        return;
    }
    if (!dmdQV) return;
    TDatabase* const connections[] = {&dmdQV->conHorse, &dmdQV->conRace, &dmdQV->conCustom, &dmdQV->conRacese};
    std::vector<TDatabase*> wasOpen;
    // Nothing may read through them while they are closed.
    if (busy_) busy_->SetConnectionsClosed(true);
    for (TDatabase* db : connections) {
        // Remembers which connections were open, so one that was closed before stays closed
        // afterwards.
        if (db->Connected()) wasOpen.push_back(db);
        db->Close();
    }
    // Events run here while the connections are closed, which is why the guard was told
    // beforehand.
    Pump();
    for (TDatabase* db : wasOpen) {
        try {
            // Each reopening has its own catch: one database that fails is logged by file name,
            // and the others are still opened.
            db->Open();
        } catch (const std::exception& e) {
            ReportError("FormQVData - UpdateDB", e.what(), db->FileName());
        }
    }
    if (busy_) busy_->SetConnectionsClosed(false);
    Pump();
}
