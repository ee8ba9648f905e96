// The race card's past-performance cells: the filter items in both modes on
// one runner of five past races, the borders, the cell texts, and the demo
// race card showing the races of the Tokyo day before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>

#include "ScreensTestSupport.h"
#include "app/UnitChildWindowHooks.h"
#include "app/UnitGeneralCodes.h"
#include "platform/DatabaseTable.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "screens/ClassDenmaGrids.h"
#include "screens/ClassDenmaSeisekiCells.h"
#include "screens/FormDenma.h"

namespace {

// Colours keep red in the lowest byte, so 0x0000FF is red, and the blue written "#0000FF" in
// markup arrives as 0xFF0000.
constexpr int32_t kBlack = 0, kRed = 0x0000FF, kWhite = 0xFFFFFF;

// Drops what the grids report to the form; these tests read the grid cells instead.
struct TNullView : TDenmaGridsView {
    void SetStatusPanel(int, const std::string&) override {}
    void SetDisplayOddsButton(bool, const std::string&) override {}
    void SetSisuDataKubunLabel(const std::string&, int32_t) override {}
};

// One past race, cut down to the fields that the filters compare.
struct TPast {
    const char* Course;
    uint8_t Track;
    int32_t Kyori;
    uint8_t Baba;
    const char* Pace;
    uint8_t Style;
};

// Runner 1 of a Tokyo turf 1600 m race has five past races; runner 2 one
// dirt race; runner 3 none.
class SeisekiCells : public TRaceFixture {
protected:
    // The race gets its own conditions, its runners and the cell count before any past race is
    // written, and the grids are built last from the finished race.
    SeisekiCells() {
        Log->SetShowDialog(false);
        // As many columns as runner 1 has past races, so an unfiltered row is exactly full.
        Config->DenmaCellDspCount = 5;
        Config->DenmaTekiseiBataijuRaceCount = 0;
        race = NewRace();
        race->KeibajoCode = "05";
        race->KaisaiDate = EncodeDate(2024, 6, 2);
        race->TrackCode = 11;
        race->Kyori = 1600;
        SetRunners(*race, {1, 2, 3});
        // The assignments below index into Seiseki without growing it, so the slots have to exist
        // first.
        race->SetSeisekiCellCount();
        const TPast past[5] = {{"05", 11, 1600, 1, "S", 1},
                               {"08", 17, 2000, 3, "M", 2},
                               {"05", 23, 1600, 4, "H", 3},
                               {"08", 17, 1600, 2, "S", 4},
                               {"05", 11, 1800, 1, " ", 2}};
        // Past race 0 is the newest. Dates run back from 26 May and RaceNo is k + 1, so a race
        // found in a column can be traced to its place in the table.
        for (int k = 0; k < 5; ++k) {
            TSeisekiCell& c = race->Members[1].Seiseki[static_cast<size_t>(k)];
            c.KeibajoCode = past[k].Course;
            c.TrackCode = past[k].Track;
            c.Kyori = past[k].Kyori;
            c.BabaCode = past[k].Baba;
            c.BachuMark = past[k].Pace;
            c.Kyakushitsu = past[k].Style;
            c.KaisaiDate = EncodeDate(2024, 5, 26 - k);
            c.RaceNo = static_cast<uint8_t>(k + 1);
            c.DataKubun = "7";
            c.DateText = "05/2" + std::to_string(6 - k);
            c.Comment = "comment" + std::to_string(k);
            c.KankakuNext = 7;
            // 30 days is neither a long rest nor a short interval and draws no border, so a test
            // changes one cell and sees only that one.
            c.KankakuPrev = 30;
        }
        TSeisekiCell& dirt = race->Members[2].Seiseki[0];
        dirt.KeibajoCode = "05";
        dirt.TrackCode = 23;
        dirt.Kyori = 1400;
        // Long enough to draw the long-rest border in column P8, which the test without a match
        // relies on.
        dirt.KankakuNext = 100;
        grids = std::make_unique<TDenmaGrids>(*race, view);
        grids->SetupColumns();
        grids->SetMainHeaders(4, 0);
    }
    TDenmaSeisekiCells& Cells() { return grids->SeisekiCells(); }
    // The column of the newest past race; older ones follow to the right, one column each.
    int Past() const { return grids->Col(P9); }
    // Asks the drawing callback. The tests compare its answer with the border stored in the cell.
    int32_t Border(int col, int row) const { return grids->grdDenmaMainGetCellBorder(col, row); }

