// The results window's logic: race list, race switch, reads and grids.
#include "screens/ClassSeisekiPresenter.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "platform/DatabaseTable.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassMarkHorse.h"
#include "race/HaraimodoshiColumns.h"

namespace {

constexpr int32_t kOk = 0;
// ReadSeiseki returns this for an exception as well as for missing runners. ChangeRace tests only
// for kOk, so either one stops the display.
constexpr int32_t kNoData = -900;
constexpr int32_t kException = -999;

void Warn(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
}

// Text that is no number counts as 0, so a blank code field does not stop the whole race from
// being shown.
int32_t IntOr0(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(text, v) ? v : 0;
}

int32_t HexOr0(const std::string& text) {
    int32_t v = 0;
    return TryHexToInt32(text, v) ? v : 0;
}

// Turns values stored in tenths, once divided by 10, into text: a lap of 123 becomes "12.3".
std::string Fixed1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Throwing here hands a missing data module to the catch blocks of the reads or of ChangeRace,
// which log it together with the race.
TdmdQV& Dm() {
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    return *dmdQV;
}

TConfig& Config() {
    if (gConfig == nullptr) throw Exception("設定がありません");
    return *gConfig;
}

// Needs waku in 1..8, as it indexes the table without a check of its own; ColorRunnerCells tests
// the range before calling.
int32_t WakuColor(const TConfig& c, uint8_t waku) {
    const int32_t colors[8] = {c.WakuColor1, c.WakuColor2, c.WakuColor3, c.WakuColor4,
                               c.WakuColor5, c.WakuColor6, c.WakuColor7, c.WakuColor8};
    return colors[waku - 1];
}

// One line per text.
void SetLines(TRichCell& cell, const std::vector<std::string>& lines) {
    // The old lines go first, so an empty list blanks the cell.
    cell.Lines.clear();
    for (const std::string& l : lines) {
        TRichLine line;
        TRichRun run;
        run.Text = l;
        line.Runs.push_back(std::move(run));
        cell.Lines.push_back(std::move(line));
    }
}

// Where each bet type 1..8 writes its numbers (the amount column follows).
struct THaitoSlot {
    // Col and Row locate the numbers cell, and Digits is the length of the number field. It also
    // gives the length of the all-zero number that stands for "not sold".
    int Col, Row;
    int Digits;
};
// Indexed by bet type, so entry 0 is a filler. Type 7, for example, writes its numbers to column
// 13, row 0 and its amounts to column 14. The places must agree with the labels set in SetupGrids.
constexpr THaitoSlot kHaitoSlots[9] = {{0, 0, 0},  {1, 0, 2},  {1, 1, 2},  {5, 0, 2}, {9, 0, 4},
                                       {5, 1, 4},  {9, 1, 4},  {13, 0, 6}, {13, 1, 6}};

// Width 0 hides columns 8 to 11. They carry the horse id, jockey code and both marks, which the
// comment side reads or writes by column number.
constexpr int kMainWidths[TSeisekiPresenter::MainColCount] = {32, 20, 120, 54, 32, 40, 40, 20, 0, 0, 0, 0};
constexpr const char* kMainHeaders[8] = {"着", "馬", "馬名", "騎手", "斤量", "タイム", "着差", "人"};
constexpr int kCommentWidths[TSeisekiPresenter::CommentColCount] = {32, 20, 120, 54, 32, 511, 60, 0, 0};
constexpr const char* kCommentHeaders[7] = {"着", "馬", "馬名", "騎手", "斤量", "コメント", "マーク"};
// Four groups of label, numbers and amount, with a narrow gap of width 10 after each of the first
// three.
constexpr int kHaitoWidths[15] = {32, 20, 56, 10, 40, 40, 60, 10, 32, 40, 60, 10, 42, 58, 72};

}  // namespace

TSeisekiPresenter::TSeisekiPresenter(TSeisekiView& view, std::string caption)
    : view_(view), caption_(std::move(caption)) {}

