/*
 * Runs the index download dialog's logic apart from its window: setters and click methods change
 * the state, and callbacks tell the window to show it. A start goes from btnStartClick to the
 * selected product or the whole list. For each product SetCurrentSisu fills the Engine, then
 * DownloadOneSisu fetches today's or past files and has them split. The steps work on the Engine,
 * so its fields must be set before they are called. Result codes use 0 for success; Noted keeps
 * the latest failure and fetched_ counts successes, and FailureText builds its message from both.
 */
#include "index/ClassDownloadSisu.h"

#include <exception>
#include <utility>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralFiles.h"
#include "index/ClassGaibuSisu.h"
#include "import/LinkWindowHooks.h"
#include "platform/Exceptions.h"
#include "platform/UiServices.h"

namespace {

const char* const kAborted = "*** 処理を中止しました ***";

// One start at a time in the whole program: a start pumps events, and a
// second one would reset the first one's state under it.
bool gStartRunning = false;

// Throws rather than returning null, so callers can use the reference directly. btnStartClick and
// FormClose catch the exception.
TConfig& Config() {
    if (!gConfig) throw Exception("settings are not loaded");
    return *gConfig;
}

void AddLog(const std::string& line) { TDownload::AddLog(line); }

}  // namespace

int32_t TDownloadSteps::ImportTargetGaibuSisu(TDownload& e, const std::string& gaibuCode,
                                              const std::string& hoseiCode) {
    // The leading :: is needed: without it the name would find this method, which would call
    // itself without end.
    return ::ImportTargetGaibuSisu(e, gaibuCode, hoseiCode);
}

TDownloadSisu::TDownloadSisu(bool jv, TDownloadSteps* steps)
    : JV(jv), FormName(jv ? "frmDownloadJV" : "frmDownload"), Engine(std::make_unique<TDownload>()), steps_(steps) {
    // Steps passed in stay the caller's and must outlive this object; only the default ones are
    // owned here.
    if (!steps_) {
        ownSteps_ = std::make_unique<TDownloadSteps>();
        steps_ = ownSteps_.get();
    }
}

TDownloadSisu::~TDownloadSisu() = default;

TSisu& TDownloadSisu::Sisu() {
    // The global object is looked up at each call, so it takes over from the local one as soon as
    // it exists.
    if (gSisu) return *gSisu;
    if (!localSisu_) localSisu_ = std::make_unique<TSisu>();
    return *localSisu_;
}

std::string TDownloadSisu::SisuText() const {
    // No selection (-1) or an index past the list gives an empty text, which SetShoriKubun takes
    // as a reason to disable the start.
    const int i = SisuCombo.ItemIndex;
    return i >= 0 && static_cast<size_t>(i) < SisuCombo.Items.size() ? SisuCombo.Items[static_cast<size_t>(i)] : "";
}

void TDownloadSisu::NotifyState() {
    if (StateChanged) StateChanged();
}

void TDownloadSisu::NotifyProgress() {
    if (ProgressChanged) ProgressChanged();
}

void TDownloadSisu::AddOwnLine(const std::string& line) {
    Memo.push_back(line);
    if (LineAdded) LineAdded(line);
}

// ---- Lists and check boxes -------------------------------------------------------

void TDownloadSisu::SetupDownload(const std::string& sisuCode, uint8_t autoFlag, uint8_t latestFlag) {
    // Drops a region restriction left from earlier use, so SetTargetSisuCode has to be called
    // after this method.
    Engine->TargetSisuCode.clear();
    Engine->AutoMode = autoFlag != 0;
    if (JV) Engine->LatestMode = latestFlag != 0;
    // The order counts: the list of kinds is filled for the selected name, and SetShoriKubun then
    // reads the kind index.
    Sisu().FillDownloadSisuCombo(SisuCombo, JV, false, sisuCode);
    Engine->FillShoriKubunCombo(0, SisuText(), KindItems, KindIndex);
    SetShoriKubun();
    GetSisuAll = Config().GetSisuAll;
    chkGetSisuAllClick();
    GetBachu = Config().GetBachu;
    chkGetSisuAllClick();
    UpdateBachuCheck();
    NotifyState();
}

void TDownloadSisu::SetTargetSisuCode(const std::string& sisuCode) {
    if (JV) Engine->TargetSisuCode = sisuCode;
}

