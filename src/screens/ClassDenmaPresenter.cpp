/*
 * Drives the race card: it holds the list of races and the position in it, loads the shown race
 * into one race object and tells the view and the pages what to draw. A load clears the read and
 * filled flags and then fills only the page in front; the others are built when their tab is first
 * opened. A change of index product, settings or live data takes a shorter path that re-reads and
 * redraws the parts concerned. The busy state keeps timer ticks and product changes out while a
 * step runs, and a separate loading flag makes the card ignore product broadcasts during its own
 * load.
 */
#include "screens/ClassDenmaPresenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitChildWindowHooks.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "index/ClassSisu.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaAlarm.h"

namespace {

void Pump() { UiServices().ProcessMessages(); }

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Pads to three places so the rates line up: 85 gives " 85".
std::string Format3d(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", value);
    return buf;
}

}  // namespace

// The race object exists from the start, so the methods use race_ without a null test even before
// a race is loaded.
TDenmaPresenter::TDenmaPresenter(TDenmaView& view, TDenmaPages& pages, TDenmaHooks hooks)
    : view_(view), pages_(pages), hooks_(std::move(hooks)), race_(std::make_unique<TRace>(0)) {}

// Defined here, where TRace is a complete type, as the unique_ptr needs for deleting it.
TDenmaPresenter::~TDenmaPresenter() = default;

void TDenmaPresenter::Log(const std::string& text) const {
    if (gErrorLog) gErrorLog->AddTagged(Caption, text);
}

// Logs the exception with the shown race's details and returns normally, so a caller's catch block
// can carry on.
void TDenmaPresenter::Report(const std::string& operation, const std::exception& e) const {
    if (gErrorLog) gErrorLog->Error(-999, operation, e.what(), race_->RaceDetailText());
}

// ---- Race-key list ---------------------------------------------------------

void TDenmaPresenter::SetRaceKeyCount(int32_t count) {
    // Tested before the cast, which would turn a negative count into a huge size.
    if (count < 0) throw ERangeError("race-key count below 0");
    keys_.resize(static_cast<size_t>(count));
}

// The list must have been sized by SetRaceKeyCount first; a position outside it throws.
void TDenmaPresenter::SetRaceKey(int32_t position, const std::string& keibajoCode, const std::string& hassoJikoku,
                                 uint8_t raceNo, TDateTime raceDate) {
    if (position < 0 || static_cast<size_t>(position) >= keys_.size()) throw ERangeError("race-key position");
    _DenmaRaceKey& k = keys_[static_cast<size_t>(position)];
    k.KeibajoCode = keibajoCode;
    k.HassoJikoku = hassoJikoku;
    k.RaceNo = raceNo;
    k.RaceDate = raceDate;
    // The slot may have held another race, so its video answer must be asked for again.
    k.VideoAsked = 0;
    k.VideoAvailable = 0;
}

// The pointer goes into the vector: it is valid only until the list is resized. It is null while
// the position lies outside the list.
_DenmaRaceKey* TDenmaPresenter::CurrentRaceKey() {
    if (position_ < 0 || static_cast<size_t>(position_) >= keys_.size()) return nullptr;
    return &keys_[static_cast<size_t>(position_)];
}

