// The realtime requests of the JV-Link engine: one realtime open of one data
// spec and key, one read loop into the reflector's realtime dispatch, one close.
#include <algorithm>

#include "app/ClassErrorLog.h"
#include "app/UnitBusyGuard.h"
#include "import/ClassJVImport.h"
#include "import/ClassTablesJV.h"
#include "import/LinkWindowHooks.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"

namespace {

using namespace JVImportResult;

struct TFetchDef {
    const char* Spec;
    const char* Operation;  // of the error entry
    const char* ErrorText;  // tagged entry and run-log text of a failure in the day request (not WIN5)
};

// By TJVImport::TSokuhoFetch.
const TFetchDef kFetches[] = {
    {"0B12", "FormJVLink - 速報レース情報取得", "速報レース情報(成績確定後）取得エラー"},
    {"0B11", "FormJVLink - 速報馬体重情報取得", "速報馬体重取得エラー"},
    {"0B14", "FormJVLink - 速報開催情報取得", "速報開催情報(一括)取得エラー"},
    {"0B51", "FormJVLink - 速報WIN5取得", ""},
};

void ReportError(int code, const std::string& operation, const std::string& content, const std::string& detail) {
    if (gErrorLog) gErrorLog->Error(code, operation, content, detail);
}

std::string RaceNumberText(uint8_t raceNum) { return (raceNum < 10 ? "0" : "") + std::to_string(raceNum); }

}  // namespace

int TJVImport::ExecJVRTOpen(const std::string& dataSpec, const std::string& key) {
    Tag("速報系ダウンロード実行（" + dataSpec + "," + key + "）");
    Status = JVImportStatus::Ready;
    try {
        Control().Init(SoftwareId);
        return Control().RTOpen(dataSpec, key);
    } catch (const std::exception&) {
        Tag("速報系ダウンロード 例外発生");
        try {
            if (control_) control_->Init(SoftwareId);
        } catch (const std::exception&) {
        }
        return Caught;
    }
}

int TJVImport::ExecJVReadSokuho() {
    if (!tables_) throw ELinkError("レコード反映オブジェクトがありません");
    int size = LinkReadSize;
    int64_t accumulated = 0, total = 0, fileCount = 0;
    std::string currentFile, buffer, fileName;

    Log("> 読込処理開始");
    readBarMax_ = Control().PropertyInt(static_cast<int>(TLinkProperty::TotalReadFileSize)) / 1000;
    if (view_) {
        view_->SetReadBar(readBarMax_, 0);
        view_->SetTotalReadCount("0");
    }
    for (;;) {
        UiServices().ProcessMessages();
        if (Status == JVImportStatus::StopRequested) {
            Log("> 読込処理 キャンセル");
            break;
        }
        const int r = Control().Read(buffer, size, fileName);
        if (r > 0) {
            currentFile = fileName;
            const int t = tables_->ReflectSokuhoRecord(buffer);
            if (t != Ok && t != NotNewer) {
                Status = JVImportStatus::Failed;
                break;
            }
            ++fileCount;
            ++total;
            if (view_) view_->SetTotalReadCount(std::to_string(total));
            continue;
        }
        if (r == LinkResult::NoData) {
            accumulated += Control().PropertyInt(static_cast<int>(TLinkProperty::CurrentReadFileSize));
            if (view_) view_->SetReadBar(readBarMax_, static_cast<int>(std::min<int64_t>(accumulated / 1000, readBarMax_)));
            Log("> " + currentFile + " " + std::to_string(fileCount) + "件");
            fileCount = 0;
            continue;
        }
        if (r == 0) {
            if (view_) view_->SetReadBar(readBarMax_, readBarMax_);
            break;
        }
        if (gErrorLog) gErrorLog->Add("JVRead()でエラー発生  " + GetErrorText(r));
        Log("> " + fileName + " エラー" + std::to_string(r));
        Status = JVImportStatus::Failed;
        break;
    }
    if (Status == JVImportStatus::Ready) {
        Log("> 読込処理終了");
        return Ok;
    }
    if (Status == JVImportStatus::StopRequested) {
        Log("> 読込処理キャンセル");
        return Cancelled;
    }
    Log("> 読込処理中にエラー");
    return Failed;
}

int TJVImport::RequestSokuhoOdds(const std::string& jyoCd, uint8_t raceNum, TDateTime date) {
    // The control and the odds lines held belong to whoever opened it.
    if (importing_ || controlBusy_ || DatabaseClosed()) return Failed;
    TBusy busy(*this);
    const std::string key = FormatDateTime("yyyymmdd", date) + jyoCd + RaceNumberText(raceNum);
    try {
        Tag("速報オッズ取得メソッド");
        if (!tables_) throw ELinkError("レコード反映オブジェクトがありません");
        const int ret = ExecJVRTOpen("0B30", key);
        int rd = Ok;
        try {
            if (ret == Ok) {
                tables_->BeginSokuhoOdds();
                try {
                    rd = ExecJVReadSokuho();
                } catch (...) {
                    // The lines read so far are kept, as after a read error.
                    try {
                        tables_->EndSokuhoOdds();
                    } catch (...) {
                    }
                    throw;
                }
                tables_->EndSokuhoOdds();
            }
        } catch (...) {
            CloseQuietly();
            throw;
        }
        ExecJVClose();
        return ret != Ok ? ret : rd;
    } catch (const std::exception& e) {
        ReportError(Caught, "FormJVLink - 速報オッズ取得", e.what(), "Key = " + key);
        return Failed;
    }
}