void TDownloadSisu::SetShoriKubun() {
    // Index 1 means past data; any other index, no selection included, means the day's data.
    Engine->DataKind = static_cast<uint8_t>(KindIndex == 1 ? 1 : 0);
    StartEnabled = !SisuText().empty();
}

void TDownloadSisu::cboShoriKubunChange(int index) {
    KindIndex = index;
    SetShoriKubun();
    NotifyState();
}

void TDownloadSisu::cboSisuCodeChange(int index) {
    SisuCombo.ItemIndex = index;
    SetShoriKubun();
    Engine->FillShoriKubunCombo(KindIndex, SisuText(), KindItems, KindIndex);
    UpdateBachuCheck();
    NotifyState();
}

void TDownloadSisu::SetGetSisuAll(bool checked) {
    GetSisuAll = checked;
    chkGetSisuAllClick();
}

void TDownloadSisu::SetGetBachu(bool checked) {
    GetBachu = checked;
    chkGetSisuAllClick();
}

void TDownloadSisu::chkGetSisuAllClick() {
    if (GetSisuAll) {
        // Fetching every index always fetches the day's data.
        KindIndex = 0;
        Engine->DataKind = 0;
    }
    SisuEnabled = KindEnabled = !GetSisuAll;
    UpdateBachuCheck();
    NotifyState();
}

void TDownloadSisu::UpdateBachuCheck() {
    // The products without horse columns, by their names; the catalogue
    // writes the QLL name with half-width letters too.
    static const char* const noColumns[] = {"新ＷＸ値", "BrennＱＬＬ指数", "BrennQLL指数", DataMiningComboName};
    // The names are searched for as parts of the text, so a longer caption matches too. With every
    // index chosen the box stays available, since the choice then covers more than this one
    // product.
    const std::string text = SisuText();
    bool without = false;
    for (const char* name : noColumns) without = without || text.find(name) != std::string::npos;
    BachuEnabled = GetSisuAll || !without;
}

void TDownloadSisu::FormClose() {
    // Closing the form must not fail when the settings are not loaded: the exception is logged and
    // the choices are not kept.
    try {
        Config().SelectSisuCodeDL = Sisu().GetSisuCodeByName(SisuText());
        Config().GetSisuAll = GetSisuAll;
        Config().GetBachu = GetBachu;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "ダウンロードフォームClose時に例外発生", e.what(), "");
    }
}

// ---- One start -------------------------------------------------------------------

int32_t TDownloadSisu::GetDownloadResult() const { return Engine->AutoResult; }

int32_t TDownloadSisu::Noted(int32_t result) {
    // A 0 does not clear an earlier failure, while a later failure replaces it. The value is
    // handed back so that a call can be wrapped in a return or an if.
    if (result != 0) failure_ = result;
    return result;
}

std::string TDownloadSisu::FailureText() const {
    // One fetched product is enough to suppress the message, even if others failed.
    if (fetched_ > 0 || failure_ == 0) return "";
    // The engine showed the index service's refusal of a manual run itself.
    if (Engine->Provider == "3" && !Engine->AutoMode && failure_ <= -9000 && failure_ >= -9009) return "";
    std::string text = "指数を取得できませんでした。";
    // Because of the return above, the -9000 codes get here only in automatic runs or with another
    // provider. An unlisted code leaves the general sentence alone.
    switch (failure_) {
        case -919: text += "\r\nデータ取得先のIDが登録されていません。"; break;
        case -901: text += "\r\n処理が取り消されました。"; break;
        case -902: text += "\r\nデータサーバに対象の指数データがありません。"; break;
        case -900: text += "\r\nデータサーバから読み込めませんでした。"; break;
        case 401: text += "\r\nデータ取得先がIDまたはパスワードを受け付けませんでした。"; break;
        case -9000:
        case -9001: text += "\r\n登録されているID、またはパスワードが違います。"; break;
        case -9004: text += "\r\n対象データが準備できていません。"; break;
        default: break;
    }
    bool first = true;
    // Takes only the lines of this start, from startLine_ on. A blank line sets the first
    // non-empty one apart from the message.
    for (size_t i = startLine_; i < Memo.size(); ++i) {
        if (Memo[i].empty()) continue;
        text += (first ? "\r\n\r\n" : "\r\n") + Memo[i];
        first = false;
    }
    return text;
}