void TSeisekiPresenter::Log(const std::string& text) const {
    if (gErrorLog) gErrorLog->AddTagged(caption_, text);
}

void TSeisekiPresenter::SetupGrids() {
    TGridCells& main = view_.MainCells();
    main.SetColCount(MainColCount);
    main.SetRowCount(2);
    main.SetFixedCols(0);
    main.SetFixedRows(1);
    for (int c = 0; c < MainColCount; ++c) {
        main.SetColWidth(c, kMainWidths[c]);
        // Only the first eight columns have headings; the hidden ones beyond them have no entry in
        // the array.
        if (c < 8) main.SetText(c, 0, kMainHeaders[c]);
        main.Cell(c, 0).Align = MainAlignment(c, 0);
    }
    TGridCells& comment = view_.CommentCells();
    comment.SetColCount(CommentColCount);
    comment.SetRowCount(2);
    comment.SetFixedCols(0);
    comment.SetFixedRows(1);
    comment.SetDefaultRowHeight(21);
    for (int c = 0; c < CommentColCount; ++c) {
        comment.SetColWidth(c, kCommentWidths[c]);
        if (c < 7) comment.SetText(c, 0, kCommentHeaders[c]);
        comment.Cell(c, 0).Align = grdSeisekiCommentGetAlignment(c, 0);
    }
    TGridCells& haito = view_.HaitoCells();
    haito.SetColCount(15);
    haito.SetRowCount(2);
    haito.SetFixedCols(0);
    haito.SetFixedRows(0);
    for (int c = 0; c < 15; ++c) haito.SetColWidth(c, kHaitoWidths[c]);
    const char* labels[4][2] = {{"単勝", "複勝"}, {"枠連", "ワイド"}, {"馬連", "馬単"}, {"３連複", "３連単"}};
    // Each label pair goes to columns 0, 4, 8 and 12, directly left of the number columns 1, 5, 9
    // and 13 in kHaitoSlots.
    for (int g = 0; g < 4; ++g)
        for (int r = 0; r < 2; ++r) haito.SetText(g * 4, r, labels[g][r]);
    for (int c = 0; c < 15; ++c)
        for (int r = 0; r < 2; ++r) haito.Cell(c, r).Align = HaitoAlignment(c, r);
}

// A negative count empties the list. Keys already present survive a resize and position_ is not
// touched, so the caller fills the keys and then picks a race.
void TSeisekiPresenter::SetRaceKeyCount(int count) { keys_.resize(static_cast<size_t>(std::max(count, 0))); }

void TSeisekiPresenter::SetRaceKey(int position, const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate) {
    TSeisekiRaceKey& k = keys_.at(static_cast<size_t>(position));
    k.RaceDate = raceDate;
    k.KeibajoCode = keibajoCode;
    k.RaceNo = raceNo;
    // A reused slot may still carry the video state of another race, so both fields start again at
    // 0.
    k.VideoAsked = 0;
    k.VideoAvailable = 0;
}

void TSeisekiPresenter::ShowRaceIndex(int position) { ShowRaceIndex(position, true); }

// Prior and Next pass offerSave as false because they have already asked; a second question for
// the same edits would follow otherwise.
void TSeisekiPresenter::ShowRaceIndex(int position, bool offerSave) {
    Log("インデックス指定表示メソッド");
    if (position < 0 || position >= static_cast<int>(keys_.size())) return;
    if (offerSave) LeaveRace();  // a failed save has shown its box; the new race comes all the same
    // Cleared only after LeaveRace, because the save reads Spot() to decide whether the race card
    // needs refreshing, and that concerns the race being left.
    spot_ = false;
    // The arrows are off at the ends of the list: with three races, position 0 enables only the
    // second button and position 2 only the first.
    view_.SetNaviButtons(position != 0, position != static_cast<int>(keys_.size()) - 1);
    position_ = position;
    ChangeRace();
}

