/*
 * Fills the race list grid from the last search's records and keeps it in step with edits, live
 * changes and refreshes. Records are copied into list_, completed with fill rates and remarks,
 * then written to the grid; jusokuDone_ and pageBuilt_ tell which of the last two stages must
 * still run, so a refresh clears flags and asks for the page again. Sorting moves grid rows away
 * from list order, so a race is found again through the key in its row's hidden columns. Long
 * steps pump window messages and handlers can run inside them, which is why ShowList and GetOdds
 * refuse to start while looping_ is above zero.
 */
#include "screens/ClassRaceBrowsePresenter.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "import/LinkRequestHooks.h"
#include "platform/DatabaseTable.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "race/RaceDayFiles.h"
#include "race/RaceComment.h"

namespace {

constexpr const char* kWait = "しばらくお待ち下さい";

// Without an error log the report is dropped silently; callers still clean up and return as usual.
void ReportError(const std::string& operation, const std::string& content, const std::string& detail) {
    if (gErrorLog) gErrorLog->Error(-999, "レース一覧 - " + operation, content, detail);
}

// Handlers of this presenter may run before this returns, so flags and grid state must be fit for
// them at each call.
void Pump() { UiServices().ProcessMessages(); }

// A code that is not a number gives 0, which GetOddsPart counts with the courses up to 10.
int CourseNumber(const std::string& code) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(code), v) ? v : 0;
}

// With no configuration loaded the list is sorted by post time and the remarks column stays empty.
bool HassoJun() { return !gConfig || gConfig->RaceBrowseMainHassoJun; }
int BikoRan() { return gConfig ? gConfig->RaceBrowseMainBikoRan : 0; }

std::string KyoriText(int kyori) { return kyori == 0 ? std::string() : std::to_string(kyori); }

// Turns a missing data module into an exception, so the callers' handlers deal with it like a
// failed query.
TdmdQV& Dm() {
    if (!dmdQV) throw std::runtime_error("データモジュールがありません");
    return *dmdQV;
}

// A code table of the code database, read-only on its primary key.
class TCodeTable {
public:
    // Throws when there is no data module; create it inside a try where the failure should be
    // logged.
    explicit TCodeTable(const char* name) : table_(Dm().conCode, name, "PrimaryKey") {
        table_.SetReadOnly(true);
        table_.Open();
    }
    ~TCodeTable() { table_.Close(); }
    bool Has(const TDbValue& code) { return table_.Seek({code}, TSeekOption::FirstEq); }
    // Has leaves the table on the found record and the field is read from there, so the seek must
    // come first. An unknown code gives an empty text.
    std::string Text(const TDbValue& code, const char* field) {
        return Has(code) ? table_.GetString(field) : std::string();
    }

private:
    TTable table_;
};

}  // namespace

TRaceBrowsePresenter::TRaceBrowsePresenter(TRaceBrowseView& view, TRaceBrowseHooks hooks)
    : view_(view), hooks_(std::move(hooks)) {}

void TRaceBrowsePresenter::Log(const std::string& text) const {
    if (gErrorLog) gErrorLog->AddTagged(Caption, text);
}

void TRaceBrowsePresenter::SetupGrid() {
    TGridCells& c = view_.MainCells();
    c.BeginUpdate();
    c.SetColCount(ColCount);
    c.SetRowCount(1);
    c.SetFixedRows(1);
    c.SetFixedCols(0);
    c.SetDefaultRowHeight(21);
    static const char* const headers[] = {"日付", "場名", "R",    "発走", "レース名", "種別",
                                          "条件", "頭数", "トラック", "距離", "充足率", "備考"};
    static const int widths[] = {72, 60, 40, 60, 128, 78, 80, 60, 75, 60, 70, 200};
    for (int col = 0; col < ColCount; ++col) {
        // Both arrays have 12 entries for the visible columns. Columns 12 to 16 get width 0 and
        // hold the race key, the starter count and the row marker.
        c.SetColWidth(col, col < 12 ? widths[col] : 0);
        TRichCell& h = c.Cell(col, 0);
        h.SetText(col < 12 ? headers[col] : "");
        h.Align = TCellAlign::Center;
    }
    c.EndUpdate();
}