// Only raises a flag. The loops below test it between products or regions, and the data-mining
// read tests it before each record.
void TDownloadSisu::btnCancelClick() { Engine->Cancelled = true; }

int32_t TDownloadSisu::btnStartClick() {
    // Set before the refusal below, so that FailureText covers a refused start too: it finds -900
    // and the line added there.
    startLine_ = Memo.size();
    fetched_ = 0;
    failure_ = 0;
    if (gStartRunning) {
        // Refused, never reported as a success to a hidden caller.
        Engine->AutoResult = -900;
        failure_ = -900;
        // Written straight to this memo, because the download log belongs to the start that is
        // already running.
        AddOwnLine("*** 他の指数ダウンロードを実行中です ***");
        return -900;
    }
    gStartRunning = running_ = true;
    // Lines of the engine reach this memo while the start runs; a hidden run
    // thus never takes over a shown window's memo for longer.
    OpenDownloadLog(FormName, {[this](const std::string& line) { AddOwnLine(line); }, {}});
    // Stays 0 when products fail without an exception, so callers learn of those failures from
    // FailureText and not from this value.
    int32_t result = 0;
    try {
        // A start records its own result; an earlier refusal is no answer for it.
        Engine->AutoResult = 0;
        Engine->PostCount = 0;
        PostCountText = "0";
        Engine->Cancelled = false;
        Config().SelectSisuCodeDL = Sisu().GetSisuCodeByName(SisuText());
        // A past period chosen in one start must not be reused by the next without asking.
        KakoKept = 0;
        Kako = {};
        StartEnabled = CloseEnabled = SisuEnabled = KindEnabled = false;
        NotifyState();
        TBusyCursor busy;
        // This inner block empties the temp folder after a failure as well. The exception then
        // goes on to the outer handler, which turns it into -999.
        try {
            DeleteFolderFiles(Engine->TempFolder);
            ProgressMax = 100;
            ProgressPosition = 0;
            NotifyProgress();
            if (GetSisuAll)
                DownloadAllSisu();
            else
                DownloadSelectedSisu();
            // DownloadSelectedSisu returns at once for this entry, so its import happens here, and
            // only in hidden mode.
            if (IsHiddenMode() && !GetSisuAll && SisuText() == GaibuSisuComboName)
                steps_->ImportTargetGaibuSisu(*Engine, "GS1", "HOSEIO");
        } catch (...) {
            DeleteFolderFiles(Engine->TempFolder);
            throw;
        }
        DeleteFolderFiles(Engine->TempFolder);
    } catch (const std::exception& e) {
        // Caught here, also in hidden runs: an escaping exception would end a
        // timer's or a button's handler with the run half done.
        result = -999;
        Engine->AutoResult = -999;
        failure_ = -999;
        if (gErrorLog) {
            if (Engine->AutoMode)
                gErrorLog->ErrorNoDialog(-999, "指数データダウンロード時に例外発生", e.what(), "");
            else
                gErrorLog->Error(-999, "指数データダウンロード時に例外発生", e.what(), "");
        }
    }
    ProgressMax = 100;
    ProgressPosition = 0;
    StartEnabled = CloseEnabled = true;
    SisuEnabled = KindEnabled = !GetSisuAll;
    // The log and the running flags are released before the callbacks, so a handler sees the start
    // as finished.
    CloseDownloadLog(FormName);
    gStartRunning = running_ = false;
    NotifyProgress();
    NotifyState();
    return result;
}

void TDownloadSisu::SetCurrentSisu(const std::string& text) {
    TSisu& s = Sisu();
    // The code comes first because the provider is looked up by it. ResolveDataProvider and the
    // later steps rely on these fields.
    Engine->SisuCode = s.GetSisuCodeByName(text);
    Engine->Provider = s.GetDataProvider(Engine->SisuCode);
    Engine->FirstMonth = s.GetSisuFirstMonth(text);
    Engine->StoreText = s.GetSisuStoreText(text);
    Engine->DisplayName = text;
}

void TDownloadSisu::Refresh() {
    if (const auto& broadcast = LinkWindowHooks().BroadcastDataImport) broadcast();
}