void TSeisekiPresenter::ShowSpotRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate) {
    Log("スポット表示メソッド");
    // Must come before spot_ and the key list change, since the save still works for the race on
    // show. Its result is not tested, so the requested race appears even after a failed save.
    LeaveRace();
    spot_ = true;
    view_.SetNaviButtons(false, false);
    // The list shrinks to this one race, which is why both navigation buttons are off.
    SetRaceKeyCount(1);
    SetRaceKey(0, keibajoCode, raceNo, raceDate);
    position_ = 0;
    ChangeRace();
}

void TSeisekiPresenter::Redisplay() {
    Log("再表示メソッド");
    // With an empty list Current() would throw, both in the reads and when the error text is
    // built.
    if (keys_.empty()) return;
    LeaveRace();
    ChangeRace();
}

void TSeisekiPresenter::Prior() {
    Log("「←」ボタン");
    // A failed save keeps the user on this race with the edits still in the grid, unlike
    // ShowRaceIndex, which moves on.
    if (LeaveRace() != kOk) return;
    // At the first race this asks for position -1, which the range check in ShowRaceIndex ignores.
    ShowRaceIndex(position_ - 1, false);
}

void TSeisekiPresenter::Next() {
    Log("「→」ボタン");
    if (LeaveRace() != kOk) return;
    ShowRaceIndex(position_ + 1, false);
}

// Without a hook there is nothing to save, so leaving counts as successful.
int32_t TSeisekiPresenter::LeaveRace() { return OnLeaveRace ? OnLeaveRace() : kOk; }

const TSeisekiRaceKey& TSeisekiPresenter::Current() const { return keys_.at(static_cast<size_t>(position_)); }

// The non-throwing counterpart of Current(): null when no race is selected. The pointer refers
// into keys_ and must not be kept across SetRaceKeyCount.
TSeisekiRaceKey* TSeisekiPresenter::CurrentKey() {
    if (position_ < 0 || static_cast<size_t>(position_) >= keys_.size()) return nullptr;
    return &keys_[static_cast<size_t>(position_)];
}

// Needs a valid current race, as Current() throws otherwise, and this is called from inside catch
// blocks.
std::string TSeisekiPresenter::ErrorContent() const {
    const TSeisekiRaceKey& k = Current();
    return "開催日 = " + DateToStr(k.RaceDate) + "\r\n" + "競馬場 = " + k.KeibajoCode + "\r\n" +
           "レース番号 = " + std::to_string(k.RaceNo);
}

// Clears the windows, reads the race, then fills the grids. Callers set position_ to a valid key
// and offer the save beforehand, because the edits are dropped here. When a read fails, the grids
// stay empty and the main grid stays hidden.
void TSeisekiPresenter::ChangeRace() {
    Log("Subレース切替");
    // Whatever happens, the two windows come back enabled.
    struct TEnableAgain {
        TSeisekiView& View;
        ~TEnableAgain() { View.SetWindowsEnabled(true); }
    };
    TBusyCursor busy;
    view_.SetWindowsEnabled(false);
    // Its destructor runs on the early returns and on exceptions too, so no exit path has to
    // enable the windows itself.
    TEnableAgain again{view_};
    try {
        view_.RaceSwitchStarting();
        UiServices().ProcessMessages();
        // Before the rows are cleared, so the comment side stops resolving rows through the old
        // order_ while the cells change.
        if (OnRaceSwitch) OnRaceSwitch();
        view_.SetMainGridVisible(false);
        for (TGridCells* cells : {&view_.MainCells(), &view_.CommentCells()})
            for (int r = 1; r < cells->RowCount(); ++r) cells->ClearRow(r);
        TGridCells& haito = view_.HaitoCells();
        // Only number and amount columns are emptied; the labels in columns 0, 4, 8 and 12 are
        // written once by SetupGrids and have to stay.
        for (int c : {1, 2, 5, 6, 9, 10, 13, 14})
            for (int r = 0; r < haito.RowCount(); ++r) haito.SetText(c, r, "");
        view_.SetRaceComment("");

        if (ReadRaceInfo() != kOk) return;
        if (ReadSeiseki() != kOk) return;
        // Has to precede OnRaceShown, whose handler reads the memo filled here and then lets rows
        // resolve through the new order_.
        DisplaySeiseki();
        if (OnRaceShown) OnRaceShown();
        DisplayHaraimodoshi();
        view_.ShowRaceVideoAndCourse();
        view_.SetMainGridVisible(true);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(kException, "競走成績 - レース切替", ErrorContent(), e.what());
    }
}