    std::unique_ptr<TRace> race;
    TNullView view;
    // Declared after the race and the view it was built on, so it is destroyed before them.
    std::unique_ptr<TDenmaGrids> grids;
};

// Mode 0 drops the races that do not match and closes the gaps; mode 1 keeps all five and marks
// the matches by background colour. Each item is run in both.
TEST_F(SeisekiCells, FilterItemsInBothModes) {
    Config->DenmaCellFilterColor = 0x00FFFF;
    // Indexed by filter item, each entry listing the matching past races. Item 2, turf near 1600
    // m, drops race 1 for its 2000 m and race 2 for its dirt track. Items 7 to 9 go by pace alone,
    // so H finds the dirt race 2, while race 4 with its blank pace matches none of them.
    const std::vector<std::vector<int>> matches = {
        {0, 1, 2, 3, 4}, {0, 1, 3, 4}, {0, 3, 4}, {0, 3}, {0, 4}, {0},    {1},            {0, 3},
        {1},             {2},          {0},       {1, 4}, {2},    {3}, {0, 1, 2, 3, 4}};
    // Indexed by running style, 1 to 4; slot 0 only pads.
    const int32_t styleColors[5] = {kWhite, Config->KyakushitsuBackColor1, Config->KyakushitsuBackColor2,
                                    Config->KyakushitsuBackColor3, Config->KyakushitsuBackColor4};
    const std::vector<int> all = {0, 1, 2, 3, 4};
    // The styles of the five races as the fixture set them. Style 2 occurs twice, which is why
    // item 11 matches races 1 and 4.
    const int styles[5] = {1, 2, 3, 4, 2};
    for (int item = 0; item < TDenmaSeisekiCells::FilterItemCount; ++item) {
        const std::vector<int>& want = matches[static_cast<size_t>(item)];
        for (int mode : {0, 1}) {
            SCOPED_TRACE("item " + std::to_string(item) + " mode " + std::to_string(mode));
            Config->DenmaCellFilterKubun = static_cast<uint8_t>(mode);
            Cells().SetFilterItem(item);
            grids->ShowSeisekiCells();
            const std::vector<int>& shown = mode == 0 ? want : all;
            EXPECT_EQ(Cells().ColumnList(1), shown);
            for (int j = 0; j < 5; ++j) {
                const int col = Past() + j;
                // Matches fill the columns from the left, so with two of them columns 2 to 4 must
                // be empty in the main and the comment grid alike.
                const bool filled = j < static_cast<int>(shown.size());
                EXPECT_EQ(grids->Main().Text(col, 1).empty(), !filled) << j;
                // The comment grid in the same order.
                EXPECT_EQ(grids->Comment().Text(3 + j, 1),
                          filled ? "comment" + std::to_string(shown[static_cast<size_t>(j)]) : "")
                    << j;
                if (!filled) continue;
                const int k = shown[static_cast<size_t>(j)];
                const bool match = std::find(want.begin(), want.end(), k) != want.end();
                int32_t expected = kWhite;
                // Items 1 to 9 share the one configured colour, while items from 10 on use the
                // colour of the race's own style. Item 0 filters nothing and leaves the cells
                // white.
                if (mode == 1 && item >= 1 && item <= 9) expected = match ? Config->DenmaCellFilterColor : kWhite;
                if (mode == 1 && item >= 10) expected = match ? styleColors[styles[k]] : kWhite;
                EXPECT_EQ(grids->grdDenmaMainGetCellColor(col, 1), expected) << j;
                // The stored background has to agree with the callback's answer.
                EXPECT_EQ(grids->Main().Cell(col, 1).Background, expected) << j;
                // The lookup by column must go through the filter. With item 7 in mode 0, the
                // second column holds race 3, so RaceNo is 4.
                EXPECT_EQ(grids->KakoRaceAt(col, 1)->RaceNo, k + 1);
            }
            // Runner 3 has no past races: its row stays blank, and the lookup answers with an
            // empty optional, not a default race.
            EXPECT_TRUE(grids->Main().Text(Past(), 3).empty());
            EXPECT_FALSE(grids->KakoRaceAt(Past(), 3).has_value());
        }
    }
}

// A filter that matches none of runner 2's races leaves its columns empty,
// and no border is drawn for it, not even the long rest before the race.
TEST_F(SeisekiCells, NoMatchLeavesTheRunnerEmptyWithoutBorders) {
    Config->DenmaCellFilterKubun = 0;
    grids->ShowSeisekiCells();
    // The border is there before filtering, so its absence below is the filter's doing.
    EXPECT_EQ(Border(grids->Col(P8), 2), kBlack);
    // Keeps turf races only, and runner 2's single race was on dirt.
    Cells().SetFilterItem(FilterTrack);
    grids->ShowSeisekiCells();
    EXPECT_TRUE(Cells().ColumnList(2).empty());
    for (int col = grids->Col(P8); col < grids->Main().ColCount(); ++col) {
        // P8 is checked for its border but is not a past-race column, so on its turn the text of
        // the first past column is read instead.
        EXPECT_EQ(grids->Main().Text(col == grids->Col(P8) ? Past() : col, 2), "");
        EXPECT_EQ(Border(col, 2), clDefault) << col;
        EXPECT_EQ(grids->Main().Cell(col, 2).RightBorder, clDefault) << col;
    }
}

// The border right of a past race tells the gap to the next older one: black from 86 days, red
// from 0 to 8, none between. The newest race never gets red, and the last column gets no border,
// because no older race is shown beside it.
TEST_F(SeisekiCells, BordersMarkLongRestsAndShortIntervals) {
    Config->DenmaCellShussoSpan2 = 86;
    const struct {
        int Cell;
        int32_t Prev;
        int32_t Border;
    } cases[] = {{0, 86, kBlack}, {0, 85, clDefault}, {0, 5, clDefault},  // the newest race: no red line
                 {1, 86, kBlack}, {1, 85, clDefault}, {1, 9, clDefault}, {1, 8, kRed}, {2, 0, kRed},
                 {2, -1, clDefault},                                   // no older race read
                 {3, 120, kBlack}, {4, 3, clDefault}, {4, 90, clDefault}};  // cell DspCount - 1: none
    for (const auto& c : cases) {
        // Only one cell departs from 30 at a time, and it is put back at the end of the pass, so
        // no case inherits a border from the one before.
        race->Members[1].Seiseki[static_cast<size_t>(c.Cell)].KankakuPrev = c.Prev;
        grids->ShowSeisekiCells();
        EXPECT_EQ(Border(Past() + c.Cell, 1), c.Border) << c.Cell << " " << c.Prev;
        EXPECT_EQ(grids->Main().Cell(Past() + c.Cell, 1).RightBorder, c.Border) << c.Cell << " " << c.Prev;
        race->Members[1].Seiseki[static_cast<size_t>(c.Cell)].KankakuPrev = 30;
    }
    // Column P8: the rest from the newest past race to the race shown.
    const struct {
        int32_t Next;
        int32_t Border;
    } p8[] = {{86, kBlack}, {85, clDefault}, {3, clDefault}};
    for (const auto& c : p8) {
        // This column reads KankakuNext of the newest race and knows only the long rest: 3 days
        // leaves it plain, where an older pair would be red.
        race->Members[1].Seiseki[0].KankakuNext = c.Next;
        grids->ShowSeisekiCells();
        EXPECT_EQ(Border(grids->Col(P8), 1), c.Border) << c.Next;
    }
    // The filter shifts the cells: the border follows the cell shown.
    Config->DenmaCellFilterKubun = 0;
    Cells().SetFilterItem(FilterPaceS);  // cells 0 and 3
    // Under this filter race 3 stands in the second column, so its four days must show there and
    // not in the fourth.
    race->Members[1].Seiseki[3].KankakuPrev = 4;
    grids->ShowSeisekiCells();
    EXPECT_EQ(Border(Past() + 1, 1), kRed);
    // The third column is empty under the filter and draws nothing.
    EXPECT_EQ(Border(Past() + 2, 1), clDefault);
    EXPECT_EQ(Border(3, 1), clDefault);  // left of column P8
}

// A cell with its text fields filled, so a part missing from the formatted lines shows up in the
// comparison. Tests change single fields of their own copy.
TSeisekiCell TextCell() {
    TSeisekiCell c;
    c.KeibajoCode = "05";
    c.JomeiRyakusho = "東";
    c.BabaCode = 1;
    c.DateText = "05/26";
    c.RaceRyakusho = "むらさ";
    c.Umaban = 3;
    c.TosuText = "16";
    c.ChakujunText = "01";
    c.KakuteiChakujun = 1;
    c.ClassText = "OPEN";
    c.TrackCode = 11;
    c.Kyori = 1600;
    c.BachuMark = "S";
    c.TimeSaText = " 0.2";
    c.NinkiText = "①";
    c.Agari3FText = "345";
    c.BlinkerText = "B";
    c.BachuText = "ABCDEF";
    c.KishuName = "佐藤一";
    c.Futanjuryo = 57;
    c.BataijuText = "480";
    c.CornerText = "①②③④";
    c.BachuValue = "1234";
    return c;
}

// Returns the first run containing the text, or null. The pointer leads into the cell, so it has
// to be looked up again after SetRichText rewrites that cell.
const TRichRun* RunOf(const TRichCell& cell, const std::string& text) {
    for (const TRichLine& l : cell.Lines)
        for (const TRichRun& r : l.Runs)
            if (r.Text.find(text) != std::string::npos) return &r;
    return nullptr;
}

TEST_F(SeisekiCells, DetailedAndCompactTexts) {
    Config->DenmaCellChakujunColor1 = 0x123456;
    // Equal to the cell's own value, so the comparison is tested at its limit: 1234 against 1234
    // is red, against 1235 it is not.
    race->BachuRaceValue = 1234;
    TSeisekiCell c = TextCell();
    TRichCell cell;
    SetRichText(cell, TDenmaSeisekiCells::DetailedText(*race, c));
    EXPECT_EQ(cell.Text(),
              "東良05/26むらさ03 16頭 ０１\n"
              "OPEN芝1600S 0.2①345 BABCDEF\n"
              "佐藤一57.0 480①②③④ １２３４");
    // Asserted, since the lines below dereference the result.
    ASSERT_NE(RunOf(cell, "０１"), nullptr);
    EXPECT_TRUE(RunOf(cell, "０１")->Bold);
    EXPECT_EQ(RunOf(cell, "０１")->Color, 0x123456);
    EXPECT_EQ(RunOf(cell, "０１")->Face, "ＭＳ Ｐゴシック");
    EXPECT_TRUE(RunOf(cell, "１２３４")->Bold);
    EXPECT_EQ(RunOf(cell, "１２３４")->Color, kRed);  // at the race's border
    race->BachuRaceValue = 1235;
    SetRichText(cell, TDenmaSeisekiCells::DetailedText(*race, c));
    EXPECT_NE(RunOf(cell, "１２３４")->Color, kRed);
    // The finishing position is coloured by place: 01 takes the configured colour, 04 stays black.
    c.ChakujunText = "04";
    SetRichText(cell, TDenmaSeisekiCells::DetailedText(*race, c));
    EXPECT_EQ(RunOf(cell, "０４")->Color, kBlack);

    c = TextCell();
    // The compact form has no room for the going's letter and shows it by the colour of the course
    // name.
    c.BabaCode = 2;
    SetRichText(cell, TDenmaSeisekiCells::CompactText(*race, c));
    EXPECT_EQ(cell.Text(), "東05/26 ０１\nOPEN芝1600\n佐藤一 １２３４");
    EXPECT_EQ(RunOf(cell, "東")->Color, 0xFF0000);         // 稍重 "#0000FF"
    EXPECT_EQ(RunOf(cell, "芝1600")->Color, 0xFF0000);     // pace S "#0000FF"
    Config->DenmaCellFormat = 2;
    // Format 2 makes CellText choose the compact form.
    EXPECT_EQ(TDenmaSeisekiCells::CellText(*race, c), TDenmaSeisekiCells::CompactText(*race, c));
}

// A Banei race: the moisture in place of the corners, the hexadecimal body
// weight as four decimal digits, the weight carried without decimals.
TEST_F(SeisekiCells, BaneiCellShowsMoistureAndDecimalWeight) {
    TSeisekiCell c = TextCell();
    c.JomeiRyakusho = "帯";
    c.Kyori = 200;
    c.TrackCode = 0;
    // Without a going code the letter after the course name becomes a full-width blank.
    c.BabaCode = 0;
    c.Suibun = 3.5;
    // Hexadecimal: 1 × 256 + 13 × 16 + 6 = 470, printed as 0470.
    c.BataijuText = "1D6";
    c.Futanjuryo = 700;
    c.CornerText.clear();
    TRichCell cell;
    SetRichText(cell, TDenmaSeisekiCells::DetailedText(*race, c));
    const std::string text = cell.Text();
    // Only the first and last lines are compared, as the changes for such a race that matter here
    // fall there.
    EXPECT_EQ(text.substr(0, text.find('\n')), "帯　05/26むらさ03 16頭 ０１");
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "佐藤一 700 0470  3.5% １２３４");
}