void TDownloadSisu::Aborted() {
    AddLog(kAborted);
    AddLog("");
}

// Product codes for which a horse-column file is fetched and split besides the index file, if
// GetBachu is on.
bool TDownloadSisu::BachuProduct() const {
    const std::string p = Engine->Product();
    return p == "VMR" || p == "VM2" || p == "VM3" || p == "QTP";
}

int32_t TDownloadSisu::NoDataMining() {
    Aborted();
    return -900;
}

TSplitProgress TDownloadSisu::Progress() {
    // The callbacks hold this pointer, so the returned object must not be used once this dialog's
    // logic is gone.
    TSplitProgress p;
    p.SetMax = [this](int max) {
        ProgressMax = max;
        NotifyProgress();
    };
    p.SetPosition = [this](int position) {
        ProgressPosition = position;
        NotifyProgress();
    };
    p.SetCount = [this](const std::string& count) {
        PostCountText = count;
        NotifyProgress();
    };
    return p;
}

int32_t TDownloadSisu::DownloadSelectedSisu() {
    TDownload& e = *Engine;
    e.AreaPack = false;
    const std::string text = SisuText();
    if (text == GaibuSisuComboName) return 0;
    SetCurrentSisu(text);
    // A failure to resolve the provider is noted for FailureText and ends the start before
    // anything is fetched.
    if (int32_t r = Noted(steps_->ResolveDataProvider(e, GetSisuAll))) return r;
    if (e.SisuCode != "QTPNAR") {
        DownloadOneSisu();
        Refresh();
        return 0;
    }
    // QTPNAR is fetched region by region: SisuCode is replaced by the region's code, and AreaPack
    // makes the download methods add the area to their log lines. A target code limits the loop to
    // that one region.
    e.AreaPack = true;
    int32_t last = 0;
    for (const char* region : QtpRegionCodes) {
        if (e.Cancelled) {
            Refresh();
            return -901;
        }
        e.SisuCode = region;
        if (!e.TargetSisuCode.empty() && e.TargetSisuCode != region) continue;
        const int32_t r = DownloadOneSisu();
        // A missing id would stop every region alike, so -919 ends the loop. After other failures
        // the remaining regions are still tried, and the last result counts.
        if (r == -919) return -919;
        last = r;
    }
    Refresh();
    return last;
}

int32_t TDownloadSisu::DownloadAllSisu() {
    TDownload& e = *Engine;
    e.DataKind = 0;
    int32_t r = 0;
    // A copy: the list must not change under the loop while events are pumped.
    const std::vector<std::string> items = SisuCombo.Items;
    for (const std::string& item : items) {
        if (e.Cancelled) {
            Refresh();
            return -901;
        }
        e.AreaPack = false;
        if (item == GaibuSisuComboName) continue;
        SetCurrentSisu(item);
        if (int32_t rp = Noted(steps_->ResolveDataProvider(e, GetSisuAll))) return rp;
        // With neither id nor password set, the product is passed over without a prompt, so one
        // unused service does not hold up the rest of the list.
        if (e.Provider == "3" && Config().DunmoreID.empty() && Config().DunmorePass.empty()) continue;
        if (e.Provider.empty()) {
            const std::string p = e.Product();
            // These products cannot go on without a provider and are logged and left out; others
            // continue with an empty one.
            if (p == "VMR" || p == "VM2" || p == "VM3" || p == "QTP" || p == "KWX" || p == "QLL") {
                AddLog("購入済みユーザの設定情報なし　" + e.DisplayName);
                continue;
            }
        }
        if (e.SisuCode != "QTPNAR") {
            r = DownloadOneSisu();
            if (r == -919) return -919;
        } else {
            e.AreaPack = true;
            for (const char* region : QtpRegionCodes) {
                e.SisuCode = region;
                r = DownloadOneSisu();
            }
        }
    }
    Refresh();
    return r;
}