int32_t TSeisekiPresenter::ReadRaceInfo() {
    // Reset before reading, so a failed read leaves nothing of the previous race, and a race
    // without a comment row ends up with an empty comment.
    raceInfo_ = TSeisekiRaceInfo();
    const TSeisekiRaceKey& key = Current();
    try {
        TdmdQV& dm = Dm();
        TTable race(dm.conRace, "レース詳細", "PrimaryKey");
        race.SetReadOnly(true);
        race.Open();
        if (!race.Seek({key.RaceDate, key.KeibajoCode, key.RaceNo}, TSeekOption::FirstEq)) {
            Warn("レースデータがありません");
            return kNoData;
        }
        raceInfo_.DataKubun = race.GetString("データ区分");
        raceInfo_.RaceDate = race.GetDateTime("開催年月日");
        raceInfo_.KeibajoCode = race.GetString("競馬場コード");
        raceInfo_.RaceNo = CheckedCast<uint8_t>(race.GetInt64("レース番号"));
        raceInfo_.TorokuTosu = CheckedCast<uint8_t>(race.GetInt64("登録頭数"));

        TRaceHeaderView& h = view_.RaceHeader();
        h.SetLabelText("lblKaisaiYMD", FormatDateTime("yy/mm/dd", key.RaceDate));
        h.SetLabelText("lblJomei", dm.RefJomei(race));
        h.SetLabelText("txtRaceNo", std::to_string(key.RaceNo));
        h.SetLabelText("lblRaceName", dm.CalcRaceName(race));
        h.SetLabelText("lblJoken", dm.CalcJoken(race));
        const std::string hasso = race.GetString("発走時刻");
        // Positions count from 1: "1535" becomes "15:35".
        h.SetLabelText("txtHassoTime", JCopy(hasso, 1, 2) + ":" + JCopy(hasso, 3, 2));
        const int trackCode = race.GetInteger("トラックコード");
        const std::string shiba = race.GetString("芝馬場状態コード");
        const std::string dirt = race.GetString("ダート馬場状態コード");
        std::string baba;
        if (IsBaneiKeibajo(key.KeibajoCode)) {
            // The two codes together are the water content x 10 in hexadecimal.
            const int32_t v = HexOr0(shiba + dirt);
            // Codes "1" and "4" join to hexadecimal 14, which is 20, and show as "2.0". A value of
            // 0, which unreadable text gives as well, leaves the field blank.
            if (v != 0) baba = Fixed1(v / 10.0);
        } else if (SurfaceKind(trackCode) == 1) {
            // The surface decides which of the two condition codes counts; a track of neither kind
            // keeps the field blank.
            baba = BabaName(IntOr0(shiba));
        } else if (SurfaceKind(trackCode) == 2) {
            baba = BabaName(IntOr0(dirt));
        }
        h.SetLabelText("txtBabaJotai", baba);
        h.SetLabelText("txtWeather", WeatherName(race.GetInteger("天候コード")));
        const int kyori = race.GetInteger("距離");
        std::string kyoriText;
        if (kyori != 0) {
            kyoriText = TrackTypeName(trackCode) + std::to_string(kyori) + "ｍ ";
            const std::string course = race.GetString("コース区分");
            if (!JTrim(course).empty()) kyoriText += course + "ｺｰｽ ";
        }
        h.SetLabelText("txtKyoriString", kyoriText);
        h.SetLabelText("txtTosu", std::to_string(raceInfo_.TorokuTosu) + "頭");

        // Lap line and corner orders.
        std::string lap;
        for (int n = 1; n <= 25; ++n) {
            const int v = race.GetInteger("ラップタイム" + std::to_string(n));
            // The first zero ends the laps: 125, 110, 0 gives "12.5 - 11.0".
            if (v == 0) break;
            if (n >= 2) lap += " - ";
            lap += Fixed1(v / 10.0);
        }
        view_.SetLapTime(lap);
        // All four are blanked first because the next loop stops at the first unused corner and
        // would leave texts of the previous race behind it.
        for (int n = 1; n <= 4; ++n) view_.SetCorner(n, "", "");
        for (int n = 1; n <= 4; ++n) {
            const int corner = race.GetInteger("コーナー" + std::to_string(n));
            if (corner == 0) break;
            view_.SetCorner(n, std::to_string(corner) + "ｺｰﾅｰ", race.GetString("各通過順位" + std::to_string(n)));
        }

        raceInfo_.GradeCode = race.GetString("グレードコード");
        raceInfo_.TrackCode = CheckedCast<uint16_t>(trackCode);
        raceInfo_.Kyori = CheckedCast<uint16_t>(kyori);

        TTable comment(dm.conCustom, "レースコメント", "PrimaryKey");
        comment.SetReadOnly(true);
        comment.Open();
        if (comment.Seek({key.RaceDate, key.KeibajoCode, key.RaceNo}, TSeekOption::FirstEq))
            raceInfo_.RaceComment = comment.GetString("レースコメント");

        TMarkRace mark;
        mark.GetRank(key.KeibajoCode, key.RaceNo, key.RaceDate, raceInfo_.RaceMark);
        view_.SetRankColor(raceInfo_.RaceMark);
        return kOk;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(kException, "競走成績 - レース情報読込", ErrorContent(), e.what());
        return kException;
    }
}

