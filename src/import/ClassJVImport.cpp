/*
 * Runs download imports through a link control and serves a few picture and movie requests on the
 * same control. The chosen mode fills the slots in ImportParas; each enabled slot is then opened,
 * its download polled, its records passed to the tables in batches, and the control closed. A
 * slot's from-time stamp moves only after its data is committed and flushed, so a failed slot is
 * read again from the same point. Messages are pumped meanwhile, so other calls can arrive in the
 * middle: importing_ and controlBusy_ turn them away, and Status carries a stop request into the
 * loops. Create has to run first.
 */
#include "import/ClassJVImport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitBusyGuard.h"
#include "app/UnitGeneralFiles.h"
#include "app/jString.h"
#include "import/ClassLinkPolicy.h"
#include "import/ClassTablesJV.h"
#include "import/ClassTablesNV.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/UiServices.h"

const char* const JVLinkCaption = "JRA-VAN Data Lab.データ インポート処理";

namespace {

using namespace JVImportResult;

// The message the control raises when it cannot name its error.
const char* const UnidentifiedError = "エラーを特定できません";

// Pads with zeros to at least two digits and cuts nothing off: 7 gives "07", 123 gives "123".
std::string Pad2(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%.2d", v);
    return b;
}

std::string Pad4(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%.4d", v);
    return b;
}

void Warn(const std::string& text) { UiServices().MessageBox(text, "警告", TMsgIcon::Warning, TMsgButtons::OK); }

void ReportError(int code, const std::string& operation, const std::string& content, const std::string& detail) {
    if (gErrorLog) gErrorLog->Error(code, operation, content, detail);
}

// Without the data module the connections are all null, which the users of the set have to allow
// for. The addresses are listed by position and must keep the order of the fields in
// TTablesConnections.
TTablesConnections DataModuleConnections() {
    if (!dmdQV) return {};
    return {&dmdQV->conHorse,  &dmdQV->conRace,  &dmdQV->conRacese,       &dmdQV->conMaster,
            &dmdQV->conTrain, &dmdQV->conSokuhoRace, &dmdQV->conSokuhoRacese};
}

// The import's commits and the odds files it creates go to disk once, before
// its stamp moves: a power loss can then only lose what the next import reads
// again.
class TDeferredSync {
public:
    TDeferredSync(const TTablesConnections& c, TTablesBase* tables) : tables_(tables) {
        // Several roles may share one connection, so each is entered once, and null ones are left
        // out.
        for (TDatabase* db : {c.Horse, c.Race, c.Racese, c.Master, c.Train})
            if (db && std::find(dbs_.begin(), dbs_.end(), db) == dbs_.end()) dbs_.push_back(db);
        try {
            for (TDatabase* db : dbs_) db->SetDeferredSync(true);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the
            // connections already switched are put back here.
            Restore();
            throw;
        }
        if (tables_) tables_->OddsFiles().SetDeferredSync(&files_);
    }
    ~TDeferredSync() { Restore(); }
    TDeferredSync(const TDeferredSync&) = delete;
    TDeferredSync& operator=(const TDeferredSync&) = delete;
    // Needed before the stamp is stored. The destructor only restores the normal mode and does not
    // call this, so a slot that fails leaves without a flush from here.
    void Flush() {
        files_.Flush();
        for (TDatabase* db : dbs_) db->Flush();
    }

private:
    void Restore() {
        // Detached before files_ is destroyed along with this object; the odds files would
        // otherwise keep a pointer to it.
        if (tables_) tables_->OddsFiles().SetDeferredSync(nullptr);
        for (TDatabase* db : dbs_) {
            try {
                db->SetDeferredSync(false);
            } catch (...) {
                // The connection is gone or the disk failed; the next open syncs in full.
            }
        }
    }
    TTablesBase* tables_;
    TDeferredFileSync files_;
    std::vector<TDatabase*> dbs_;
};

}  // namespace