// The captions are built from the race's own surface, distance and course, so they differ from
// race to race while the order of the items stays fixed.
TEST_F(SeisekiCells, FilterItemsOfTheRace) {
    // Taken to both sides of the race's 1600 m, which gives 1400 to 1800.
    Config->DenmaCellFilterKyori = 200;
    const std::vector<std::string> items = TDenmaSeisekiCells::FilterItems(*race);
    ASSERT_EQ(items.size(), 15u);
    const std::vector<std::string> head(items.begin(), items.begin() + 8);
    EXPECT_EQ(head, (std::vector<std::string>{"全表示", "芝", "芝1400～1800", "芝1600", "東京芝", "東京芝1600",
                                              "芝 重・不良", "ペース（S）"}));
    EXPECT_EQ(items.back(), "脚質（ALL）");
}

// Opens the real form on the demo data instead of bare grids, so paging, the filter combo and the
// reload run through the card itself.
class SeisekiCellsDemo : public TScreensFixture {
protected:
    SeisekiCellsDemo() {
        Config->SelectSisuCode = "VMRJRA";
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
    }
    ~SeisekiCellsDemo() override { ChildWindowHooks() = TChildWindowHooks{}; }
    // A shown card on the demo day's 東京11R.
    static QPointer<TfrmDenma> OpenDemoCard() {
        // The card has no parent to delete it. The QPointer turns null once Qt destroys it, so no
        // test is left holding a dead pointer.
        QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
        card->resize(1200, 700);
        card->show();
        // The key list has to be in place before ShowRace picks position 0 from it.
        card->SetRaceKeyCount(1);
        card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
        card->ShowRace(0);
        return card;
    }
};

