/*
 * Fetches data-mining records through a JV-Link control and hands them one by one to Files, which
 * keeps the day files. A request opens the control, lets ReadJVData read until the control reports
 * the end, and closes it again. Stored data goes through ImportJVData with a download wait in
 * between, realtime data through ImportJVRTData once per spec and day. FromTime, ReadCount and
 * DownloadCount are shared by these steps, so one request must end before the next begins.
 */
#include "index/ClassDownloadMining.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneralCodes.h"
#include "import/ClassJVImport.h"
#include "index/ClassDownload.h"
#include "index/ClassDownloadSisu.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/UiServices.h"

namespace {

// The dialog's caption tags its application-log lines.
const char* const kCaption = "指数データのダウンロード";
const char* const kNotReflected = "ファイルに反映されなかったデータがあります";
const char* const kSpecTime = "0B13";
const char* const kSpecMatch = "0B17";

std::string SoftwareId() { return gConfig ? gConfig->GetJVSoftwareId() : std::string(); }

// Characters from..from+len-1 (1-based) of a record; blanks where it is short.
std::string Chars(const std::string& record, size_t from, size_t len) {
    // Starts from len blanks and copies only what exists, so the result always has len characters:
    // 12..19 of a 15-character record gives four characters and four blanks.
    std::string out(len, ' ');
    for (size_t i = 0; i < len && from - 1 + i < record.size(); ++i) out[i] = record[from - 1 + i];
    return out;
}

// Needs at least six characters, since substr throws beyond the end; callers pass eight from
// Chars. The result sorts as text in date order.
std::string DateText(const std::string& yyyymmdd) {
    return yyyymmdd.substr(0, 4) + "/" + yyyymmdd.substr(4, 2) + "/" + yyyymmdd.substr(6, 2);
}

// Records that are never stored: a day and three races the provider
// delivered wrong.
bool HardSkip(const std::string& record) {
    // Characters 12 to 19 hold the date, 20 and 21 the racecourse, 26 and 27 the race number. So
    // 2005121807 is course 07 on 18 December 2005, and only its races 09 to 11 are dropped.
    if (Chars(record, 12, 8) == "20030510") return true;
    if (Chars(record, 12, 10) != "2005121807") return false;
    const std::string race = Chars(record, 26, 2);
    return race == "09" || race == "10" || race == "11";
}

// The callbacks take an int while sizes are 64-bit: 3,000,000,000 becomes INT_MAX instead of
// wrapping, and negative values become 0.
int ClampPosition(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX)); }

}  // namespace

TDownloadMining::TDownloadMining(TDownloadSisu& owner, std::unique_ptr<TLinkControl> control)
    : owner_(owner), control_(std::move(control)) {
    if (control_) return;
    try {
        control_ = CreateLinkControl(TLinkKind::JV);
    } catch (const ELinkUnavailable&) {
        // Left empty: every request then fails and says so.
    }
}

TDownloadMining::~TDownloadMining() = default;

// Turns a missing control into an exception, which the two import methods report as -900. Code
// that must not throw tests control_ itself.
TLinkControl& TDownloadMining::Link() {
    if (!control_) throw ELinkError("JV-Linkが利用できません");
    return *control_;
}

void TDownloadMining::AddLog(const std::string& line) { TDownload::AddLog(line); }

void TDownloadMining::Tag(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(kCaption, text);
}

void TDownloadMining::SetProgressMax(int64_t max) {
    // Progress() returns a temporary. Binding its member to a const reference keeps the whole
    // object alive until the if statement ends, so f can still be called.
    if (const auto& f = owner_.Progress().SetMax) f(ClampPosition(max));
}

void TDownloadMining::SetProgressPosition(int64_t position) {
    if (const auto& f = owner_.Progress().SetPosition) f(ClampPosition(position));
}

std::string TDownloadMining::GetErrorText(int32_t code) { return JVLinkErrorText(code); }

bool TDownloadMining::IsAbortCode(int32_t code) { return IsJVLinkFatalError(code); }

// ---- The dialog's roads -----------------------------------------------------------

int32_t TDownloadMining::DayData() {
    Files.ClearJusokuCache();
    Files.JusokuMissing = 0;
    Files.LatestMode = 1;
    owner_.Steps().DownloadJusokuFile(*owner_.Engine, "newdata", "101.TXT");
    const int32_t r = owner_.Engine->LatestMode ? ImportMiningToday() : ImportMiningLatest();
    // Runs whatever the result, because a failed run may already have written some records.
    owner_.Refresh();
    return r;
}