// Puts the number in front of the text, so a code without an entry can still be told apart: -301
// gives "-301 （認証エラー）", and an unknown -999999 gives "-999999 （その他エラー）".
std::string JVLinkErrorText(int code) {
    const char* text = "その他エラー";
    switch (code) {
        case 0: text = "正常"; break;
        case -1: text = "該当データなし"; break;
        case -2: text = "セットアップダイアログでキャンセルが押された"; break;
        case -100: text = "パラメタが不正あるいはレジストリへの保存に失敗"; break;
        case -101: text = "sidが設定されていない"; break;
        case -102: text = "sidが64byteを超えている"; break;
        case -103: text = "sidが不正"; break;
        case -111: text = "dataspecパラメタが不正"; break;
        case -112: text = "fromdateパラメタが不正"; break;
        case -113: text = "todateパラメタが不正"; break;
        case -114: text = "keyパラメタが不正"; break;
        case -115: text = "optionパラメタが不正"; break;
        case -116: text = "dataspecとoptionの組み合わせが不正"; break;
        case -201: text = "JVInitが行われていない"; break;
        case -202: text = "前回のJVOpen/JVRTOpenに対してJVCloseが呼ばれていない"; break;
        case -203: text = "JVOpenが行われていない"; break;
        case -211: text = "レジストリ内容が不正"; break;
        case -301: text = "認証エラー"; break;
        case -302: text = "サービスキーの有効期限切れ"; break;
        case -303: text = "サービスキーが設定されていない"; break;
        case -304: text = "JRAレーシングビュアー連携機能認証エラー"; break;
        case -401: text = "JV-Link内部エラー"; break;
        case -402: text = "ダウンロードしたファイルが異常（サイズ=0）"; break;
        case -403: text = "ダウンロードしたファイルが異常（データ内容）"; break;
        case -411: text = "サーバエラー（HTTPステータス404NotFound）"; break;
        case -412: text = "サーバエラー（HTTPステータス403Forbidden）"; break;
        case -413: text = "サーバエラー（HTTPステータス200,403,404以外）"; break;
        case -421: text = "サーバエラー（サーバの応答が不正）"; break;
        case -431: text = "サーバエラー（サーバアプリケーション内部エラー）"; break;
        case -501: text = "セットアップ処理においてCD-ROMが無効"; break;
        case -502: text = "ダウンロード失敗"; break;
        case -503: text = "ファイルが見つからない"; break;
        case -504: text = "サーバメンテナンス中"; break;
        case -999: text = "Corvane固有のエラー"; break;
        default: break;
    }
    return std::to_string(code) + " （" + text + "）";
}

// Codes that are not listed count as not fatal, among them the parameter errors -111 to -116, -304
// and -999, though they have a text of their own above.
bool IsJVLinkFatalError(int code) {
    switch (code) {
        case -101: case -102: case -103:
        case -201: case -202: case -203: case -211:
        case -301: case -302: case -303:
        case -401: case -402: case -403: case -411: case -412: case -413: case -421: case -431:
        case -501: case -502: case -503: case -504:
            return true;
        default:
            return false;
    }
}

// Takes the addresses of the data module's connections at this moment; a data module created later
// is not picked up by the tables.
TJVImport::TJVImport(TJVImportView* view, const TLinkImportPolicy& policy)
    : TJVImport(view, DataModuleConnections(), policy) {}

TJVImport::TJVImport(TJVImportView* view, const TTablesConnections& connections, const TLinkImportPolicy& policy)
    : policy_(policy), view_(view), connections_(connections) {}

std::string TJVImport::GetErrorText(int code) const { return policy_.ErrorText(code); }

// The two kinds of link keep separate stamps, so the same data spec in both does not move the
// other's starting point. Without settings the result is empty.
std::string TJVImport::StoredFromTime(const std::string& spec) const {
    if (!gConfig) return {};
    return policy_.Nar ? gConfig->GetFromTimeNV(spec) : gConfig->GetFromTime(spec);
}

void TJVImport::StoreFromTime(const std::string& spec, const std::string& stamp) const {
    if (!gConfig) return;
    if (policy_.Nar)
        gConfig->SetFromTimeNV(spec, stamp);
    else
        gConfig->SetFromTime(spec, stamp);
}

TJVImport::~TJVImport() = default;

void TJVImport::Log(const std::string& text) {
    if (view_) view_->LogLine(text);
}

void TJVImport::Tag(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(policy_.Caption, text);
}

// Throws when Create did not get as far as a control, so callers need no null test. MakeFukuImage
// and GetCourseImage do not catch this; it reaches their caller.
TLinkControl& TJVImport::Control() {
    if (!control_) throw ELinkError("JV-Linkが利用できません");
    return *control_;
}

// Builds the tables, then the control, and ends with Status Ready. On an exception Status is
// Failed and what was built so far stays, so control_ may exist without being initialised.
void TJVImport::Create(std::intptr_t parentWindow) {
    try {
        Tag("生成");
        if (policy_.Nar)
            tables_ = std::make_unique<TNVTables>(connections_);
        else
            tables_ = std::make_unique<TJVTables>(connections_);
        SoftwareId = policy_.SoftwareId();
        control_ = CreateLinkControl(policy_.Kind);
        control_->Init(SoftwareId);
        // The versions are compared as text, which orders them correctly as long as both have the
        // same number of digits. Without a version in the policy the parent window is not passed
        // on.
        if (policy_.ParentWindowVersion &&
            !(control_->PropertyText(static_cast<int>(TLinkProperty::Version)) < policy_.ParentWindowVersion))
            control_->SetPropertyInt(static_cast<int>(TLinkProperty::ParentWindow), parentWindow);
        if (view_) {
            view_->SetStatusText(0, policy_.StatusName + GetVersionText());
            view_->SetStatusText(1, "");
            view_->SetStatusText(2, "");
        }
        Status = JVImportStatus::Ready;
    } catch (const std::exception& e) {
        Status = JVImportStatus::Failed;
        if (!policy_.CreationCatches) throw;
        // This one message gets its own status and no log entry, so the owner can tell it from an
        // ordinary failure.
        if (std::string(e.what()) == UnidentifiedError)
            Status = JVImportStatus::Unidentified;
        else
            ReportError(Caught, policy_.Caption, e.what(), "");
    }
}