// Gives the text of the finish column and a key that sorts runners without a place to the bottom.
// Place 3 gives key 3 and "3"; no place yet gives 90. An abnormality code 1 to 5 outranks any
// place and gives 91 to 95, so code 4 with place 3 still ends as 92.
void TSeisekiPresenter::FinishTextAndKey(uint8_t ijoKubun, uint8_t chakujun, std::string& text, uint8_t& sortKey) {
    switch (ijoKubun) {
        case 1: sortKey = 95; text = "取消"; return;
        case 2: sortKey = 93; text = "発除"; return;
        case 3: sortKey = 94; text = "競除"; return;
        case 4: sortKey = 92; text = "中止"; return;
        case 5: sortKey = 91; text = "失格"; return;
        default: break;
    }
    if (chakujun != 0) {
        sortKey = chakujun;
        text = std::to_string(chakujun);
    } else {
        sortKey = 90;
        text = "未確";
    }
}

// Fills seiseki_, indexed by horse number, from the runner table plus the user's comments and
// marks. ReadRaceInfo must have run for the same race, because the number of rows found is checked
// against its TorokuTosu.
int32_t TSeisekiPresenter::ReadSeiseki() {
    const TSeisekiRaceKey& key = Current();
    seiseki_.fill(TSeisekiInfo());
    try {
        TdmdQV& dm = Dm();
        TMarkHorse markHorse;
        TMarkKishu markKishu;
        TTable runners(dm.conRacese, "馬毎レース情報", "PrimaryKey");
        runners.SetReadOnly(true);
        runners.Open();
        TTable comments(dm.conCustom, "馬コメント", "PrimaryKey");
        comments.SetReadOnly(true);
        comments.Open();
        // Horse number 0 with After lands on the first row beyond that key, normally the race's
        // first runner. It may be a row of a later race, which is why the loop tests the key
        // itself.
        if (!runners.Seek({key.RaceDate, key.KeibajoCode, key.RaceNo, 0}, TSeekOption::After)) {
            Warn("成績データがありません");
            return kNoData;
        }
        int count = 0;
        for (; !runners.Eof() && runners.HasRow() && runners.GetDateTime("開催年月日") == key.RaceDate &&
               runners.GetString("競馬場コード") == key.KeibajoCode && runners.GetInteger("レース番号") == key.RaceNo;
             runners.Next()) {
            const int n = runners.GetInteger("馬番");
            // The number becomes an array index on the next line, so anything outside 1..MaxUmaban
            // ends the read.
            if (n < 1 || n > MaxUmaban) throw ERangeError("馬番 " + std::to_string(n));
            TSeisekiInfo& s = seiseki_[static_cast<size_t>(n)];
            s.Chakujun = CheckedCast<uint8_t>(runners.GetInt64("確定着順"));
            s.IjoKubun = CheckedCast<uint8_t>(runners.GetInt64("異常区分コード"));
            FinishTextAndKey(s.IjoKubun, s.Chakujun, s.ChakujunText, s.SortKey);
            s.Umaban = static_cast<uint8_t>(n);
            s.Wakuban = CheckedCast<uint8_t>(runners.GetInt64("枠番"));
            s.KettoTorokuBango = runners.GetInt64("血統登録番号");
            s.Bamei = runners.GetString("馬名");
            s.KishuCode = runners.GetInteger("騎手コード");
            s.KishuName = runners.GetString("騎手名略称");
            s.Futan = runners.GetFloat("負担重量");
            s.SohaTime = runners.GetInteger("走破タイム");
            s.ChakusaText = ChakusaName(runners.GetString("着差コード"));
            // Up to two further margin codes are joined to the first with " + "; blank ones add
            // nothing.
            for (const char* extra : {"＋着差コード", "＋＋着差コード"}) {
                const std::string code = runners.GetString(extra);
                if (!JTrim(code).empty()) s.ChakusaText += " + " + ChakusaName(code);
            }
            const int ninki = runners.GetInteger("単勝人気順");
            s.NinkiText = ninki == 0 ? "--" : std::to_string(ninki);
            if (comments.Seek({key.RaceDate, key.KeibajoCode, key.RaceNo, n}, TSeekOption::FirstEq))
                s.Comment = comments.GetString("コメント");
            markHorse.GetRank(s.KettoTorokuBango, s.HorseMark);
            markKishu.GetRank(s.KishuCode, s.KishuMark);
            ++count;
        }
        // With 16 runners registered and 15 rows found, the race is treated as having no data. No
        // box appears in this case; ChangeRace just stops before filling the grids.
        return count == raceInfo_.TorokuTosu ? kOk : kNoData;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(kException, "競走成績 - 成績情報読込", ErrorContent(), e.what());
        return kNoData;
    }
}