int32_t TDownloadSisu::DownloadOneSisu() {
    TDownload& e = *Engine;
    const int32_t r = e.DataKind == 0 ? DownloadTodaySisu() : DownloadKakoSisu();
    if (r != 0) return Noted(r);
    // Data mining writes its records while reading them, so no file is left to split and the
    // product counts as fetched here.
    if (e.Product() == "MIN") {
        ++fetched_;
        return 0;
    }
    const int32_t rc = steps_->SplitSisuFile(e, Progress());
    // A -901 is a cancel and gets no failure line. The product counts as fetched only after its
    // split succeeded.
    if (rc != 0 && rc != -901) AddLog("*** 指数ファイル切り分け失敗 ***");
    if (rc == 0) ++fetched_;
    return Noted(rc);
}

int32_t TDownloadSisu::DownloadTodaySisu() {
    TDownload& e = *Engine;
    // Characters 4 to 6 of the code select the area, as NAR in QTPNAR.
    const std::string area = e.AreaPack ? TSisu::GetAreaCaption(e.SisuCode.substr(3, 3)) : "";
    // Placed before the account test, so data mining is never asked for an index account.
    if (JV && e.Product() == "MIN") return DataMiningToday ? DataMiningToday() : NoDataMining();
    if (!steps_->HasAccount(e)) {
        const int32_t r = JV ? steps_->PromptMembership(e, false) : steps_->PromptAccount(e);
        if (r != 0) {
            Aborted();
            return r;
        }
    }
    AddLog("*** " + e.DisplayName + area + " 指数ダウンロード ***");
    if (int32_t r = steps_->DownloadSisuFile(e, GetSisuAll)) {
        Aborted();
        return r;
    }
    // The index file is not split yet; DownloadOneSisu does that after a 0. A failure in the
    // horse-column part below therefore also keeps the index file from being split.
    if (!BachuProduct() || !GetBachu) return 0;
    AddLog("*** " + e.DisplayName + area + " 馬柱ダウンロード ***");
    if (int32_t r = steps_->DownloadBachuFile(e)) {
        Aborted();
        return r;
    }
    const int32_t rc = steps_->SplitBachuFile(e, Progress());
    if (rc != 0 && rc != -901) AddLog("*** 馬柱ファイル切り分け失敗 ***");
    return rc;
}

int32_t TDownloadSisu::DownloadKakoSisu() {
    TDownload& e = *Engine;
    const std::string area = e.AreaPack ? TSisu::GetAreaCaption(e.SisuCode.substr(3, 3)) : "";
    if (JV && e.Product() == "MIN") {
        std::string fromTime;
        UiServices().ProcessMessages();
        // A missing callback counts like a cancelled entry, because without a start time there is
        // nothing to request.
        if (!InputKakoStart || !InputKakoStart(e.FirstMonth, e.SisuCode, fromTime)) return -901;
        const int32_t r = DataMiningFrom ? DataMiningFrom(fromTime) : NoDataMining();
        Refresh();
        return r;
    }
    if (JV && !steps_->HasAccount(e)) {
        if (int32_t r = steps_->PromptMembership(e, true)) {
            Aborted();
            return r;
        }
    }
    // Used as it stands only while KakoKept is set; otherwise it is just the starting value handed
    // to the period dialog.
    TKakoChoice choice = Kako;
    if (!KakoKept) {
        if (!SelectKakoPeriod || !SelectKakoPeriod(e.FirstMonth, e.SisuCode, choice)) return -901;
        UiServices().ProcessMessages();
    }
    AddLog("*** " + e.DisplayName + area + " ダウンロード ***");
    if (int32_t r = steps_->DownloadKakoSisuFile(e, choice.SpanKind, choice.Year, choice.Month)) {
        Aborted();
        return r;
    }
    // Keeps the period for the remaining regions, so the user is asked once. This happens only
    // after a successful download: if the first region fails, the second asks again.
    if (e.AreaPack) {
        KakoKept = 1;
        Kako = choice;
    }
    if (!BachuProduct() || !GetBachu) return 0;
    AddLog("*** " + e.DisplayName + area + " ダウンロード ***");
    // Past horse columns are requested by span and year; unlike the index file, they take no
    // month.
    if (int32_t r = steps_->DownloadKakoBachuFile(e, choice.SpanKind, choice.Year)) {
        Aborted();
        return r;
    }
    const int32_t rc = steps_->SplitBachuFile(e, Progress());
    if (rc != 0 && rc != -901) AddLog("*** 馬柱ファイル切り分け失敗 ***");
    return rc;
}