// Without a minimum version the setup is offered in any case. Before Create the version is empty,
// which sorts below a given minimum, so the answer is then no.
bool TJVImport::SetupOffered() { return !policy_.SetupVersion || !(GetVersion() < policy_.SetupVersion); }

// ---- The start button ----

int TJVImport::ExecDownload(TShoriKubun mode, const TKobetsuInput& kobetsu, const TSetupInput& setup,
                            std::string* focus) {
    if (focus) focus->clear();
    // Pumping lets the button be pressed again, and other windows call in.
    if (importing_ || controlBusy_) return Failed;
    // Maintenance may hold the connections closed; the import holds them too.
    TBusyGuard busy(BusyWork::Import);
    // Other work holds the guard, so nothing has been touched yet and the caller can simply try
    // again later.
    if (!busy.Held()) return Failed;
    importing_ = true;
    // Clears the flag on an exception as well. Being declared after busy it is destroyed first, so
    // importing_ is already false when the guard is released.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{importing_};
    return DoImport(mode, kobetsu, setup, focus);
}

// Fills the slots, runs the enabled ones and restores the window. A refused input returns before
// anything is shown. After that the result is Ok unless a slot ended with Fatal or Caught; a slot
// that merely Failed shows in the log and not in the result.
int TJVImport::DoImport(TShoriKubun mode, const TKobetsuInput& kobetsu, const TSetupInput& setup,
                        std::string* focus) {
    Tag("「ダウンロード実行」ボタン");
    // Counts files across the slots of one run; ReadLoop uses it to space out the checkpoints.
    FileCount = 0;
    int filled = Failed;
    switch (mode) {
        case TShoriKubun::Sabun: filled = SetSabunPara(); break;
        case TShoriKubun::Kobetsu: filled = SetKobetsuPara(kobetsu, focus); break;
        case TShoriKubun::Setup: filled = SetSetupPara(setup, focus); break;
    }
    if (filled != 0) return filled;

    if (view_) view_->ShowLogPage();
    Log(policy_.ImportStartLine);
    bool paused = false;
    bool completed = false;
    int result = Ok;
    // Shared by the normal end and the exception path, so the busy cursor, the running state and
    // the timer are restored either way. It finishes with a checkpoint of the databases.
    auto cleanup = [&] {
        if (view_) {
            view_->SetStatusText(1, "");
            view_->SetStatusText(2, "");
            view_->SetDownloadBar(0, 0);
            view_->SetReadBar(readBarMax_, 0);
            view_->SetRunning(false);
        }
        UiServices().SetBusyCursor(false);
        if (view_) {
            view_->SetTotalReadCount("");
            view_->SetReadingCount("");
            view_->ShowFromTimes();
        }
        // Resumed only if this run paused it; a timer that was not running stays off.
        if (paused && view_) {
            view_->ResumeRaceCardTimer();
            UiServices().ProcessMessages();
        }
        ReconnectDatabase();
    };

    UiServices().SetBusyCursor(true);
    if (view_) view_->SetRunning(true);
    try {
        if (view_ && view_->PauseRaceCardTimer()) {
            paused = true;
            UiServices().ProcessMessages();
        }
        bool stopped = false;
        for (size_t slot = 0; slot < policy_.SlotCount; ++slot) {
            const _ImportPara& p = ImportParas.at(slot);
            if (!p.Enabled) continue;
            int r = ImportJVData(p.DataSpec, p.FromTime, p.Option);
            // These two stop the remaining slots, since a control in that state would fail for
            // them as well. Failed does not: the next slot has its own data spec and stamp.
            if (r == Fatal || r == Caught) {
                result = r;
                stopped = true;
                break;
            }
        }
        if (!stopped) {
            Log("");
            Log(policy_.ImportEndLine);
            if (gConfig) gConfig->Save();
            if (mode == TShoriKubun::Sabun) ImportSokuhoData();
            if (view_) view_->BroadcastConfigChange();
            completed = true;
        }
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
    // Sent after the cleanup, so windows that reload their data on it find the display restored
    // and the checkpoint done.
    if (completed && view_) view_->BroadcastDataImport();
    return result;
}

// Only leaves a mark. CheckDownload and ReadLoop look at it right after pumping messages, and the
// control is cancelled there, not inside the button's handler.
void TJVImport::RequestStop() {
    Tag("「キャンセル」ボタン");
    Status = JVImportStatus::StopRequested;
}

// ---- Slots ----

int TJVImport::SetSabunPara() {
    try {
        // The policy need not name every slot, so leftovers of an earlier run are switched off
        // first.
        for (_ImportPara& p : ImportParas) p.Enabled = false;
        for (const TSabunSlot& s : policy_.Sabun) {
            _ImportPara& p = ImportParas.at(s.Slot);
            p.Enabled = s.Enabled;
            p.DataSpec = s.Spec;
            // Each data spec goes on from its own stamp, so specs that failed last time start
            // further back than the others.
            p.FromTime = StoredFromTime(s.Spec);
            p.Option = 1;
        }
        return Ok;
    } catch (const std::exception& e) {
        ReportError(Caught, policy_.SabunOperation, e.what(), "");
        return Failed;
    }
}

// Fills the slots from the dates typed for each kind. A refusal warns and names the edit field to
// focus; slots may then be half filled, which does no harm because DoImport returns before reading
// them.
int TJVImport::SetKobetsuPara(const TKobetsuInput& input, std::string* focus) {
    auto refuse = [&](const char* text, const std::string& control) {
        Warn(text);
        if (focus) *focus = control;
        return Failed;
    };
    try {
        bool any = false;
        for (const TKobetsuSlot& k : policy_.Kobetsu)
            any = any || input.Items.at(static_cast<size_t>(k.Kind)).Checked;
        if (!any) return refuse("取得対象データ種別が指定されていません", "chkKobetsuRACE");

        // Indexed by the kind, so the order must follow the kind's enumeration; the text completes
        // the name of the date field to focus.
        static const char* const suffixes[KobetsuKindCount] = {"RACE", "DIFF", "BLOD", "SLOP", "RCOV"};
        const bool optionSetup = policy_.OptionSetupOffered && input.OptionSetup;
        for (_ImportPara& p : ImportParas) p.Enabled = false;
        for (const TKobetsuSlot& k : policy_.Kobetsu) {
            const auto& item = input.Items.at(static_cast<size_t>(k.Kind));
            _ImportPara& p = ImportParas.at(k.Slot);
            p.Enabled = item.Checked;
            p.DataSpec = k.Spec;
            // Eight digits of date and six of time make the 14 tested below. "20240501" and
            // "000000" pass; "2024051" with the same time has 13 and is refused.
            p.FromTime = item.Date + item.Time;
            p.Option = k.FixedOption != 0 ? k.FixedOption : (optionSetup ? 3 : 1);
            // Checked also for kinds that are off: a half-typed edit is a mistake either way.
            if (JLength(p.FromTime) != 14)
                return refuse("日付・時刻の指定が不正です",
                              std::string("edtKobetsuDate") + suffixes[static_cast<size_t>(k.Kind)]);
        }
        return Ok;
    } catch (const std::exception& e) {
        ReportError(Caught, policy_.KobetsuOperation, e.what(), "");
        return Failed;
    }
}

// Packs the whole setup into slot 0. The year and month must be numbers, the year not before the
// policy's first year, and at least one kind has to be checked.
int TJVImport::SetSetupPara(const TSetupInput& input, std::string* focus) {
    auto refuse = [&](const char* text, const char* control) {
        Warn(text);
        if (focus) *focus = control;
        return Failed;
    };
    try {
        int32_t year = 0, month = 0;
        if (!TryStrToInt32(input.Year, year)) return refuse("開始年の指定が不正です", "edtSetupFromYY");
        if (!TryStrToInt32(input.Month, month)) return refuse("開始月の指定が不正です", "edtSetupFromMM");
        if (year < policy_.SetupFirstYear) return refuse(policy_.SetupYearRefusal, "edtSetupFromYY");
        // Starts at midnight on the first of the month: year "2020" and month "4" give
        // "20200401000000". The month is padded from the parsed number because it may be typed
        // with one digit.
        const std::string fromTime = input.Year + Pad2(month) + "01" + "000000";
        std::string spec;
        for (const TSetupSpec& k : policy_.Setup)
            if (input.*k.Checked) spec += k.Spec;
        if (spec.empty()) return refuse("取得対象データ種別が指定されていません", "chkSetupRACE");
        _ImportPara& p = ImportParas.at(0);
        p.Enabled = true;
        p.DataSpec = spec;
        p.FromTime = fromTime;
        p.Option = 3;
        // Slots filled by an earlier run in another mode would otherwise be imported too.
        for (size_t i = 1; i < 8; ++i) ImportParas.at(i).Enabled = false;
        return Ok;
    } catch (const std::exception& e) {
        ReportError(Caught, policy_.SetupOperation, e.what(), "");
        return Failed;
    }
}

// ---- One slot ----

void TJVImport::CloseQuietly() {
    try {
        ExecJVClose();
    } catch (...) {
    }
}

// Runs one slot from open to close and decides whether its stamp may move. Fatal and Caught are
// passed on so that DoImport stops; an open without new data counts as Ok and leaves the stamp
// alone.
int TJVImport::ImportJVData(const std::string& dataSpec, const std::string& fromTime, uint8_t option) {
    if (controlBusy_) return Failed;
    try {
        if (view_) view_->SetStatusText(1, "データ種別：" + dataSpec + "を処理中");
        Log("");
        Log("データ種別：" + dataSpec);
        int o = 0, rd = 0;
        // Lives until the method returns, so it covers the reading and the flush, and the
        // connections go back to normal syncing on each way out.
        TDeferredSync sync(connections_, tables_.get());
        {
            TBusy busy(*this);
            try {
                o = ExecJVOpen(dataSpec, fromTime, option);
                if (o == Ok) rd = ExecJVReadChikuseki();
            } catch (...) {
                // An open has to be matched by a close even after an exception; a control left
                // open answers the next open with -202.
                CloseQuietly();
                throw;
            }
            ExecJVClose();
        }
        if (o == Fatal || o == Caught) {
            Log("処理を中止します");
            return o;
        }
        if (o == NoData) {
            Log("新規データはありません");
            return Ok;
        }
        if (o != Ok) {
            Log("ダウンロードできませんでした");
            Log("ダウンロード・エラーコード = " + std::to_string(o));
            return Failed;
        }
        // The stamp stays where it was, so the next import reads this slot again, including
        // records that earlier batches already committed.
        if (rd != Ok) {
            Log("DBに反映されなかったデータがあります");
            Log("読込処理エラーコード = " + std::to_string(rd));
            return Failed;
        }
        Log("全件DBに反映されました");
        // An open that names no last file keeps the stamp the next import
        // starts from; NV-Link's stores the slot's own fromtime then.
        if (gConfig) {
            // Must come before the stamp is stored: a saved stamp ahead of its data would make the
            // next import skip records that never reached the disk. If the flush throws, the stamp
            // is not moved.
            sync.Flush();
            std::string stamp = LastFileTimestamp;
            if (stamp.empty() && policy_.EmptyStampStoresFromTime) stamp = fromTime;
            if (!stamp.empty()) StoreFromTime(dataSpec, stamp);
            gConfig->Save();
        }
        return Ok;
    } catch (const std::exception& e) {
        ReportError(Caught, policy_.ImportDataOperation, e.what(), "Exception");
        Log("DBに反映されなかったデータがあります");
        return Failed;
    }
}

// Opens one data spec and waits until its files are downloaded. The control's own codes are
// reduced to Ok, NoData, Fatal, Failed or Caught; the exact code of a fatal error goes to the log
// line only.
int TJVImport::ExecJVOpen(const std::string& dataSpec, const std::string& fromTime, uint8_t option) {
    Tag(policy_.OpenTag + dataSpec + ")");
    Status = JVImportStatus::Ready;
    Log("");
    Log("> ダウンロード開始");
    Control().Init(SoftwareId);

    // Filled in by Open; cleared so that a failing open cannot leave the stamp or the counts of
    // the previous slot behind.
    LastFileTimestamp.clear();
    ReadCount = 0;
    DownloadCount = 0;
    int r = 0;
    try {
        r = Control().Open(dataSpec, fromTime, option, ReadCount, DownloadCount, LastFileTimestamp);
    } catch (const std::exception&) {
        Tag(policy_.OpenExceptionTag);
        if (*policy_.OpenExceptionLine) Log(policy_.OpenExceptionLine);
        // The control may be unusable after an exception, so it is set up once more. A second
        // failure is ignored, as Caught already ends the run.
        if (policy_.InitAgainAfterException) {
            try {
                Control().Init(SoftwareId);
            } catch (const std::exception&) {
            }
        }
        return Caught;
    }
    if (view_) {
        view_->SetDownloadBar(DownloadCount, 0);
        view_->SetReadBar(ReadCount, 0);
        view_->Repaint();
    }
    if (r == Ok) {
        // A count of zero means nothing has to be fetched, so there is nothing to poll and the bar
        // is shown full.
        if (DownloadCount != 0) {
            for (;;) {
                int c = CheckDownload();
                // 1 means still running; 0 ends the wait as Ok, and other values are taken over as
                // the result of the open.
                if (c != 1) {
                    r = c;
                    break;
                }
                WaitMs(500);
            }
        } else if (view_) {
            view_->SetDownloadBar(1, 1);
        }
    }
    int result = Ok;
    if (r == LinkResult::NoData) {
        result = NoData;
    } else if (r != Ok) {
        if (IsFatalError(r)) {
            Log("> ダウンロード・エラー：" + GetErrorText(r));
            result = Fatal;
        } else {
            result = Failed;
        }
    }
    Log("> ダウンロード終了");
    return result;
}

// One poll of the download: 1 while running, 0 when finished, otherwise the control's negative
// code, Cancelled or Failed. With DownloadCount 12, a status of 5 gives 1, 12 gives 0 and 13 gives
// Failed, as more files than announced make no sense.
int TJVImport::CheckDownload() {
    // Pumped before the test, so a click on the cancel button made during the wait is seen in this
    // same call.
    UiServices().ProcessMessages();
    if (Status == JVImportStatus::StopRequested) {
        Control().Cancel();
        Log("> ダウンロード キャンセル");
        return Cancelled;
    }
    int n = Control().Status();
    if (n < 0) return n;
    int result = 1;
    if (n < DownloadCount) {
        if (view_) view_->SetDownloadBar(DownloadCount, n);
    } else if (n == DownloadCount) {
        if (view_) view_->SetDownloadBar(DownloadCount, DownloadCount);
        result = 0;
    } else {
        return Failed;
    }
    UiServices().ProcessMessages();
    return result;
}

// Sums the raw sizes and divides the sum, so the rounding does not add up: two files of 1500 give
// 3, while dividing each one would give 2. The position is capped at the bar's maximum.
void TJVImport::AddReadSize(int64_t& accumulated) {
    accumulated += Control().PropertyInt(static_cast<int>(TLinkProperty::CurrentReadFileSize));
    if (view_) view_->SetReadBar(readBarMax_, static_cast<int>(std::min<int64_t>(accumulated / 1000, readBarMax_)));
}

// Keeps the batch state outside ReadLoop, so that a batch still open can be rolled back however
// the loop ends, by return or by exception.
int TJVImport::ExecJVReadChikuseki() {
    std::string batchId;
    bool batchOpen = false;
    int r = Ok;
    try {
        r = ReadLoop(batchId, batchOpen);
    } catch (...) {
        if (batchOpen && tables_) tables_->CloseTables(batchId, 0);
        throw;
    }
    // A cancel or a read error leaves the file's batch open: what it holds is
    // not stored, as with a failing record.
    if (batchOpen) tables_->CloseTables(batchId, 0);
    return r;
}

// Reads until the control reports the end. A positive result is a record, LinkResult::NoData the
// end of one file, 0 the end of the data, and anything else an error. The first record of a file
// decides which tables are opened, and a batch is committed at the end of its file or after
// commitEvery records.
int TJVImport::ReadLoop(std::string& batchId, bool& batchOpen) {
    if (!tables_) throw ELinkError("レコード反映オブジェクトがありません");
    int size = LinkReadSize;
    int64_t accumulated = 0;
    int64_t total = 0;
    int64_t fileRecords = 0;
    int commitCounter = 0;
    std::string currentFile;
    // Zero or less switches the commits within a file off, so the file is then stored as one
    // batch.
    const int commitEvery = gConfig ? gConfig->CommitKensuJV : 500;

    Log("> 読込処理開始");
    // Bar maximum and position on one scale: sizes in thousands.
    const int64_t totalSize = Control().PropertyInt(static_cast<int>(TLinkProperty::TotalReadFileSize));
    // Rounded up, so a small total still gives a visible bar: 1500 becomes 2, and 1 becomes 1.
    readBarMax_ = totalSize > 0 ? static_cast<int>((totalSize + 999) / 1000) : 0;
    if (view_) {
        view_->SetReadBar(readBarMax_, 0);
        view_->SetTotalReadCount("0");
        view_->SetReadingCount("0");
    }

    // Leaves the rest of the file unread. Its size is added so the bar keeps pace, and the count
    // goes back to zero so that the next record is treated as the first of a file.
    auto skipFile = [&](const std::string& fileName, const std::string& id) {
        Log("> " + fileName + " (" + id + ") スキップ");
        Control().Skip();
        AddReadSize(accumulated);
        fileRecords = 0;
    };
    auto closeBatch = [&](uint8_t commit) {
        // Cleared before the call: if CloseTables throws, ExecJVReadChikuseki must not close the
        // same batch again.
        batchOpen = false;
        return tables_->CloseTables(batchId, commit);
    };

    std::string buffer, fileName;
    for (;;) {
        UiServices().ProcessMessages();
        if (Status == JVImportStatus::StopRequested) {
            Log("> 読込処理 キャンセル");
            return Cancelled;
        }
        int r = Control().Read(buffer, size, fileName);
        if (r > 0) {
            const std::string id = buffer.substr(0, 2);
            if (fileRecords == 0) {
                if (view_) {
                    view_->SetStatusText(2, fileName);
                    view_->SetReadingCount("0");
                }
                // Done between files because ReconnectDatabase passes over connections inside a
                // transaction, and the batch of the previous file is closed by now.
                if (FileCount >= 100) {
                    ReconnectDatabase();
                    FileCount = 0;
                }
                int t = tables_->OpenTables(id);
                ++FileCount;
                if (t == Unhandled) {
                    skipFile(fileName, EscapeControlBytes(id));
                    continue;
                }
                // No batch was opened, so batchOpen is still false and the caller has nothing to
                // roll back.
                if (t != Ok) return t;
                batchOpen = true;
                batchId = id;
                currentFile = fileName;
                commitCounter = 0;
            }
            ++fileRecords;
            if (view_) view_->SetReadingCount(std::to_string(fileRecords));
            int u = tables_->ReflectRecord(buffer);
            // Counted as read, but not towards the next commit, since nothing was stored.
            if (u == NotNewer) continue;
            if (u == Unhandled) {
                // An unknown kind after records of a known one is damage, not a
                // file of another kind: the file is rolled back and the slot
                // fails, so its stamp stays before the file.
                closeBatch(0);
                const std::string where = fileName + " " + std::to_string(fileRecords) + "件目";
                Log("> " + where + " 破損レコード (" + EscapeControlBytes(id) + ")");
                if (gErrorLog)
                    gErrorLog->ErrorNoDialog(Failed, "FormJVLink - ExecJVReadChikuseki", "ファイル破損 : " + where,
                                             "レコード種別 = " + EscapeControlBytes(id));
                return Failed;
            }
            if (u != Ok) {
                // Takes back the records since the last commit. Earlier commits of the same file
                // stay; the stamp does not move, so they are read again next time.
                closeBatch(0);
                Log("> " + fileName + " " + std::to_string(fileRecords) + "件目でエラー");
                return u;
            }
            // With 500, the batch is committed and reopened after the 500th, 1000th and 1500th
            // stored record of the file, which bounds the size of a transaction. batchOpen turns
            // true again only once the reopening succeeded.
            if (commitEvery > 0 && ++commitCounter >= commitEvery) {
                if (int c = closeBatch(1)) return c;
                if (int c = tables_->OpenTables(batchId)) return c;
                batchOpen = true;
                commitCounter = 0;
            }
            continue;
        }
        if (r == LinkResult::NoData) {
            total += fileRecords;
            if (view_) view_->SetTotalReadCount(std::to_string(total));
            AddReadSize(accumulated);
            // A file without records opened no batch and is named by this read.
            const std::string name = fileRecords > 0 ? currentFile : fileName;
            if (batchOpen)
                if (int c = closeBatch(1)) return c;
            Log("> " + name + " " + std::to_string(fileRecords) + "件");
            // Zero makes the next record open the tables anew, possibly for a different record
            // kind.
            fileRecords = 0;
            continue;
        }
        if (r == 0) {
            // Covers a last file whose end was not reported on its own before the end of the data.
            if (batchOpen)
                if (int c = closeBatch(1)) return c;
            if (view_) view_->SetReadBar(readBarMax_, readBarMax_);
            Log("> 読込処理終了");
            return Ok;
        }
        if (gErrorLog) gErrorLog->Add(policy_.ChikusekiReadError + GetErrorText(r));
        Log("> " + fileName + " エラー" + std::to_string(r));
        return r;
    }
}

// A failing close is reported and returned; ImportJVData ignores the code, so it does not turn an
// otherwise good slot into a failed one.
int TJVImport::ExecJVClose() {
    int r = Control().Close();
    if (r != 0) ReportError(r, policy_.CloseOperation, "終了エラー", GetErrorText(r));
    return r;
}

// Opens and closes no connection: it checkpoints the journals of those that are connected and
// outside a transaction. With the data module present its connections are used, conCustom
// included, otherwise the ones handed to the constructor.
void TJVImport::ReconnectDatabase() {
    std::vector<TDatabase*> connections;
    if (dmdQV)
        connections = {&dmdQV->conHorse,  &dmdQV->conRace,   &dmdQV->conRacese,
                       &dmdQV->conMaster, &dmdQV->conCustom, &dmdQV->conTrain};
    else
        connections = {connections_.Horse, connections_.Race, connections_.Racese, connections_.Master,
                       connections_.Train};
    for (TDatabase* db : connections) {
        if (!db || !db->Connected() || db->InTransaction()) continue;
        try {
            db->Checkpoint();
        } catch (const std::exception&) {
            // A reader holds the journal; a later checkpoint writes it.
        }
    }
}

// ---- Services ----

std::string TJVImport::GetVersion() {
    if (!control_) return {};
    return control_->PropertyText(static_cast<int>(TLinkProperty::Version));
}

// An empty version, as before Create, gives an empty text instead of bare dots.
std::string TJVImport::GetVersionText() {
    const std::string v = GetVersion();
    if (v.empty()) return {};
    return JCopy(v, 2, 1) + "." + JCopy(v, 3, 1) + "." + JCopy(v, 4, 1);
}

int TJVImport::PlayRacingViewer(const std::string& jyoCd, uint8_t raceNum, TDateTime date, uint8_t high) {
    if (controlBusy_) return Failed;
    try {
        Tag("レーシングビュアー再生メソッド");
        // Date, course, race number and picture grade without separators: 5 May 2024, course "05",
        // race 11 and high 1 give "20240505051101".
        const std::string key =
            FormatDateTime("yyyymmdd", date) + jyoCd + Pad2(raceNum) + (high == 1 ? "01" : "02");
        int r = Control().MoviePlay(key);
        if (r == LinkResult::NoData) {
            UiServices().MessageBox("JRAレーシングビュアーで提供されていないレースです", "警告", TMsgIcon::Warning,
                                    TMsgButtons::OK);
        } else if (r != 0) {
            UiServices().MessageBox("JRAレーシングビュアー連携エラー\r\n\r\n" + GetErrorText(r) + "\r\n開催日 = " +
                                        FormatDateTime("yyyy/mm/dd", date) + "\r\n競馬場コード = " + jyoCd +
                                        "\r\nレース番号 = " + std::to_string(raceNum),
                                    "エラー", TMsgIcon::Error, TMsgButtons::OK);
        }
        // The user has already seen a message for a nonzero code; the caller gets it as well.
        return r;
    } catch (const std::exception& e) {
        ReportError(Caught, "FormJVLink - レーシングビュアー再生", e.what(),
                    "開催日 = " + DateToStr(date) + "\r\n競馬場 = " + jyoCd + "\r\nレース番号 = " +
                        std::to_string(raceNum));
        return Caught;
    }
}

bool TJVImport::CheckRacingViewer(const std::string& jyoCd, uint8_t raceNum, TDateTime date) {
    if (controlBusy_) return false;
    try {
        Tag("レーシングビュアーチェックメソッド");
        const std::string key = FormatDateTime("yyyymmdd", date) + jyoCd + Pad2(raceNum);
        // The key is the one for playing without the last two digits. Answers other than 1, errors
        // included, count as not available.
        return Control().MovieCheck(key) == 1;
    } catch (const std::exception& e) {
        ReportError(Caught, "FormJVLink - レーシングビュアーチェック", e.what(),
                    "開催日 = " + DateToStr(date) + "\r\n競馬場 = " + jyoCd + "\r\nレース番号 = " +
                        std::to_string(raceNum));
        return false;
    }
}

// Has the control draw the picture into the FukuImage folder, under a file name derived from the
// description. The control's code is returned unchanged.
int TJVImport::MakeFukuImage(const std::string& fuku) {
    if (controlBusy_) return Failed;
    const std::string name = GetFukuImageFileName(fuku);
    const std::string path = (gConfig ? gConfig->AppDir : std::string(".")) + "/FukuImage/" + name;
    int r = Control().SilksFile(fuku, path);
    // A stale picture of a failed request would show the wrong colours; the
    // picture of an empty description stays.
    if (r == LinkResult::NoData && FileExists(path) && name != "f.bmp") DeleteFile(path);
    return r;
}

std::string TJVImport::GetSavePath() {
    if (!control_) return {};
    return control_->PropertyText(static_cast<int>(TLinkProperty::SavePath));
}

int TJVImport::GetCourseImage(const std::string& jyoCd, uint16_t kyori, TDateTime date, uint16_t trackCd,
                              std::string& picturePath, std::string& explanation) {
    picturePath.clear();
    explanation.clear();
    if (controlBusy_) return Failed;
    // Distance in four digits and track in two: 1600 and 11 add "160011" behind the date and
    // course.
    const std::string key = FormatDateTime("yyyymmdd", date) + jyoCd + Pad4(kyori) + Pad2(trackCd);
    std::string controlPath;
    int err = Control().CourseFile(key, controlPath, explanation);
    if (err != 0) return err;
    // Stays as the result if the save below fails, so the caller may get a nonzero code together
    // with the control's own path.
    picturePath = controlPath;
    const std::string target = CourseImagePath(controlPath, gConfig ? gConfig->AppDir : std::string("."));
    // A fresh program folder has no picture folder yet.
    ForceDirectories(ExtractFilePath(target));
    int a = Control().CourseFileSave(key, target);
    if (a == 0) picturePath = target;
    return a;
}

// Tests whether an open works, without downloading or reading: it asks for "RACE" data of the last
// seven days and closes at once. The result is the control's raw code, not one of the reduced
// results of ExecJVOpen.
int TJVImport::CheckJVOpen() {
    if (controlBusy_) return Failed;
    TBusyCursor cursor;
    UiServices().ProcessMessages();
    try {
        TBusy busy(*this);
        const std::string from = FormatDateTime("yyyymmddhhnnss", IncDay(Now(), -7));
        Control().Init(SoftwareId);
        LastFileTimestamp.clear();
        int r = Control().Open("RACE", from, 1, ReadCount, DownloadCount, LastFileTimestamp);
        // Closed whatever Open returned, so the next real import does not meet a control that is
        // still open.
        ExecJVClose();
        return r;
    } catch (const std::exception&) {
        Tag("CheckJVOpen 例外発生");
        try {
            // Tested directly because a missing control is one of the causes that lead here.
            if (control_) control_->Init(SoftwareId);
        } catch (const std::exception&) {
        }
        return 0;
    }
}