namespace {
// Holds the loop count of the presenter for one loop over its list.
struct TLooping {
    int& Count;
    // A count rather than a flag, because loops can nest: GetOdds holds 1, and a fill-rate pass
    // started from its PageChange raises it to 2 and brings it back to 1, so the outer loop stays
    // protected.
    explicit TLooping(int& count) : Count(count) { ++Count; }
    ~TLooping() { --Count; }
};
}  // namespace

// Returns 0 once the records are taken over, even if the page display then fails, since
// ShowMainPage logs its own errors. -900 means a loop is running or the import failed.
int TRaceBrowsePresenter::ShowList(const TRaceSearchPresenter& search) {
    if (looping_ > 0) {
        UiServices().MessageBox("他のデータを取得中です", "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        return -900;
    }
    Log("一覧表示メソッド");
    try {
        int built = -900;
        {
            TBusyCursor busy;
            view_.BeginProgress(kWait, false, false);
            Pump();
            // Both flags must fall before the import: with pageBuilt_ still set, PageChange would
            // leave the new list undisplayed, and with jusokuDone_ set its fill rates would not be
            // calculated.
            jusokuDone_ = false;
            pageBuilt_ = false;
            TGridCells& c = view_.MainCells();
            c.BeginUpdate();
            for (int r = 1; r < c.RowCount(); ++r) c.ClearRow(r);
            c.EndUpdate();
            built = ImportKensakuRec(search.KensakuRec, search.KensakuCount);
            view_.EndProgress();
        }
        Pump();
        if (built != 0) return -900;
        const int count = static_cast<int>(list_.size());
        view_.SetRaceCount(count);
        view_.SetCallButtonsEnabled(count > 0);
        view_.SetGetOddsEnabled(true);
        PageChange();
        return 0;
    } catch (const std::exception& e) {
        view_.EndProgress();
        Pump();
        ReportError("レース検索実行", "SQL = " + (dmdQV ? dmdQV->dstRace.SQL() : std::string()), e.what());
        return -900;
    }
}

int TRaceBrowsePresenter::ImportKensakuRec(const std::vector<TKensakuRec>& records, int count) {
    list_.clear();
    // Takes no more than count records, and a negative count becomes 0 so that the cast to size_t
    // cannot turn it into a huge number. With 50 records and a count of 30, n is 30.
    const size_t n = std::min(records.size(), static_cast<size_t>(std::max(count, 0)));
    // Declared outside the try so that the handler can name the record at which the import
    // stopped.
    size_t i = 0;
    try {
        list_.reserve(n);
        // Opened once for the whole loop and closed when the try block is left, also by an
        // exception.
        TCodeTable keibajo("競馬場コード"), shubetsu("競走種別コード"), joken("競走条件コード"), track("トラックコード");
        for (; i < n; ++i) {
            Pump();
            const TKensakuRec& k = records[i];
            TBrowseWork w;
            w.KeibajoCode = k.KeibajoCode;
            w.TorokuTosu = k.TorokuTosu;
            w.ShussoTosu = k.ShussoTosu;
            w.KaisaiDate = k.KaisaiDate;
            w.JomeiRyaku = keibajo.Text(k.KeibajoCode, "場略名(2文字)");
            w.RaceNo = k.RaceNo;
            w.HassoJikoku = k.HassoJikoku;
            w.KyosomeiRyaku = k.KyosomeiRyaku;
            w.Shubetsu = shubetsu.Text(k.ShubetsuCode, "略名(6文字)");
            // The table only decides whether the code exists; the text itself comes from
            // RaceClassName.
            if (joken.Has(k.JokenCode)) w.Joken = RaceClassName(k.JokenCode);
            w.TrackCode = k.TrackCode;
            w.TrackName = track.Text(k.TrackCode, "略名(6文字)");
            w.Kyori = KyoriText(k.Kyori);
            // The value from the search stands until CalcJusokuRitsu replaces it, and remains if
            // that pass is cancelled before this race. MarkHorse and RaceComment are filled only
            // there.
            w.JusokuRitsu = k.JusokuRitsu;
            list_.push_back(std::move(w));
        }
        return 0;
    } catch (const std::exception& e) {
        view_.EndProgress();
        Pump();
        std::string content = "件数 = " + std::to_string(i);
        if (i < records.size()) {
            const TKensakuRec& k = records[i];
            content += "\r\n開催日 = " + DateToStr(k.KaisaiDate) + "\r\n競馬場 = " + k.KeibajoCode +
                       "\r\nレース番号 = " + std::to_string(k.RaceNo);
        }
        ReportError("検索レコードの取り込み", content, e.what());
        return -900;
    }
}

void TRaceBrowsePresenter::PageChange() {
    Log("ページ切替");
    TBusyCursor busy;
    view_.SetWindowEnabled(false);
    // Runs on every way out, so an exception cannot leave the window disabled. The inner steps
    // have often closed the progress already, so the view must accept EndProgress with none open.
    struct TRestore {
        TRaceBrowseView& View;
        ~TRestore() {
            View.EndProgress();
            View.SetWindowEnabled(true);
            Pump();
        }
    } restore{view_};
    view_.SetCallButtonsEnabled(!list_.empty());
    ShowMainPage();
}

std::string TRaceBrowsePresenter::Biko(const TBrowseWork& w) const {
    switch (BikoRan()) {
        case 1: return w.MarkHorse;
        case 2: return w.RaceComment;
        default: return {};
    }
}

void TRaceBrowsePresenter::ShowMainPage() {
    // Makes repeated page changes cheap. Whoever changes list_ must clear pageBuilt_ first, or the
    // grid keeps the old rows.
    if (pageBuilt_) return;
    TGridCells& c = view_.MainCells();
    try {
        if (!jusokuDone_) CalcJusokuRitsu();
        view_.SetGridVisible(false);
        Pump();
        c.BeginUpdate();
        // Still runs over the old row count, so marks are cleared before rows are added or
        // dropped.
        for (int r = 1; r < c.RowCount(); ++r) MarkRow(r, false);
        c.SetRowCount(static_cast<int>(list_.size()) + 1);
        for (size_t i = 0; i < list_.size(); ++i) {
            const TBrowseWork& w = list_[i];
            const int row = static_cast<int>(i) + 1;
            c.ClearRow(row);
            // "1535" is shown as "15:35"; a text shorter than four characters is shown as it is,
            // which also keeps substr within range.
            const std::string hasso =
                w.HassoJikoku.size() >= 4 ? w.HassoJikoku.substr(0, 2) + ":" + w.HassoJikoku.substr(2, 2) : w.HassoJikoku;
            c.Cell(0, row).SetText(DateToStr(w.KaisaiDate));
            c.Cell(1, row).SetText(w.JomeiRyaku);
            c.Cell(2, row).SetInt(w.RaceNo);
            c.Cell(3, row).SetText(hasso);
            c.Cell(4, row).SetText(w.KyosomeiRyaku);
            c.Cell(5, row).SetText(w.Shubetsu);
            c.Cell(6, row).SetText(w.Joken);
            c.Cell(7, row).SetInt(w.TorokuTosu);
            c.Cell(8, row).SetText(w.TrackName);
            c.Cell(9, row).SetText(w.Kyori);
            c.Cell(10, row).SetText(w.JusokuRitsu);
            c.Cell(11, row).SetText(Biko(w));
            // Columns 12, 14 and 15, with the race number in column 2, are what RowKey reads back.
            // They travel with the row when it is sorted, and column 15 keeps the time without the
            // colon.
            c.Cell(12, row).SetText(w.KeibajoCode);
            c.Cell(13, row).SetInt(w.ShussoTosu);
            c.Cell(14, row).SetText(DateToStr(w.KaisaiDate));
            c.Cell(15, row).SetText(w.HassoJikoku);
            for (int col = 0; col < ColCount; ++col) c.Cell(col, row).Align = grdBrowseMainGetAlignment(col, row);
            MarkRow(row, false);
        }
        if (HassoJun()) {
            // Stable sorts: by post time, then by date keeps the times in order within a day.
            c.SortRows(3, true);
            c.SortRows(0, true);
        }
        // Set only after a complete build; after an exception it stays false and the next page
        // change tries again.
        pageBuilt_ = true;
    } catch (const std::exception& e) {
        ReportError("メインページ表示", "", e.what());
    }
    // Comes after the sorts so that the mark lands on the race that ended up on top. An empty list
    // has only the header row and gets no mark.
    if (c.RowCount() > 1) MarkRow(1, true);
    // An exception may have come before BeginUpdate, so the update is closed only if one is open.
    if (c.Updating()) c.EndUpdate();
    view_.SetGridVisible(true);
    view_.EndProgress();
    Pump();
}

void TRaceBrowsePresenter::CalcJusokuRitsu() {
    try {
        // Marks the pass as done on completion, cancel and exception alike; otherwise the next
        // page build would start the whole calculation again after the user cancelled it.
        struct TDone {
            TRaceBrowsePresenter& P;
            ~TDone() {
                P.view_.EndProgress();
                P.jusokuDone_ = true;
            }
        } done{*this};
        const TLooping looping(looping_);
        TRaceDayFiles jusokuFiles;  // each fill-rate file read once for the whole list
        // One race object is reused for the whole list. It points to jusokuFiles and is declared
        // after it, so it is destroyed first and never outlives the files.
        const auto race = std::make_unique<TRace>(0);
        race->DayFiles = &jusokuFiles;
        view_.BeginProgress(kWait, true, true);
        view_.SetProgressMax(static_cast<int>(list_.size()));
        Pump();
        const int biko = BikoRan();
        for (TBrowseWork& w : list_) {
            view_.StepProgress();
            Pump();
            // Races not yet reached keep the fill rate and remarks they already had.
            if (view_.ProgressCanceled()) break;
            race->SetRace(w.KeibajoCode, w.RaceNo, w.KaisaiDate, 0);
            race->SetTosu(w.TorokuTosu, 0);
            if (biko == 1) race->GetMarkHorseShussoText(w.MarkHorse);
            else if (biko == 2) w.RaceComment = GetRaceComment(w.KeibajoCode, w.RaceNo, w.KaisaiDate);
            race->ReadJusokuRitsu();
            w.JusokuRitsu = race->JusokuRitsuText;
        }
    } catch (const std::exception& e) {
        ReportError("充足率算出・マーク馬参照", "", e.what());
    }
}

std::string TRaceBrowsePresenter::GetRaceComment(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate) {
    return ReadRaceComment(kaisaiDate, keibajoCode, raceNo);
}

// Keeps list_ as it is; only the values derived from it and the grid are made again.
void TRaceBrowsePresenter::RefreshPage() {
    jusokuDone_ = false;
    pageBuilt_ = false;
    PageChange();
}

TCellAlign TRaceBrowsePresenter::grdBrowseMainGetAlignment(int col, int row) {
    if (row == 0) return TCellAlign::Center;
    switch (col) {
        case 0: case 1: case 2: case 3: case 7: case 9: return TCellAlign::Center;
        case 10: return TCellAlign::Right;
        default: return TCellAlign::Left;
    }
}

bool TRaceBrowsePresenter::CanEditCell(int col, int row) const {
    return row >= 1 && col == BikoCol && BikoRan() == 2;
}

// Writes the marker cell together with the colours, because ClickCell finds the marked rows by the
// marker and not by their background. Header and out-of-range rows are ignored.
void TRaceBrowsePresenter::MarkRow(int row, bool marked) {
    TGridCells& c = view_.MainCells();
    if (row < 1 || row >= c.RowCount()) return;
    c.Cell(MarkerCol, row).SetInt(marked ? 1 : 0);
    for (int col = 0; col < ColCount; ++col) c.Cell(col, row).Background = marked ? MarkedColor : RowColor;
    c.Changed(0, row, ColCount - 1, row);
}

void TRaceBrowsePresenter::ClickCell(int, int row) {
    TGridCells& c = view_.MainCells();
    if (row < 1 || row >= c.RowCount()) return;
    for (int r = 1; r < c.RowCount(); ++r)
        if (c.Text(MarkerCol, r) == "1") MarkRow(r, false);
    MarkRow(row, true);
}

// Valid only for rows filled by ShowMainPage: the date is parsed from the text that DateToStr
// wrote to column 14.
TBrowseRaceKey TRaceBrowsePresenter::RowKey(int row) const {
    const TGridCells& c = view_.MainCells();
    TBrowseRaceKey k;
    k.KeibajoCode = c.Text(12, row);
    k.HassoJikoku = c.Text(15, row);
    k.RaceNo = static_cast<uint8_t>(c.Cell(2, row).Number());
    k.KaisaiDate = StrToDate(c.Text(14, row));
    return k;
}

// The post time is not part of the comparison, so a race is still found after its time changed.
// The pointer goes into list_ and is good only until the list is rebuilt.
TBrowseWork* TRaceBrowsePresenter::Find(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate) {
    for (TBrowseWork& w : list_)
        if (w.KaisaiDate == kaisaiDate && w.KeibajoCode == keibajoCode && w.RaceNo == raceNo) return &w;
    return nullptr;
}

void TRaceBrowsePresenter::CellsChanged(int col, int row) {
    if (col != BikoCol || row < 1 || row >= view_.MainCells().RowCount()) return;
    TGridCells& c = view_.MainCells();
    const TBrowseRaceKey k = RowKey(row);
    const std::string text = c.Text(BikoCol, row);
    // May be null when the race is not in list_; the comment is stored all the same.
    TBrowseWork* w = Find(k.KeibajoCode, k.RaceNo, k.KaisaiDate);
    try {
        StoreRaceComment(k.KaisaiDate, k.KeibajoCode, k.RaceNo, text);
        // Follows the store, so list_ takes over only text that was really saved, and a later page
        // build shows the same.
        if (w) w->RaceComment = text;
    } catch (const std::exception& e) {
        // Told, and the cell goes back to what is stored, so nobody takes the text for saved.
        ReportError("レースコメント保存",
                    "開催日 = " + DateToStr(k.KaisaiDate) + "\r\n競馬場 = " + k.KeibajoCode +
                        "\r\nレース番号 = " + std::to_string(k.RaceNo),
                    e.what());
        // Fallback for when reading the stored comment fails too: the last text known to the list,
        // or an empty cell.
        std::string stored = w ? w->RaceComment : std::string();
        try {
            stored = ReadRaceComment(k.KaisaiDate, k.KeibajoCode, k.RaceNo);
        } catch (const std::exception&) {
        }
        c.SetText(BikoCol, row, stored);
    }
}

void TRaceBrowsePresenter::DblClickCell(int col, int row) {
    if (row < 1 || col == BikoCol) return;
    CallFormDenma(CurrentPosition());
}

std::vector<TBrowseRaceKey> TRaceBrowsePresenter::GridRaceKeys() const {
    std::vector<TBrowseRaceKey> keys;
    const TGridCells& c = view_.MainCells();
    for (int r = 1; r < c.RowCount(); ++r) keys.push_back(RowKey(r));
    return keys;
}

void TRaceBrowsePresenter::CallFormDenma(int position) {
    // A RaceCard hook that is set decides alone: if it returns null, RaceCardProvider is not tried
    // and nothing opens.
    TRaceCardHandOver* card = hooks_.RaceCard ? hooks_.RaceCard() : RaceCardProvider ? RaceCardProvider() : nullptr;
    if (!card) return;
    // Keys are taken in grid order because position counts grid rows from 0; list_ order would
    // open another race once the rows are sorted.
    const std::vector<TBrowseRaceKey> keys = GridRaceKeys();
    card->SetRaceKeyCount(static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        const TBrowseRaceKey& k = keys[i];
        card->SetRaceKey(static_cast<int>(i), k.KeibajoCode, k.HassoJikoku, k.RaceNo, k.KaisaiDate);
    }
    card->SetupTimers();
    card->ShowRace(position);
    card->ShowCard();
}

void TRaceBrowsePresenter::CallFormSeiseki(int position) {
    TSeisekiHandOver* seiseki = hooks_.Seiseki ? hooks_.Seiseki() : nullptr;
    if (!seiseki) return;
    const std::vector<TBrowseRaceKey> keys = GridRaceKeys();
    seiseki->SetRaceKeyCount(static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        seiseki->SetRaceKey(static_cast<int>(i), keys[i].KeibajoCode, keys[i].RaceNo, keys[i].KaisaiDate);
    // Here the window is shown and its messages are handled before the race is chosen, while the
    // race card gets its race before it is shown.
    seiseki->Show();
    Pump();
    seiseki->ShowRaceIndex(position);
}

void TRaceBrowsePresenter::ReflectHassoJikokuChange(const THassoJikokuChange& change) {
    if (list_.empty()) return;
    char text[16];
    // Pads to four digits to match the stored hhmm form: hour 9, minute 5 gives 905 and then
    // "0905", which the page shows as "09:05".
    std::snprintf(text, sizeof text, "%.4d", change.Hour * 100 + change.Minute);
    TBrowseWork* w = Find(change.JyoCd, change.RaceNum, change.RaceDate);
    if (!w || w->HassoJikoku == text) return;
    w->HassoJikoku = text;
    // The whole page is rebuilt because a new time can move the row in the sorted grid.
    // jusokuDone_ stays set, so the fill rates are not calculated again.
    pageBuilt_ = false;
    ShowMainPage();
}

void TRaceBrowsePresenter::ReflectCourseChange(const TCourseChange& change) {
    if (list_.empty()) return;
    TBrowseWork* w = Find(change.JyoCd, change.RaceNum, change.RaceDate);
    const std::string kyori = std::to_string(change.Kyori);
    if (!w || (w->TrackCode == change.TrackCd && w->Kyori == kyori)) return;
    // Opened before the record is touched, so if opening fails the exception goes to the caller
    // with the race unchanged.
    TCodeTable track("トラックコード");
    w->TrackCode = static_cast<uint8_t>(change.TrackCd & 0xFF);
    w->TrackName = track.Text(w->TrackCode, "略名(6文字)");
    w->Kyori = kyori;
    pageBuilt_ = false;
    ShowMainPage();
}

void TRaceBrowsePresenter::GetOdds() {
    if (looping_ > 0) return;
    // Held across both parts, so the list cannot be replaced by ShowList between the requests.
    const TLooping looping(looping_);
    GetOddsPart(false);
    GetOddsPart(true);
}

void TRaceBrowsePresenter::GetOddsPart(bool nar) {
    Log("「全速報オッズ取得」ボタン");
    TBusyCursor busy;
    view_.SetWindowEnabled(false);
    view_.BeginProgress(kWait, false, false);
    Pump();
    // The hook has precedence over the settings; with neither present the part is skipped, but the
    // window is still restored below.
    const bool available = hooks_.LinkAvailable ? hooks_.LinkAvailable(nar)
                           : gConfig            ? (nar ? gConfig->NVLinkEnabled : gConfig->JVLinkEnabled)
                                                : false;
    if (available) {
        try {
            if (hooks_.PrepareLink) hooks_.PrepareLink(nar);
            TSokuhoOddsRequest& link = nar ? NVSokuhoOddsRequest() : JVSokuhoOddsRequest();
            TDateTime previous{};
            for (const TBrowseWork& w : list_) {
                // Each part takes only its own courses: "05" gives 5 and belongs to the first
                // part, "44" gives 44 and belongs to the NAR part.
                if ((CourseNumber(w.KeibajoCode) > 10) != nar) continue;
                // The links report their own failures; one failed race does not stop the rest.
                if (link.RequestSokuhoOdds) link.RequestSokuhoOdds(w.KeibajoCode, w.RaceNo, w.KaisaiDate);
                // Day information is requested once per run of equal dates, not per race: three
                // races on days A, A, B cause two requests. Races of one day that are not adjacent
                // in list_ cause repeated ones.
                if (w.KaisaiDate != previous) {
                    if (link.RequestSokuhoInfo) link.RequestSokuhoInfo(w.KaisaiDate);
                    previous = w.KaisaiDate;
                }
            }
            PageChange();
        } catch (const std::exception& e) {
            ReportError("全速報オッズ取得", "", e.what());
        }
    }
    view_.EndProgress();
    Pump();
    view_.SetWindowEnabled(true);
}
