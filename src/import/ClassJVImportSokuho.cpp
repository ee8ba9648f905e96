// The realtime requests of the JV-Link engine: one realtime open of one data
// spec and key, one read loop into the reflector's realtime dispatch, one close.
#include <algorithm>

#include "app/ClassErrorLog.h"
#include "app/UnitBusyGuard.h"
#include "app/UnitGeneral.h"
#include "import/ClassJVImport.h"
#include "import/ClassLinkPolicy.h"
#include "import/ClassTablesBase.h"
#include "import/LinkWindowHooks.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"

namespace {

using namespace JVImportResult;

// Without an error log the entry is dropped silently, so callers still have to return a failure
// code of their own.
void ReportError(int code, const std::string& operation, const std::string& content, const std::string& detail) {
    if (gErrorLog) gErrorLog->Error(code, operation, content, detail);
}

// The other service's import writes the same databases in its own
// transactions: a request would wait on them from inside their loop.
bool OtherImportRuns() { return BusyWorkName() == BusyWork::Import; }

// Pads to the two digits the race key needs: 7 gives "07", 11 gives "11".
std::string RaceNumberText(uint8_t raceNum) { return (raceNum < 10 ? "0" : "") + std::to_string(raceNum); }

}  // namespace

// Puts Status back to Ready before the control is touched, because ExecJVReadSokuho decides its
// result from Status; a stop or failure left by an earlier request would otherwise end the new
// read at once. Exceptions do not leave this method: they become -999, which callers handle like
// any other failed open.
int TJVImport::ExecJVRTOpen(const std::string& dataSpec, const std::string& key) {
    Tag("速報系ダウンロード実行（" + dataSpec + "," + key + "）");
    Status = JVImportStatus::Ready;
    try {
        Control().Init(SoftwareId);
        return Control().RTOpen(dataSpec, key);
    } catch (const std::exception&) {
        Tag(policy_.RTOpenExceptionTag);
        // The second initialisation is only an attempt: its own failure is swallowed, and the
        // caller gets -999 either way.
        if (policy_.InitAgainAfterException) {
            try {
                if (control_) control_->Init(SoftwareId);
            } catch (const std::exception&) {
            }
        }
        return Caught;
    }
}