std::vector<std::pair<uint8_t, uint8_t>> TSeisekiPresenter::SortOrder(
    const std::vector<std::pair<uint8_t, uint8_t>>& pairs) {
    std::vector<std::pair<uint8_t, uint8_t>> out = pairs;
    // Stable, so runners with equal keys keep the horse number order in which DisplaySeiseki lists
    // them: in a dead heat of horses 4 and 7, horse 4 stays first.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

TCellAlign TSeisekiPresenter::MainAlignment(int col, int row) {
    if (row == 0) return TCellAlign::Center;
    if (col == 2 || col == 3 || col == 10 || col == 11) return TCellAlign::Left;
    if (col == 6) return TCellAlign::Center;
    return TCellAlign::Right;
}

TCellAlign TSeisekiPresenter::grdSeisekiCommentGetAlignment(int col, int row) {
    if (row == 0) return TCellAlign::Center;
    if (col == 0 || col == 1 || col == 4) return TCellAlign::Right;
    if (col == 6) return TCellAlign::Center;
    return TCellAlign::Left;
}

// The amounts, in columns 2, 6, 10 and 14, are set to the right; the row makes no difference.
TCellAlign TSeisekiPresenter::HaitoAlignment(int col, int) {
    return col == 2 || col == 6 || col == 10 || col == 14 ? TCellAlign::Right : TCellAlign::Left;
}

// The mark column differs between the grids (10 and 6). The mark text must already be in its cell,
// because the name colour is derived from that cell and not from the record.
void TSeisekiPresenter::ColorRunnerCells(TGridCells& cells, int row, int markCol, const TSeisekiInfo& s) const {
    const TConfig& config = Config();
    TRichCell& umaban = cells.Cell(1, row);
    // Keeps WakuColor within its 1..8 range; a runner with another frame number keeps the cell's
    // colours.
    if (umaban.Number() != 0 && s.Wakuban >= 1 && s.Wakuban <= 8) {
        umaban.Background = WakuColor(config, s.Wakuban);
        umaban.FontColor = config.GetWakuFontColor(s.Wakuban);
    }
    cells.Cell(2, row).FontColor = config.GetMarkRankColor(cells.Text(markCol, row));
    cells.Cell(3, row).FontColor = config.GetMarkRankColor(s.KishuMark);
}

void TSeisekiPresenter::DisplaySeiseki() {
    const int tosu = raceInfo_.TorokuTosu;
    std::vector<std::pair<uint8_t, uint8_t>> pairs;
    for (int h = 1; h <= std::min(tosu, MaxUmaban); ++h)
        pairs.emplace_back(seiseki_[static_cast<size_t>(h)].SortKey, static_cast<uint8_t>(h));
    // The filler entry makes the index in order_ equal to the grid row. HorseOfRow and RowOfHorse
    // on the comment side rely on this.
    order_ = {{0, 0}};
    for (const auto& p : SortOrder(pairs)) order_.push_back(p);

    const bool banei = IsBaneiKeibajo(raceInfo_.KeibajoCode);
    // For a banei race the weight is shown without decimals, otherwise with one: 600 gives "600"
    // and 55 gives "55.0".
    auto weight = [&](double futan) {
        char buf[32];
        std::snprintf(buf, sizeof buf, banei ? "%.0f" : "%.1f", futan);
        return std::string(buf);
    };

    TGridCells& main = view_.MainCells();
    TGridCells& comment = view_.CommentCells();
    main.BeginUpdate();
    comment.BeginUpdate();
    // One row more than the runners, for the header.
    main.SetRowCount(tosu + 1);
    comment.SetRowCount(tosu + 1);
    for (int r = 1; r <= tosu; ++r) {
        main.ClearRow(r);
        comment.ClearRow(r);
    }
    for (int r = 1; r < static_cast<int>(order_.size()); ++r) {
        const TSeisekiInfo& s = seiseki_[order_[static_cast<size_t>(r)].second];
        main.SetText(0, r, s.ChakujunText);
        main.Cell(1, r).SetInt(s.Umaban);
        main.SetText(2, r, s.Bamei);
        main.SetText(3, r, s.KishuName);
        main.SetText(4, r, weight(s.Futan));
        // A time of 0 means there is none, so the cell stays empty.
        main.SetText(5, r, s.SohaTime != 0 ? FormatSohaTime(s.SohaTime) : "");
        main.SetText(6, r, s.ChakusaText);
        main.SetText(7, r, s.NinkiText);
        main.Cell(8, r).SetInt(s.KettoTorokuBango);
        main.Cell(9, r).SetInt(s.KishuCode);
        main.SetText(10, r, s.HorseMark);
        main.SetText(11, r, s.KishuMark);
        for (int c = 0; c < MainColCount; ++c) main.Cell(c, r).Align = MainAlignment(c, r);
        ColorRunnerCells(main, r, 10, s);

        // Copying whole cells carries over the horse number as well as the text. RightClickCell
        // reads that number from column 1 of whichever grid was clicked.
        for (int c = 0; c < 4; ++c) comment.Cell(c, r) = main.Cell(c, r);
        comment.SetText(4, r, weight(s.Futan));
        comment.SetText(5, r, s.Comment);
        // Together with the comment in column 5 this is the editable copy; the saves read these
        // cells, and the record follows after the commit.
        comment.SetText(6, r, s.HorseMark);
        comment.Cell(7, r).SetInt(s.KettoTorokuBango);
        comment.Cell(8, r).SetInt(s.KishuCode);
        for (int c = 0; c < CommentColCount; ++c) comment.Cell(c, r).Align = grdSeisekiCommentGetAlignment(c, r);
        ColorRunnerCells(comment, r, 6, s);
    }
    main.EndUpdate();
    comment.EndUpdate();
    // Set even when empty. RaceShownNow then takes the memo's text as the state against which
    // edits are detected.
    view_.SetRaceComment(raceInfo_.RaceComment);

    const std::string& kind = raceInfo_.DataKubun;
    // The check comes after the filling, so a warning does not keep the runners from being shown.
    if (kind == "B") Warn("海外レースは参照できません");
    if (kind != "3" && kind != "4" && kind != "5" && kind != "6" && kind != "7" && kind != "A")
        Warn("成績データがありません");
}

// Bet type 3 splits its number into single digits, types 4 to 8 into pairs: "38" gives "3-8" and
// "0412" gives "04-12". Types 6 and 8 join the parts with ">", so "010203" becomes "01>02>03" for
// type 8. Types 1 and 2 pass through unchanged.
std::string TSeisekiPresenter::FormatHaitoNumber(int betType, const std::string& number) {
    auto part = [&](int pos) { return JCopy(number, pos, 2); };
    switch (betType) {
        case 1:
        case 2: return number;
        case 3: return JCopy(number, 1, 1) + "-" + JCopy(number, 2, 1);
        case 4:
        case 5: return part(1) + "-" + part(3);
        case 6: return part(1) + ">" + part(3);
        case 7: return part(1) + "-" + part(3) + "-" + part(5);
        case 8: return part(1) + ">" + part(3) + ">" + part(5);
        default: throw ERangeError("賭式 " + std::to_string(betType));
    }
}

// Fills the payout grid from the race's single payout row. Without such a row the cells stay as
// ChangeRace blanked them, and the view is still told that the grid is done.
void TSeisekiPresenter::DisplayHaraimodoshi() {
    const TSeisekiRaceKey& key = Current();
    TTable haito(Dm().conRace, "払戻", "PrimaryKey");
    haito.SetReadOnly(true);
    haito.Open();
    TGridCells& cells = view_.HaitoCells();
    if (haito.Seek({key.RaceDate, key.KeibajoCode, key.RaceNo}, TSeekOption::FirstEq)) {
        cells.BeginUpdate();
        for (int betType = 1; betType <= 8; ++betType) {
            const THaraimodoshiColumns& columns = HaraimodoshiColumns[betType];
            const THaitoSlot& slot = kHaitoSlots[betType];
            // The all-zero number of this bet type's length, for example "0000" for type 4.
            const std::string notSold(static_cast<size_t>(slot.Digits), '0');
            std::vector<std::string> numbers, amounts;
            for (int n = 1; n <= columns.Slots; ++n) {
                const std::string number = haito.GetString(columns.Kumiban + std::to_string(n));
                // A blank slot ends the list (a null or cut field reads as blank too).
                if (JTrim(number).empty()) break;
                if (number == notSold) {
                    // For bet type 2 only a zero number in the first slot means not sold; in a
                    // later slot it merely ends the list, and the amounts gathered so far stay.
                    if (betType != 2 || n == 1) amounts = {"発売なし"};
                    break;
                }
                // Number and amount are added as a pair, so line n of one cell belongs to line n
                // of the other.
                numbers.push_back(FormatHaitoNumber(betType, number));
                amounts.push_back(std::to_string(haito.GetInt64(columns.Haraimodoshi + std::to_string(n))) + "円");
            }
            SetLines(cells.Cell(slot.Col, slot.Row), numbers);
            SetLines(cells.Cell(slot.Col + 1, slot.Row), amounts);
        }
        cells.EndUpdate();
    }
    view_.HaitoFilled();
}