TDateTime TDenmaPresenter::LatestPostTime() const {
    // The alarm's follows the live post-time changes.
    if (alarm_ && alarm_->Built()) return alarm_->LatestPostTime();
    // Stays 0 when no entry has a usable time; timAutoTimer then finds the last post time passed
    // and stops.
    double latest = 0;
    for (const _DenmaRaceKey& k : keys_) {
        const std::string& t = k.HassoJikoku;
        // Times that are not exactly four digits, such as an empty one or "930", are left out.
        if (t.size() != 4 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int hh = (t[0] - '0') * 10 + (t[1] - '0');
        const int mm = (t[2] - '0') * 10 + (t[3] - '0');
        // Adds the time as a fraction of a day: "1540" is 940 minutes, 940 / 1440, or about 0.653.
        latest = std::max(latest, k.RaceDate.Value + (hh * 60 + mm) / 1440.0);
    }
    return TDateTime(latest);
}

// Compared as text, which suits two-digit codes: "05" and "10" answer false, "42" true. An empty
// code answers false too.
bool TDenmaPresenter::IsNar() const { return race_->KeibajoCode > "10"; }

std::string TDenmaPresenter::SisuComboText() const { return view_.SisuComboText(); }

bool TDenmaPresenter::DisplayingOdds() const { return gConfig && gConfig->DisplayOddsKubun == 1; }

// ---- Busy scope of the three windows -----------------------------------------

TDenmaPresenter::TWindowsDisabled::TWindowsDisabled(TDenmaPresenter& p) : p_(p) {
    p_.view_.SetWindowsEnabled(false);
    // The hook is optional; without it only the card's own windows are disabled.
    if (ChildWindowHooks().EnableMainWindow) ChildWindowHooks().EnableMainWindow(false);
    Pump();
}

TDenmaPresenter::TWindowsDisabled::~TWindowsDisabled() {
    // Runs on every way out of the scope, so an exception cannot leave the windows disabled.
    p_.view_.SetWindowsEnabled(true);
    if (ChildWindowHooks().EnableMainWindow) ChildWindowHooks().EnableMainWindow(true);
    Pump();
}

// ---- Loading and paging ------------------------------------------------------

void TDenmaPresenter::ShowRace(int32_t position) {
    // The position is not tested here; LoadRace throws ERangeError when it is outside the list.
    position_ = position;
    DisplayRace(true);
}

void TDenmaPresenter::ReloadRace() { DisplayRace(true); }

void TDenmaPresenter::DisplayRace(bool raceChange) {
    pages_.ResetColumns();
    LoadRace(raceChange);
}

// With raceChange the race is set anew from the key list; without it the race object keeps its
// race and only the entries, index files and display are done again, as after a settings change.
void TDenmaPresenter::LoadRace(bool raceChange) {
    Log("Subレース切替");
    Pump();
    TBusyCursor cursor;
    // The scopes end in reverse order: the loading flag first, then the windows, and the busy
    // state after them. The windows' scope handles messages as it ends, and a timer tick delivered
    // there still finds the card busy.
    TBusyScope busy(*this);
    TWindowsDisabled disabled(*this);
    struct TLoading {
        bool& flag;
        explicit TLoading(bool& f) : flag(f) { flag = true; }
        ~TLoading() { flag = false; }
    } loading(loading_);

    view_.RaceLoadStarting();
    Pump();
    // Cleared before anything is read, so no page can count as filled with the previous race's
    // data.
    PageFilled.fill(false);
    KakoSeisekiRead = BasicInfoShown = OddsRead = false;
    for (TDenmaButton b :
         {TDenmaButton::RacingViewer, TDenmaButton::CallFormSeiseki, TDenmaButton::GetSisu, TDenmaButton::DisplayOdds})
        view_.SetButtonEnabled(b, false);
    view_.SetStatusText(1, "");
    view_.SetStatusText(3, "");
    view_.CreateIndicatorOptionValue1();

    TRace& race = *race_;
    if (raceChange) {
        if (position_ < 0 || static_cast<size_t>(position_) >= keys_.size())
            throw ERangeError("race-key position " + std::to_string(position_));
        const _DenmaRaceKey& k = keys_[static_cast<size_t>(position_)];
        race.SetRace(k.KeibajoCode, k.RaceNo, k.RaceDate, 1);
        race.ReadRaceInfo();
        race.ReadSokuhoTenkoBaba();
    }

    if (gSisu) {
        TSisuCombo combo;
        // The choice of products depends on the racecourse. The combo must be filled before
        // SelectSisuCode, which reads its text.
        gSisu->FillSisuComboForKeibajo(combo, race.KeibajoCode, true);
        view_.SetSisuCombo(combo);
    }
    SelectSisuCode();
    view_.ShowTanshoRitsuKeisanLabel();

    pages_.ClearRows(race.TorokuTosu + 1);
    view_.ApplyNaviDefaultHaibun();
    pages_.SetupCellFilterCombo();

    const int32_t r = race.ReadDenma();
    if (r != 0) {
        // Either failure skips the reading and drawing of runners, but the steps after this branch
        // still run, so the user can page on to another race.
        if (r == -902)
            UiServices().MessageBox("出馬データがありません", "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        else
            UiServices().MessageBox("出馬情報を表示できません", "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
    } else {
        race.ReadSokuhoUmagoto();
        view_.ShowWakuChecks();
        race.ReadKettoInfo();
        // The optimiser writes its scaled value into the race object; the settings' value is put
        // back before the index file is read.
        if (gConfig) race.TanshoRitsuGensanKeisu = gConfig->TanshoRitsuGensanKeisu;
        if (sisuIndex_ >= 0) race.ReadSisuFile(sisuIndex_, view_.TanshoRitsuKeisan());
        ReadReferenceSisu();
        race.ReadHoseiFiles();
        ShowRaceTitle();
        // Fills the page in front only.
        pagDenmaChange();
    }

    UpdatePriorNext();
    const bool nar = IsNar();
    // The training tab belongs to JRA races and this viewer button to the others; for a JRA race
    // the video state is shown separately.
    view_.SetChokyoTabVisible(!nar);
    view_.SetButtonEnabled(TDenmaButton::RacingViewer, nar);
    if (!nar) view_.ShowRaceVideoState();
    view_.SetButtonEnabled(TDenmaButton::CallFormSeiseki, SeisekiEnabled(race.DataKubun));
    view_.SetButtonEnabled(TDenmaButton::GetSisu, !StartsWith(sisuCode_, "HOSEIO"));
    EnableFetchButtons();
    view_.ShowCourseImage();
    view_.RaceLoadFinished();
}

void TDenmaPresenter::UpdatePriorNext() {
    // The size is cast before the subtraction, so an empty list gives -1 rather than wrapping
    // round. With three races, position 0 shows only the next button, 1 both and 2 only the prior
    // one.
    const int32_t last = static_cast<int32_t>(keys_.size()) - 1;
    view_.SetPriorNextVisible(position_ > 0, position_ < last);
}

void TDenmaPresenter::btnPriorClick() {
    Log("「←」ボタン");
    // No test at the first race: UpdatePriorNext hides the button there, and LoadRace rejects a
    // position outside the list.
    --position_;
    DisplayRace(true);
}

void TDenmaPresenter::btnNextClick() {
    Log("「→」ボタン");
    ++position_;
    DisplayRace(true);
}

// Text order again: "3" to "8" answer true, while an empty kind, "2" and "9" answer false.
bool TDenmaPresenter::SeisekiEnabled(const std::string& dataKubun) { return dataKubun != "9" && dataKubun > "2"; }

void TDenmaPresenter::ShowBasicColumns() {
    // Three pages share these columns, so whichever opens first draws them. Code that has to
    // redraw them calls pages_.ShowBasicInfo directly.
    if (BasicInfoShown) return;
    pages_.ShowBasicInfo();
    BasicInfoShown = true;
}

void TDenmaPresenter::pagDenmaChange() {
    TBusyCursor cursor;
    static constexpr const char* kLogs[] = {"ページ切替（メイン）", "ページ切替（補助）", "ページ切替（コメント）",
                                            "ページ切替（期待値投票）", "ページ切替（調教）"};
    const int page = view_.CurrentPage();
    // Both the log texts and PageFilled are indexed by the page, so a number outside them must
    // stop here.
    if (page < PageMain || page > PageChokyo) return;
    Log(kLogs[page]);
    // Kept as a reference and written last: ReadOddsAndValues clears the expected-value entry on
    // its way through ChangeSisuKubun, and a mark set earlier would be lost.
    bool& filled = PageFilled[static_cast<size_t>(page)];
    if (filled) return;
    switch (page) {
        case PageMain:
            ShowMainPage();
            break;
        case PageHojo:
            ShowBasicColumns();
            pages_.ShowHojoPage();
            break;
        case PageComment:
            pages_.ShowCommentPage();
            break;
        case PageKitaichi:
            if (!OddsRead) ReadOddsAndValues();
            // Reset before drawing, so the page starts from the settings' borders and not from an
            // earlier position of the bar.
            pages_.ResetOptimize();
            pages_.ShowKitaichiPage();
            break;
        case PageChokyo:
            ShowBasicColumns();
            pages_.ShowChokyoPage();
            break;
        default:
            break;
    }
    // The main page is filled only when its past performances could be read.
    filled = page != PageMain || KakoSeisekiRead;
}

// A failed read of the past performances returns early with KakoSeisekiRead still false.
// pagDenmaChange then leaves the page unfilled and tries again at the next switch to it.
void TDenmaPresenter::ShowMainPage() {
    if (!KakoSeisekiRead) {
        // An unknown product has no past-performance columns.
        if (sisuIndex_ >= 0 && race_->ReadKakoSeiseki(sisuIndex_) != 0) return;
        KakoSeisekiRead = true;
    }
    ShowBasicColumns();
    if (!OddsRead) ReadOddsAndValues();
    pages_.AddReferenceColumns();
    pages_.ShowSeisekiCells();
    // For a known product this also marks the expected-value page for rebuilding.
    ChangeSisuKubun(false);
    Pump();
}

void TDenmaPresenter::ReadOddsAndValues() {
    ChangeSisuKubun(false);
    const uint8_t predicted = DisplayingOdds() ? 1 : 0;
    const int32_t r = IsNar() ? race_->ReadOddsNAR(predicted) : race_->ReadOddsJRA(predicted);
    // A failed read is only noted in the status bar. The odds still count as read, so switching
    // tabs does not repeat the attempt; the odds button or a reload does.
    if (r != 0) view_.SetStatusText(1, "オッズ未取得");
    pages_.ShowOddsInfo();
    OddsRead = true;
}

// Recomputes the ranking of the selected product and redraws what depends on it. Only the
// optimiser passes true, to keep its scaled coefficients. Exceptions are logged here and do not
// reach the callers, which go on with their next step.
void TDenmaPresenter::ChangeSisuKubun(bool keepCoefficients) {
    try {
        TRace& race = *race_;
        pages_.ShowHoseiNyuryoku();
        if (sisuIndex_ >= 0) {
            // These product families are ranked by win rate when the statistics file is in use;
            // the others are ranked by index value.
            const bool byTanshoRitsu = gConfig && gConfig->TanshoRitsuSisuFile &&
                                       (StartsWith(sisuCode_, "VMR") || StartsWith(sisuCode_, "VM2") ||
                                        StartsWith(sisuCode_, "VM3") || StartsWith(sisuCode_, "QTP") ||
                                        StartsWith(sisuCode_, "KWX"));
            if (byTanshoRitsu) race.CalcTanshoRitsuRanking(sisuIndex_);
            else race.CalcSisuRanking(sisuIndex_);
        }
        pages_.ShowSisuRank();
        if (!keepCoefficients && gConfig) {
            const Currency keisu[] = {
                gConfig->TekichuRitsuGensanKeisuTANSHO,  gConfig->TekichuRitsuGensanKeisuFUKUSHO,
                gConfig->TekichuRitsuGensanKeisuWAKUREN, gConfig->TekichuRitsuGensanKeisuUMAREN,
                gConfig->TekichuRitsuGensanKeisuWIDE,    gConfig->TekichuRitsuGensanKeisuUMATAN,
                gConfig->TekichuRitsuGensanKeisuSANRENPUKU, gConfig->TekichuRitsuGensanKeisuSANRENTAN};
            // The list counts from 0 and the bet types from 1, so DenmaGensanKeisu[1] takes the
            // first entry, TANSHO.
            for (int i = 1; i <= 8; ++i) race.DenmaGensanKeisu[i] = keisu[i - 1];
        }
        if (sisuIndex_ >= 0) {
            pages_.ShowTanshoRitsu();
            pages_.ShowRentaiRitsu();
            // Only marks the page as stale; a caller that has it in front redraws it itself.
            PageFilled[PageKitaichi] = false;
        }
        pages_.ShowSisuDataKubun();
    } catch (const std::exception& e) {
        Report("出馬表 - 区分切替", e);
    }
}

// The title goes either into the window caption, with the rates as separate labels, or into the
// header panel, with those labels emptied. Each branch sets caption, header and labels, so
// switching the setting leaves nothing over from the other form.
void TDenmaPresenter::ShowRaceTitle() {
    TRace& race = *race_;
    if (gConfig && gConfig->DenmaWindowTitle) {
        std::string title;
        if (gConfig->DenmaKoteichoTitle) {
            race.GetRaceTitleKoteicho(title);
            title += "  ";
        } else {
            race.GetRaceTitle(title);
            title += " ";
        }
        view_.SetCaption(title + race.RaceName);
        view_.SetRaceHeaderVisible(false);
        ShowJusokuRitsu();
        return;
    }
    view_.SetCaption(Caption);
    view_.SetRaceHeaderVisible(true);
    // The view may have no header to offer.
    if (TRaceHeaderView* header = view_.RaceHeader()) {
        const bool experience = view_.SisuComboText().find("新ＷＸ値") != std::string::npos;
        race.ShowRaceHeader(*header, experience ? 1 : 0);
    }
    view_.SetRaceHeaderRank(race.RaceMarkRank);
    view_.SetRateLabels({});
}

// Shows rates only for text made of digits: "85" is shown, while an empty text or "85%" blanks all
// the labels.
void TDenmaPresenter::ShowJusokuRitsu() {
    std::array<TDenmaRateLabel, 7> labels{};
    const std::string text = JTrim(race_->JusokuRitsuText);
    int rate = 0;
    bool has = !text.empty();
    for (char c : text) {
        if (c < '0' || c > '9') {
            has = false;
            break;
        }
        rate = rate * 10 + (c - '0');
        // Stops before a long number can overflow: "12345" ends at 1234.
        if (rate > 999) break;
    }
    if (has) {
        const bool experience = view_.SisuComboText().find("新ＷＸ値") != std::string::npos;
        labels[0] = {true, std::string(experience ? "経験率" : "充足率") + Format3d(rate)};
        // For this product the first label stands alone; for the others the six further rates
        // follow, with ShosoRitsu counted from 1.
        if (!experience) {
            static constexpr const char* kNames[] = {"初出走", "休明け", "初ﾄﾗｯｸ", "初距離", "初ｺｰｽ", "初状態"};
            for (int i = 1; i <= 6; ++i)
                labels[static_cast<size_t>(i)] = {true, std::string(kNames[i - 1]) + Format3d(race_->ShosoRitsu[i])};
        }
    }
    view_.SetRateLabels(labels);
}

// Scales from 75 at a client width of 1016. A width of 508 gives 37.5, rounded to 38, and 4064
// would give 300 but is held at 255.
int32_t TDenmaPresenter::StandardButtonWidth(int32_t clientWidth) {
    const long w = std::lround(75.0 * clientWidth / 1016.0);
    return static_cast<int32_t>(std::clamp<long>(w, 0, 255));
}

// Same scaling from 60, without the limits: 508 gives 30.
int32_t TDenmaPresenter::UmabanCheckWidth(int32_t clientWidth) {
    return static_cast<int32_t>(std::lround(60.0 * clientWidth / 1016.0));
}

// ---- Index product and broadcasts ----------------------------------------------

void TDenmaPresenter::SelectSisuCode() {
    if (!gSisu) return;
    const std::string code = gSisu->GetSisuCodeForKeibajo(view_.SisuComboText(), race_->KeibajoCode);
    sisuCode_ = code;
    // A negative index stands for an unknown product; the callers test for it before reading files
    // or ranking.
    sisuIndex_ = gSisu->IndexOfSisuCode(code);
    pages_.SetSelectedSisu(sisuIndex_, code, view_.SisuComboText());
    // Stored and announced only when the code really changes. The setting is written first, so
    // windows that answer the broadcast already read the new code.
    if (gConfig && code != gConfig->SelectSisuCode) {
        gConfig->SelectSisuCode = code;
        if (ChildWindowHooks().BroadcastKubunChange) ChildWindowHooks().BroadcastKubunChange();
    }
}

void TDenmaPresenter::cboSisuCodeChange() {
    if (Busy()) return;
    TBusyScope busy(*this);
    TRace& race = *race_;
    SelectSisuCode();
    view_.ShowTanshoRitsuKeisanLabel();
    // Clears the rates of the previous product before the new file is read; with an unknown
    // product nothing replaces them.
    race.ClearJusokuRitsu();
    if (gConfig) race.TanshoRitsuGensanKeisu = gConfig->TanshoRitsuGensanKeisu;
    if (sisuIndex_ >= 0) race.ReadSisuFile(sisuIndex_, view_.TanshoRitsuKeisan());
    ShowRaceTitle();
    Log("指数コンボ切替・参考指数表示処理");
    // An unknown product leaves the flag false here, and so does a failed read, so the next fill
    // of the main page tries again.
    KakoSeisekiRead = sisuIndex_ >= 0 && race.ReadKakoSeiseki(sisuIndex_) == 0;
    // Called directly, because ShowBasicColumns would skip columns that are already drawn.
    pages_.ShowBasicInfo();
    BasicInfoShown = true;
    pages_.ShowSeisekiCells();
    Log("指数コンボ切替・共通表示処理");
    ReadOddsAndValues();
    view_.SetButtonEnabled(TDenmaButton::GetSisu, !StartsWith(view_.SisuComboText(), "補正入力"));
}

void TDenmaPresenter::ReflectSisuKubunChange() {
    // The card's own load announces its product and recomputes after.
    if (loading_) return;
    ChangeSisuKubun(false);
}

void TDenmaPresenter::ReflectConfigChange() {
    // Edited corrections are written before the reload, which reads the correction files again.
    race_->WriteModifiedHosei();
    race_->ResetSeisekiCellCount();
    SetupTimers();
    DisplayRace(false);
}

void TDenmaPresenter::RefreshSeisekiCells() {
    // With an unknown product or a failed read the cells stay as they are.
    if (sisuIndex_ >= 0 && race_->ReadKakoSeiseki(sisuIndex_) == 0) pages_.ShowSeisekiCells();
}

void TDenmaPresenter::RefreshBasicInfo() {
    if (race_->ReadDenma() == 0) pages_.ShowBasicInfo();
}

void TDenmaPresenter::ReadReferenceSisu() {
    if (!gConfig || !gSisu) return;
    const std::string area = TSisu::GetAreaCode(race_->KeibajoCode);
    // VMR and QLL are kept per area, so the area code completes their names; the other two codes
    // are fixed.
    const std::pair<bool, std::string> refs[] = {{gConfig->DenmaReferenceVMR, "VMR" + area},
                                                 {gConfig->DenmaReferenceQLL, "QLL" + area},
                                                 {gConfig->DenmaReferenceTIM, "MINTIM"},
                                                 {gConfig->DenmaReferenceOPP, "MINOPP"}};
    for (const auto& [on, code] : refs) {
        if (!on) continue;
        const int32_t kind = gSisu->IndexOfSisuCode(code);
        // Reads a reference product beside the selected one without changing the selection.
        if (kind >= 0) race_->ReadSisuFile(kind, view_.TanshoRitsuKeisan());
    }
}

// ---- Live data and buttons ---------------------------------------------------

void TDenmaPresenter::timAutoTimer() {
    Log("速報データタイマー取得");
    // A tick that meets another step is dropped, not queued; the next one tries again.
    if (Busy()) {
        Pump();
        return;
    }
    if (gConfig && gConfig->JVLinkEnabled) {
        try {
            view_.CheckRaceVideo();
        } catch (const std::exception&) {
            // The video check never stops the live data.
        }
    }
    // Once the last post time has passed the timer is stopped for good, before any request is
    // made.
    if (Now() > LatestPostTime()) {
        view_.StopAutoTimer();
        view_.SetStatusText(2, "ﾀｲﾏｰ終了");
        return;
    }
    view_.SetButtonEnabled(TDenmaButton::GetSisu, false);
    view_.SetButtonEnabled(TDenmaButton::DisplayOdds, false);
    {
        // The inner block ends the busy state and the wait cursor before the buttons come back on.
        TBusyScope busy(*this);
        TBusyCursor cursor;
        try {
            if (IsNar()) {
                if (gConfig && gConfig->NVLinkEnabled) timAutoTimerNV();
            } else if (gConfig && gConfig->JVLinkEnabled) {
                timAutoTimerJV();
            }
        } catch (const std::exception& e) {
            // Caught inside the block, so a failed fetch still reaches the lines that enable the
            // buttons.
            Report("出馬表 - 速報データタイマー取得", e);
        }
    }
    view_.SetButtonEnabled(TDenmaButton::GetSisu, true);
    SetFetchButtonsEnabled(true);
}

void TDenmaPresenter::timAutoTimerJV() {
    Log("中央競馬　速報タイマ取得前");
    // Asks by date, so the answer covers the day and not just the shown race.
    const int r = RequestSokuhoInfo(false, race_->KaisaiDate);
    Log("中央競馬　速報タイマ取得後");
    // Nothing is redrawn after a failed request, which includes the -1 of an unset hook.
    if (r != 0) return;
    Log("中央競馬　速報タイマ取得後の画面反映前");
    ReloadSokuho();
    Log("中央競馬　速報タイマ取得後の画面反映後");
}

void TDenmaPresenter::timAutoTimerNV() {
    Log("地方競馬　速報タイマ取得前");
    const int r = RequestSokuhoInfo(true, race_->KaisaiDate);
    Log("地方競馬　速報タイマ取得後");
    // As in the central version, a nonzero answer leaves the card untouched.
    if (r != 0) return;
    Log("地方競馬　速報タイマ取得後の画面反映前");
    ReloadSokuho();
    Log("地方競馬　速報タイマ取得後の画面反映後");
}

void TDenmaPresenter::ReloadSokuho() {
    // The shared connections stay open: with WAL the live rows are visible
    // to the next read, and closing them would break other windows' cursors.
    TRace& race = *race_;
    // All reads come before the redraw, so title, columns and cells show the same state.
    // ReadOddsJRA and ReadOddsNAR are not called: ShowOddsInfo draws from what the race object
    // holds.
    race.ReadRaceInfo();
    Pump();
    race.ReadDenma();
    race.ReadSokuhoTenkoBaba();
    race.ReadSokuhoUmagoto();
    ShowRaceTitle();
    pages_.ShowBasicInfo();
    pages_.ShowOddsInfo();
    pages_.ShowSeisekiCells();
    // The data kind may have moved on with the live data, for example from "2" to "3", which turns
    // this button on.
    view_.SetButtonEnabled(TDenmaButton::CallFormSeiseki, SeisekiEnabled(race.DataKubun));
}

void TDenmaPresenter::btnDisplayOddsClick() {
    if (!gConfig) return;
    // Switches between 0 and 1; any value other than 1 becomes 1.
    gConfig->DisplayOddsKubun = gConfig->DisplayOddsKubun == 1 ? 0 : 1;
    view_.SetDisplayOddsCaption(DisplayingOdds() ? "ﾘｱﾙｵｯｽﾞ表示" : "予測ｵｯｽﾞ表示");
    ReadOddsAndValues();
    // The page in front is redrawn at once. Otherwise ReadOddsAndValues has already marked it for
    // rebuilding, if the product is known.
    if (view_.CurrentPage() == PageKitaichi) pages_.ShowKitaichiPage();
}

void TDenmaPresenter::btnGetSisuClick() {
    if (!CheckTodayForSisu(race_->KaisaiDate)) return;
    view_.SetButtonEnabled(TDenmaButton::GetSisu, false);
    race_->JusokuRitsuText.clear();
    try {
        // Empty means no failure to show, which is also the case when the hook or the settings are
        // missing.
        std::string failure;
        {
            // The busy state ends with this block, before the message box opens.
            TBusyScope busy(*this);
            if (hooks_.DownloadSisu && gConfig)
                failure = hooks_.DownloadSisu(gConfig->SelectSisuCode, gConfig->JVLinkEnabled);
        }
        // The download dialog stays unseen: without this box a fetch that
        // failed would look like one that found nothing new.
        if (!failure.empty()) UiServices().MessageBox(failure, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
    } catch (const std::exception& e) {
        Report("出馬表 - 指数取得", e);
    }
    // Reached after success, failure text and exception alike.
    view_.SetButtonEnabled(TDenmaButton::GetSisu, true);
}

void TDenmaPresenter::EnableFetchButtons() {
    // Each organiser has its own link setting; without settings both buttons stay off.
    const bool on = gConfig && (IsNar() ? gConfig->NVLinkEnabled : gConfig->JVLinkEnabled);
    SetFetchButtonsEnabled(on);
}

void TDenmaPresenter::SetFetchButtonsEnabled(bool enabled) {
    view_.SetButtonEnabled(TDenmaButton::OddsGet, enabled);
    view_.SetButtonEnabled(TDenmaButton::SokuhoGet, enabled);
}

int32_t TDenmaPresenter::GetShimekiriOffset() const { return TDenmaAlarm::ShimekiriOffset(race_->KeibajoCode); }

// ---- Deadline alarm and fetches ----------------------------------------------

void TDenmaPresenter::SetupTimers() {
    // Without an alarm there are no timers to set; otherwise they are built from the whole key
    // list.
    if (alarm_) alarm_->SetupTimers(keys_);
}

void TDenmaPresenter::ReflectHassoJikokuChange(const std::string& keibajoCode, uint8_t raceNo, uint8_t hour,
                                               uint8_t minute, TDateTime raceDate) {
    // The change goes to the alarm only and keys_ keeps its old times, which is why LatestPostTime
    // prefers the alarm's answer.
    if (alarm_) alarm_->ReflectHassoJikokuChange(keibajoCode, raceNo, hour, minute, raceDate);
}

int TDenmaPresenter::RequestSokuhoInfo(bool nar, TDateTime date) {
    // An unset hook answers -1, so callers treat it like any failed request.
    return hooks_.RequestSokuhoInfo ? hooks_.RequestSokuhoInfo(nar, date) : -1;
}