// Reads until the control reports the end, handing each record to the reflector. Needs a
// successful ExecJVRTOpen before it, and leaves both the close and the reflector's open tables to
// the caller. Inside the loop the outcome is kept in Status, which is turned into the return value
// at the end.
int TJVImport::ExecJVReadSokuho() {
    if (!tables_) throw ELinkError("レコード反映オブジェクトがありません");
    int size = LinkReadSize;
    int64_t accumulated = 0, total = 0, fileCount = 0;
    std::string currentFile, buffer, fileName;

    Log("> 読込処理開始");
    // The bar counts in thousands, so this maximum and the positions set below must use the same
    // divisor.
    readBarMax_ = Control().PropertyInt(static_cast<int>(TLinkProperty::TotalReadFileSize)) / 1000;
    if (view_) {
        view_->SetReadBar(readBarMax_, 0);
        view_->SetTotalReadCount("0");
    }
    for (;;) {
        // Lets a click on the stop button arrive; its handler changes Status, which is therefore
        // tested right after this call and before the next record is fetched.
        UiServices().ProcessMessages();
        if (Status == JVImportStatus::StopRequested) {
            Log("> 読込処理 キャンセル");
            break;
        }
        // A positive result is a record, NoData marks the end of one file with more to follow, 0
        // is the end of all files, and other values are errors.
        const int r = Control().Read(buffer, size, fileName);
        if (r > 0) {
            currentFile = fileName;
            const int t = tables_->ReflectSokuhoRecord(buffer);
            if (t == Unhandled && policy_.SokuhoSkipsUnhandledFile) {
                // The rest of the file is passed over; its records read so far stay.
                Control().Skip();
                // A skipped file still counts towards the bar, or later positions would lag
                // behind. The jump back to the loop's start also bypasses the record counts, so
                // the record that caused the skip is not counted.
                accumulated += Control().PropertyInt(static_cast<int>(TLinkProperty::CurrentReadFileSize));
                fileCount = 0;
                continue;
            }
            // NotNewer is no error: the record counts as read. Any other code, including Unhandled
            // when the policy does not skip files, ends the whole read as failed.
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
            // Summed in 64 bits and capped at the maximum before narrowing: with a maximum of
            // 2000, a sum of 2345678 gives 2345 and is shown as 2000.
            if (view_) view_->SetReadBar(readBarMax_, static_cast<int>(std::min<int64_t>(accumulated / 1000, readBarMax_)));
            Log("> " + currentFile + " " + std::to_string(fileCount) + "件");
            fileCount = 0;
            continue;
        }
        if (r == 0) {
            if (view_) view_->SetReadBar(readBarMax_, readBarMax_);
            break;
        }
        if (gErrorLog) gErrorLog->Add(policy_.SokuhoReadError + GetErrorText(r));
        Log("> " + fileName + " エラー" + std::to_string(r));
        Status = JVImportStatus::Failed;
        break;
    }
    // Still Ready means the loop ended through the result 0; the stop and error exits have each
    // left another value in Status.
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
    if (importing_ || controlBusy_ || DatabaseClosed() || OtherImportRuns()) return Failed;
    TBusy busy(*this);
    // Date, course code and race number without separators: 26 May 2024, "05" and race 7 give
    // "202405260507".
    const std::string key = FormatDateTime("yyyymmdd", date) + jyoCd + RaceNumberText(raceNum);
    try {
        Tag("速報オッズ取得メソッド");
        if (!tables_) throw ELinkError("レコード反映オブジェクトがありません");
        const int ret = ExecJVRTOpen("0B30", key);
        int rd = Ok;
        try {
            if (ret == Ok) {
                // Begin and End bracket the read, and End runs on the normal path, after a cancel
                // or read error, and after an exception. A failed open reaches neither.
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
        // Runs after a failed open as well, so every path through this request ends with a close.
        ExecJVClose();
        // The open's code takes precedence, so the caller can tell "no data" (-1) from a read that
        // was cancelled or failed.
        return ret != Ok ? ret : rd;
    } catch (const std::exception& e) {
        ReportError(Caught, policy_.OddsOperation, e.what(), "Key = " + key);
        return Failed;
    }
}

// Does one day fetch from open to close, without testing or setting the busy flag; the caller must
// already hold a TBusy. The policy's table, indexed by the enum's value, supplies the data spec
// and the operation name for errors, so its order must match TSokuhoFetch.
int TJVImport::FetchSokuho(TSokuhoFetch fetch, TDateTime date) {
    const TSokuhoFetchDef& def = policy_.Fetches[static_cast<int>(fetch)];
    try {
        if (!tables_) throw ELinkError("レコード反映オブジェクトがありません");
        const int b = ExecJVRTOpen(def.Spec, FormatDateTime("yyyymmdd", date));
        int result = Ok;
        try {
            const bool raceTables =
                fetch == TSokuhoFetch::Shussoba || fetch == TSokuhoFetch::Race || fetch == TSokuhoFetch::Kaisai;
            // A day without data is a success, so a sweep over several days goes on past it.
            if (b == LinkResult::NoData) {
                result = Ok;
            } else if (b != Ok) {
                result = fetch == TSokuhoFetch::Bataiju && policy_.BataijuKeepsOpenCode ? b : Failed;
            } else {
                // The step before the read; a WIN5 file that cannot be loaded is not read into.
                bool opened = true;
                if (raceTables) tables_->OpenSokuhoTables();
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
                            if (raceTables) tables_->CloseSokuhoTables(0);
                            if (fetch == TSokuhoFetch::Win5) tables_->CloseTables("WF", 0);
                        } catch (...) {
                        }
                        throw;
                    }
                    // Only a complete read is committed. A cancel gives 0 here too, and its -901
                    // reaches the caller as -900.
                    const uint8_t commit = rd == Ok ? 1 : 0;
                    result = rd == Ok ? Ok : Failed;
                    if (raceTables) tables_->CloseSokuhoTables(commit);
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

// Entry for single day fetches from outside. It tests controlBusy_ but not importing_, unlike the
// two Request methods. Code that already holds a TBusy must call FetchSokuho instead, since this
// would refuse it.
int TJVImport::GuardedFetch(TSokuhoFetch fetch, TDateTime date) {
    if (controlBusy_ || DatabaseClosed()) return Failed;
    TBusy busy(*this);
    return FetchSokuho(fetch, date);
}

int TJVImport::GetSokuhoShussoba(TDateTime date) { return GuardedFetch(TSokuhoFetch::Shussoba, date); }
int TJVImport::GetSokuhoRace(TDateTime date) { return GuardedFetch(TSokuhoFetch::Race, date); }
int TJVImport::GetSokuhoBataiju(TDateTime date) { return GuardedFetch(TSokuhoFetch::Bataiju, date); }
int TJVImport::GetSokuhoKaisai(TDateTime date) { return GuardedFetch(TSokuhoFetch::Kaisai, date); }
int TJVImport::GetSokuhoWin5(TDateTime date) { return GuardedFetch(TSokuhoFetch::Win5, date); }

int TJVImport::RequestSokuhoInfo(TDateTime date) {
    if (importing_ || controlBusy_ || DatabaseClosed() || OtherImportRuns()) return Failed;
    // Held through the live-data files' wait too, so no other request
    // empties the collected lines in between.
    TBusy busy(*this);
    return SokuhoInfo(date);
}

// The order matters: the folder is prepared first, the policy's fetches then collect the lines,
// and only when all have succeeded are the live-data files written. The first failing fetch ends
// the request before that.
int TJVImport::SokuhoInfo(TDateTime date) {
    try {
        Tag("速報開催情報取得メソッド");
        if (!tables_) throw ELinkError("レコード反映オブジェクトがありません");
        tables_->PrepareSokuhoFolder(date);
        for (TSokuhoFetch fetch : policy_.InfoFetches) {
            const int r = FetchSokuho(fetch, date);
            if (r == Ok) continue;
            const std::string text = policy_.Fetches[static_cast<int>(fetch)].ErrorText;
            Tag(text);
            const TLinkWindowHooks& hooks = LinkWindowHooks();
            // The hook is optional and may be unset; the log line above is written regardless.
            if (hooks.AutoHandleScreenLog) hooks.AutoHandleScreenLog(text + "：" + std::to_string(r));
            return Failed;
        }
        if (tables_->WriteSokuhoFiles(date) != Ok) return Failed;
        if (policy_.InfoLastFetchHiddenOnly && !IsHiddenMode()) return Ok;
        // Comes after the files are written, so a failure here changes the result but leaves those
        // files in place.
        const int r = FetchSokuho(TSokuhoFetch::Win5, date);
        if (r != Ok) {
            Log("処理を中止します");
            return r;
        }
        return Ok;
    } catch (const std::exception& e) {
        ReportError(Caught, policy_.InfoOperation, e.what(), "開催日 = " + DateToStr(date));
        return Failed;
    }
}

// Takes the control separately for each fetch through the guarded methods, so the caller must not
// hold a TBusy, or the first fetch is refused and the sweep stops.
int TJVImport::ImportSokuhoData() {
    Log("");
    Log(policy_.SweepStartLine);
    for (int i = 0; i < policy_.SweepDays; ++i) {
        // Offsets are relative to today: a first day of -5 and 7 days run from -5 to +1, which is
        // tomorrow.
        const TDateTime day = IncDay(Now(), policy_.SweepFirstDay + i);
        int r = GetSokuhoRace(day);
        if (r == Ok) r = GetSokuhoWin5(day);
        if (r != Ok) {
            Log("処理を中止します");
            return r;
        }
    }
    Log(policy_.SweepEndLine);
    return Ok;
}