int32_t TDownloadMining::PastData(const std::string& fromTime) {
    // Stays set after the call: the year loop, the open and the date filter in ReadJVData all take
    // it from here.
    FromTime = fromTime;
    // Past days take the fill rates of their own year, even after a day's
    // run of this dialog asked for the newest ones.
    Files.LatestMode = 0;
    return ImportMiningFrom();
}

// ---- Requests ---------------------------------------------------------------------

int32_t TDownloadMining::ImportMiningFrom() {
    TDownload& e = *owner_.Engine;
    std::string version;
    try {
        if (control_) version = control_->PropertyText(static_cast<int>(TLinkProperty::Version));
    } catch (const std::exception&) {
        // An unreadable version gives no notice; the request itself reports.
    }
    // Looks at the second character only: "0391" shows the notice, "0400" does not. The request
    // goes on either way.
    if (version.size() >= 2 && version[1] >= '0' && version[1] <= '9' && version[1] - '0' < 4 && !e.AutoMode)
        UiServices().MessageBox("データマイニングを取得する場合は、\r\n最新バージョンのJV-Linkをインストールしてください。",
                                "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
    AddLog("データマイニング通常データ取得開始");
    try {
        // A start in 2022 during 2024 fetches the files of 2022, 2023 and 2024, then newdata. An
        // error here, such as a FromTime that does not begin with a number, ends the request
        // before MING is opened.
        const int first = std::stoi(FromTime.substr(0, 4));
        const int last = YearOf(Date());
        for (int year = first; year <= last; ++year)
            owner_.Steps().DownloadJusokuFile(e, std::to_string(year), "101.TXT");
        owner_.Steps().DownloadJusokuFile(e, "newdata", "101.TXT");
    } catch (const std::exception& ex) {
        if (gErrorLog) gErrorLog->Error(-999, "充足率関連データダウンロード時エラー", ex.what(), "");
        return -900;
    }
    const int32_t r = ImportJVData("MING", 3);
    if (r == 0) {
        AddLog("データマイニング通常データ取得終了");
        AddLog("");
    } else if (r == -902) {
        AddLog("通常データ取得終了");
    }
    return r;
}

int32_t TDownloadMining::ImportMiningLatest() {
    AddLog("");
    AddLog("データマイニング最新データ取得開始");
    int32_t r = ImportMiningRecentDays();
    if (r != 0) {
        AddLog("データマイニング最新データ取得終了");
        return r;
    }
    r = ImportMiningToday();
    if (r != 0) {
        AddLog("速報データ取得終了");
    } else {
        AddLog("データマイニング最新データ取得終了");
        AddLog("");
    }
    return r;
}

int32_t TDownloadMining::ImportMiningRecentDays() {
    const TDateTime today = Date();
    // Today is left out because ImportMiningLatest requests it afterwards. On 10 March the keys
    // are 5 to 9 March and 11 March, with two specs each: twelve requests.
    for (int offset : {-5, -4, -3, -2, -1, 1}) {
        const std::string key = FormatDateTime("yyyymmdd", IncDay(today, offset));
        for (const char* dataSpec : {kSpecTime, kSpecMatch})
            if (int32_t r = ImportJVRTData(dataSpec, key)) return r;
    }
    return 0;
}

int32_t TDownloadMining::ImportMiningToday() {
    const std::string key = FormatDateTime("yyyymmdd", Date());
    if (int32_t r = ImportJVRTData(kSpecTime, key)) return r;
    return ImportJVRTData(kSpecMatch, key);
}

// Runs inside catch blocks, so it avoids Link() and swallows a second exception, which would
// otherwise escape the request.
void TDownloadMining::CloseAfterException() {
    // A request left open would refuse every later open of this control.
    try {
        if (control_) control_->Close();
    } catch (const std::exception&) {
    }
}

int32_t TDownloadMining::ImportJVData(const std::string& dataSpec, int32_t option) {
    try {
        AddLog("データ種別：" + dataSpec);
        TLinkControl& c = Link();
        c.Init(SoftwareId());
        // Versions have four digits with leading zeros, so comparing them as text gives their
        // numeric order.
        if (c.PropertyText(static_cast<int>(TLinkProperty::Version)) >= "0200")
            c.SetPropertyInt(static_cast<int>(TLinkProperty::ParentWindow), ParentWindow);
        // Reading needs a successful open, but the close follows every outcome.
        const int32_t n = OpenJVData(dataSpec, option);
        const int32_t m = n == 0 ? ReadJVData(0) : 0;
        CloseJVData();
        switch (n) {
            case 0:
                // A read result other than 0, a cancel included, becomes -900, because records may
                // be missing from the files.
                if (m != 0) {
                    AddLog(kNotReflected);
                    AddLog("読込処理エラーコード = " + std::to_string(m));
                    return -900;
                }
                AddLog("全件ファイルに反映されました");
                return 0;
            case -999:
            case -905:
                AddLog("処理を中止します");
                return n;
            case -902:
                AddLog("新規データはありません");
                return -902;
            case -901:
                AddLog("キャンセルボタンが押されました");
                return -901;
            default:
                AddLog("ダウンロードできませんでした");
                AddLog("ダウンロード・エラーコード = " + std::to_string(n));
                return -900;
        }
    } catch (const std::exception& e) {
        CloseAfterException();
        if (gErrorLog) gErrorLog->Error(-999, "FormDownloadJV - ImportJVData", e.what(), "Exception");
        AddLog(kNotReflected);
        return -900;
    }
}

int32_t TDownloadMining::OpenJVData(const std::string& dataSpec, int32_t option) {
    Tag("JVLink - JVOpen実行(" + dataSpec + ")");
    AddLog("> ダウンロード開始");
    TLinkControl& c = Link();
    int32_t n = 0;
    try {
        // Open also fills ReadCount, DownloadCount and LastFileTimestamp; the wait and the
        // progress bar below depend on the first two.
        n = c.Open(dataSpec, FromTime, option, ReadCount, DownloadCount, LastFileTimestamp);
    } catch (const std::exception&) {
        Tag("蓄積系ダウンロード 例外発生");
        // Sets the control up anew after the broken open. If this throws too, the handler in
        // ImportJVData takes over.
        c.Init(SoftwareId());
        return -999;
    }
    SetProgressMax(ReadCount);
    SetProgressPosition(0);
    // With DownloadCount 0 there is nothing to wait for. Otherwise this polls until the answer is
    // no longer 1, and that answer replaces n and is translated below like a code from Open.
    if (n == 0 && DownloadCount > 0) {
        for (;;) {
            const int32_t w = WaitJVDownload();
            if (w != 1) {
                n = w;
                break;
            }
            // Waits through the clock, which keeps the window alive.
            WaitMs(500);
        }
    }
    int32_t result;
    if (n == 0) {
        result = 0;
    } else if (n == -1) {
        result = -902;
    } else if (n == -2) {
        result = -901;
    } else if (IsAbortCode(n)) {
        AddLog("> ダウンロード・エラー：" + GetErrorText(n));
        result = -905;
    } else {
        result = -900;
    }
    AddLog("> ダウンロード終了");
    return result;
}

int32_t TDownloadMining::WaitJVDownload() {
    // Events are pumped first, so a click on cancel is seen by the test below in the same round.
    UiServices().ProcessMessages();
    TLinkControl& c = Link();
    if (owner_.Engine->Cancelled) {
        c.Cancel();
        AddLog("> ダウンロード キャンセル");
        return -901;
    }
    const int32_t s = c.Status();
    if (s < 0) return s;
    // Status counts finished files. With DownloadCount 12, a status of 7 gives 1 and 12 gives 0,
    // while 13 cannot belong to this request and gives -900.
    if (s > DownloadCount) return -900;
    if (s < DownloadCount) {
        UiServices().ProcessMessages();
        return 1;
    }
    return 0;
}

int32_t TDownloadMining::OpenJVRTData(const std::string& dataSpec, const std::string& key) {
    Tag("速報系ダウンロード実行（" + dataSpec + "," + key + "）");
    TLinkControl& c = Link();
    try {
        c.Init(SoftwareId());
        return c.RTOpen(dataSpec, key);
    } catch (const std::exception&) {
        Tag("速報系ダウンロード 例外発生");
        c.Init(SoftwareId());
        return -999;
    }
}

int32_t TDownloadMining::ImportJVRTData(const std::string& dataSpec, const std::string& key) {
    try {
        const int32_t r = OpenJVRTData(dataSpec, key);
        int32_t result = 0;
        // A day without data must not stop the loop over the recent days, so -1 counts as success.
        // Other codes, and a failed or cancelled read, become -900.
        if (r == -1)
            result = 0;  // nothing for that day
        else if (r != 0)
            result = -900;
        else
            result = ReadJVData(1) != 0 ? -900 : 0;
        CloseJVData();
        return result;
    } catch (const std::exception& e) {
        CloseAfterException();
        if (gErrorLog) gErrorLog->Error(-999, "FormDownloadJV - ImportJVRTData", e.what(), "開催日 = " + key);
        return -900;
    }
}

int32_t TDownloadMining::CloseJVData() {
    const int32_t c = Link().Close();
    if (c != 0 && gErrorLog) gErrorLog->Error(c, "JV-Link JVClose()", "終了エラー", GetErrorText(c));
    return c;
}

int32_t TDownloadMining::ReadJVData(uint8_t quiet) {
    TLinkControl& c = Link();
    TDownload& e = *owner_.Engine;
    const TSplitProgress progress = owner_.Progress();
    auto setCount = [&](int64_t n) {
        if (progress.SetCount) progress.SetCount(std::to_string(n));
    };
    if (quiet == 0) AddLog("> 読込処理開始");
    // Known only once the request is open; it replaces the file count that OpenJVData gave the
    // bar.
    const int64_t max = c.PropertyInt(static_cast<int>(TLinkProperty::TotalReadFileSize));
    SetProgressMax(max);
    int64_t sizeSum = 0;
    const std::string from = DateText(Chars(FromTime, 1, 8));
    int64_t groupCount = 0, total = 0;
    setCount(0);
    std::string kind, date, fileName, readName, record;
    bool skipping = false;
    int32_t lastWriter = 0;
    // Uses the old kind and date, so it must run before they are overwritten.
    auto groupLine = [&] {
        if (groupCount > 0 && quiet == 0) {
            AddLog("> " + kind + date + " " + std::to_string(groupCount) + "件");
            groupCount = 0;
        }
    };
    auto fileDone = [&] {
        // Sums full sizes and divides only for display, so remainders add up: two files of 1500
        // give 3, not 1 + 1.
        sizeSum += c.PropertyInt(static_cast<int>(TLinkProperty::CurrentReadFileSize));
        SetProgressPosition(sizeSum / 1000);
    };
    for (;;) {
        UiServices().ProcessMessages();
        if (e.Cancelled) {
            AddLog("> 読込処理 キャンセル");
            return -901;
        }
        int size = LinkReadSize;
        const int r = c.Read(record, size, readName);
        if (r > 0) {
            const std::string d = DateText(Chars(record, 12, 8));
            // Drops stored records dated before the start. Realtime reads ignore FromTime, which
            // may be left from an earlier request.
            if (quiet == 0 && d < from) continue;
            if (HardSkip(record)) continue;
            const std::string k = Chars(record, 1, 2);
            // A group is a run of records with the same kind and date, sharing one set of open
            // files. A change closes the old set before OpenFiles chooses the next from this
            // record; realtime reads sort it first, while it is still open.
            if (d != date || k != kind) {
                groupLine();
                if (quiet == 1) Files.SortOpenFiles();
                Files.CloseFiles();
                kind = k;
                date = d;
                skipping = false;
                const int o = Files.OpenFiles(record);
                // Gives up the rest of the current file: Skip moves the control past it, and its
                // size is booked here to keep the bar in step.
                if (o == -903) {
                    c.Skip();
                    fileDone();
                    groupCount = 0;
                    continue;
                }
                // Drops this group alone: the flag discards its further records without another
                // open, until kind or date changes.
                if (o == -2) {
                    skipping = true;
                    groupCount = 0;
                    continue;
                }
                if (o != 0) return o;
                fileName = readName;
            } else if (skipping) {
                continue;
            }
            // Counted before the write, so an error line includes the failing record in its
            // number.
            ++groupCount;
            ++total;
            setCount(total);
            const int w = Files.ReflectRecord(record);
            lastWriter = w;
            if (w == 0) {
                if (quiet == 1 && (k == "DM" || k == "TM"))
                    AddLog("> " + k + d + " " + KeibajoNameOrCode(Chars(record, 20, 2)) + Chars(record, 26, 2) + "R更新" +
                           (Files.JusokuMissing ? "　充足率が計算できませんでした。" : "　充足率が計算できました。"));
            } else if (w != -903) {
                // A -903 from the writer is passed over and reading goes on; other codes close the
                // files and end the read.
                Files.CloseFiles();
                AddLog("> " + fileName + " " + std::to_string(groupCount) + "件目でエラー");
                return w;
            }
        } else if (r == -1) {
            // The end of one file, not of the data. The day files stay open, since a group may go
            // on in the next file.
            fileDone();
        } else if (r == 0) {
            // The last group has no successor to close it, so that happens here. The bar is set to
            // its end because rounding can leave it short.
            groupLine();
            if (quiet == 1) Files.SortOpenFiles();
            Files.CloseFiles();
            SetProgressPosition(max);
            if (quiet == 0) AddLog("> 読込処理終了");
            return 0;
        } else {
            if (gErrorLog) gErrorLog->Add("JVRead()でエラー発生  " + GetErrorText(r));
            AddLog("> " + fileName + " エラー" + std::to_string(lastWriter));
            return r;
        }
    }
}