int TJVImport::FetchSokuho(TSokuhoFetch fetch, TDateTime date) {
    const TFetchDef& def = kFetches[static_cast<int>(fetch)];
    try {
        if (!tables_) throw ELinkError("レコード反映オブジェクトがありません");
        const int b = ExecJVRTOpen(def.Spec, FormatDateTime("yyyymmdd", date));
        int result = Ok;
        try {
            if (b == LinkResult::NoData) {
                result = Ok;
            } else if (b != Ok) {
                result = Failed;
            } else {
                // The step before the read; a WIN5 file that cannot be loaded is not read into.
                bool opened = true;
                if (fetch == TSokuhoFetch::Race || fetch == TSokuhoFetch::Kaisai) tables_->OpenSokuhoTables();
                if (fetch == TSokuhoFetch::Win5) opened = tables_->OpenTables("WF") == Ok;
                if (!opened) {
                    result = Failed;
                } else {
                    int rd = Failed;
                    try {
                        rd = ExecJVReadSokuho();
                    } catch (...) {
                        // No transaction stays open behind an exception.
                        try {
                            if (fetch == TSokuhoFetch::Race || fetch == TSokuhoFetch::Kaisai) tables_->CloseSokuhoTables(0);
                            if (fetch == TSokuhoFetch::Win5) tables_->CloseTables("WF", 0);
                        } catch (...) {
                        }
                        throw;
                    }
                    const uint8_t commit = rd == Ok ? 1 : 0;
                    result = rd == Ok ? Ok : Failed;
                    if (fetch == TSokuhoFetch::Race || fetch == TSokuhoFetch::Kaisai) tables_->CloseSokuhoTables(commit);
                    // A WIN5 file that could not be saved is no success.
                    if (fetch == TSokuhoFetch::Win5 && tables_->CloseTables("WF", commit) != Ok) result = Failed;
                }
            }
        } catch (...) {
            CloseQuietly();
            throw;
        }
        ExecJVClose();
        return result;
    } catch (const std::exception& e) {
        ReportError(Caught, def.Operation, e.what(), "開催日 = " + DateToStr(date));
        return Failed;
    }
}

int TJVImport::GuardedFetch(TSokuhoFetch fetch, TDateTime date) {
    if (controlBusy_ || DatabaseClosed()) return Failed;
    TBusy busy(*this);
    return FetchSokuho(fetch, date);
}

int TJVImport::GetSokuhoRace(TDateTime date) { return GuardedFetch(TSokuhoFetch::Race, date); }
int TJVImport::GetSokuhoBataiju(TDateTime date) { return GuardedFetch(TSokuhoFetch::Bataiju, date); }
int TJVImport::GetSokuhoKaisai(TDateTime date) { return GuardedFetch(TSokuhoFetch::Kaisai, date); }
int TJVImport::GetSokuhoWin5(TDateTime date) { return GuardedFetch(TSokuhoFetch::Win5, date); }

int TJVImport::RequestSokuhoInfo(TDateTime date) {
    if (importing_ || controlBusy_ || DatabaseClosed()) return Failed;
    // Held through the live-data files' wait too, so no other request
    // empties the collected lines in between.
    TBusy busy(*this);
    return SokuhoInfo(date);
}

int TJVImport::SokuhoInfo(TDateTime date) {
    try {
        Tag("速報開催情報取得メソッド");
        if (!tables_) throw ELinkError("レコード反映オブジェクトがありません");
        tables_->PrepareSokuhoFolder(date);
        for (TSokuhoFetch fetch : {TSokuhoFetch::Race, TSokuhoFetch::Bataiju, TSokuhoFetch::Kaisai}) {
            const int r = FetchSokuho(fetch, date);
            if (r == Ok) continue;
            const std::string text = kFetches[static_cast<int>(fetch)].ErrorText;
            Tag(text);
            const TLinkWindowHooks& hooks = LinkWindowHooks();
            if (hooks.AutoHandleScreenLog) hooks.AutoHandleScreenLog(text + "：" + std::to_string(r));
            return Failed;
        }
        if (tables_->WriteSokuhoFiles(date) != Ok) return Failed;
        const int r = FetchSokuho(TSokuhoFetch::Win5, date);
        if (r != Ok) {
            Log("処理を中止します");
            return r;
        }
        return Ok;
    } catch (const std::exception& e) {
        ReportError(Caught, "FormJVLink - 速報データ取得", e.what(), "開催日 = " + DateToStr(date));
        return Failed;
    }
}

int TJVImport::ImportSokuhoData() {
    Log("");
    Log("JRA-VAN Data Lab.速報系データ インポート開始");
    for (int i = 0; i < 7; ++i) {
        const TDateTime day = IncDay(Now(), i - 5);
        int r = GetSokuhoRace(day);
        if (r == Ok) r = GetSokuhoWin5(day);
        if (r != Ok) {
            Log("処理を中止します");
            return r;
        }
    }
    Log("JRA-VAN Data Lab.速報系データ インポート終了");
    return Ok;
}