// The demo race card shows the runners' races of 2024-05-26, keeps them in
// the comment page, and its filter combo offers the race's own items.
TEST_F(SeisekiCellsDemo, RaceCardShowsTheDayBefore) {
    QPointer<TfrmDenma> card = OpenDemoCard();
    TDenmaGrids& grids = card->Grids();
    const TGridCells& main = card->grdDenmaMain->Cells();
    std::vector<int> rows;
    for (int r = 1; r <= card->Race().TorokuTosu; ++r) {
        const auto past = grids.KakoRaceAt(grids.Col(P9), r);
        // A runner without a past race is passed over; only the rows found here are checked later.
        if (!past) continue;
        rows.push_back(r);
        EXPECT_EQ(past->RaceDate.Value, EncodeDate(2024, 5, 26).Value);
        EXPECT_EQ(past->KeibajoCode, "05");
        EXPECT_NE(main.Text(grids.Col(P9), r).find("05/26"), std::string::npos);
    }
    // Without this, a card showing no past race at all would pass the loop untested.
    ASSERT_FALSE(rows.empty());
    EXPECT_FALSE(LogContains("-999"));
    EXPECT_EQ(card->cboDenmaCellFilter->count(), 15);
    EXPECT_EQ(card->cboDenmaCellFilter->currentIndex(), 0);

    card->pagDenma->setCurrentIndex(PageComment);
    // Lets the events raised by the page change run before the comment cells are read.
    QApplication::processEvents();
    const TGridCells& comment = card->grdDenmaComment->Cells();
    EXPECT_EQ(comment.Text(1, rows[0]), std::to_string(rows[0]));
    EXPECT_EQ(comment.Cell(1, rows[0]).Kind, TCellKind::Integer);

    // No race of 2024-05-26 was run on a heavy turf: the filter empties
    // those columns.
    card->pagDenma->setCurrentIndex(PageMain);
    // The heavy-going filter is built for the race's own surface, so the expectation below holds
    // only if this race is on turf.
    ASSERT_EQ(TrackKind(card->Race().TrackCode), 1);
    card->cboDenmaCellFilter->setCurrentIndex(FilterHeavy);
    card->cboDenmaCellFilterChange();
    for (int r : rows) EXPECT_FALSE(grids.KakoRaceAt(grids.Col(P9), r).has_value()) << r;
    // The next load writes the race's items and shows every race again.
    card->ReloadRace();
    EXPECT_EQ(card->cboDenmaCellFilter->currentIndex(), FilterAll);
    // Qt holds the item as Unicode; it is converted to compare with the byte string built here.
    EXPECT_EQ(QStringToCp932(card->cboDenmaCellFilter->itemText(FilterKyori)),
              "芝" + std::to_string(card->Race().Kyori));
    EXPECT_TRUE(grids.KakoRaceAt(grids.Col(P9), rows[0]).has_value());
    card->close();
    // A deferred delete waits until its event is delivered. Sending it here destroys the closed
    // card before the fixture goes away.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A comment the results window stored on a runner's race of 2024-05-26 is
// shown under that race on the next day's card's comment page.
TEST_F(SeisekiCellsDemo, StoredCommentOfThePastRaceOnTheCommentPage) {
    QPointer<TfrmDenma> card = OpenDemoCard();
    TRace& race = card->Race();
    int row = 0;
    // Runners count from 1, so 0 means none found yet, and the search ends at the first runner who
    // raced on that day.
    for (int r = 1; r <= race.TorokuTosu && row == 0; ++r)
        if (!race.Members[r].Seiseki.empty() && race.Members[r].Seiseki[0].KaisaiDate == EncodeDate(2024, 5, 26)) row = r;
    ASSERT_NE(row, 0);
    const TSeisekiCell past = race.Members[row].Seiseki[0];
    {
        // The braces end the table's life before the card reloads, so the reload finds a finished
        // record and not one still being edited.
        TTable t(Dm->conCustom, "馬コメント", "PrimaryKey");
        t.Open();
        t.Append();
        // Day, course, race number and horse number all come from the past race, not from today's.
        // Today's numbers would attach the comment to another race.
        t.SetDateTime("開催年月日", past.KaisaiDate);
        t.SetString("競馬場コード", past.KeibajoCode);
        t.SetInteger("レース番号", past.RaceNo);
        t.SetInteger("馬番", past.Umaban);
        t.SetString("コメント", "直線で不利");
        t.Post();
    }
    card->ReloadRace();
    card->pagDenma->setCurrentIndex(PageComment);
    QApplication::processEvents();
    // Column 3 of the comment grid is the newest past race, the same one that Seiseki[0] gave
    // above.
    EXPECT_EQ(card->grdDenmaComment->Cells().Text(3, row), "直線で不利");
    EXPECT_TRUE(card->grdDenmaComment->Cells().Cell(3, row).WordWrap);
    // A refill of the past cells (filter change, live data) keeps the comment cells wrapping.
    card->cboDenmaCellFilterChange();
    EXPECT_EQ(card->grdDenmaComment->Cells().Text(3, row), "直線で不利");
    EXPECT_TRUE(card->grdDenmaComment->Cells().Cell(3, row).WordWrap);
    card->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
