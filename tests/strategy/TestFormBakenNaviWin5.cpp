// The WIN5 navigation window offscreen on the demo WIN5 day.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "../screens/ScreensTestSupport.h"
#include "FitTestSupport.h"
#include "app/RightEditQt.h"
#include "app/UnitGeneral.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "race/ClassRaceWin5.h"
#include "strategy/FormBakenNaviWin5.h"
#include "strategy/FrameChushutsuJoken.h"

namespace {

// Drives the WIN5 window through its own handlers and widgets and reads the results back from the
// grids, the text boxes, Config, the log and the message boxes recorded in Ui. Tests call Open
// first, and where bets are needed they tick runners in the five leg grids, extract the
// combinations and then allocate stakes. The grids and the rows held by Navi() describe the same
// bets, so many checks compare one with the other. Config values that the window should show are
// set before Open, because it takes them over while opening. The payout panel is also checked
// without a window, on hand-built records.
class FormBakenNaviWin5 : public TScreensFixture {
protected:
    // The clock stands on the race day itself. A later test moves it one day on to make the index
    // request refuse.
    FormBakenNaviWin5() { FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0); }
    // Returns a plain pointer that the tests must not delete. A failed read is reported with
    // EXPECT and the function goes on, because the ASSERT macros of GoogleTest cannot be used in a
    // function that returns a value.
    TfrmBakenNaviWin5* Open() {
        const TDateTime day = EncodeDate(2024, 6, 2);
        std::string record;
        EXPECT_EQ(TRaceWin5::ReadWin5Record(record, day), 0);
        auto* form = new TfrmBakenNaviWin5;
        form->ShowKaisaibi(record, day);
        // addSubWindow wraps the form in a sub-window owned by Area, so the form goes away
        // together with the fixture.
        Area.addSubWindow(form)->show();
        return form;
    }
    // Yields CP932 bytes, in which a kanji takes two; expected lengths and substrings below count
    // bytes, not characters.
    static std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }
    // A QLineEdit pointer picks the overload above as the closer match, so this one serves the
    // form itself and gives its title.
    static std::string Text(const QWidget* w) { return QStringToCp932(w->windowTitle()); }
    QMdiArea Area;
};

TEST_F(FormBakenNaviWin5, OpensTheDayWithItsLegsAndExtracts) {
    TfrmBakenNaviWin5* form = Open();
    EXPECT_EQ(form->objectName(), "frmBakenNaviWin5");
    EXPECT_EQ(Text(form), "voreゲーションWIN5  開催日: 2024年6月2日");
    EXPECT_EQ(form->pagBakenNaviWin5->currentIndex(), 0);
    EXPECT_TRUE(form->Navi().GridsBuilt);
    EXPECT_TRUE(Logged("[voreゲーションWIN5] 起動"));
    // The frame's odds row speaks of estimated odds; no evaluation row here.
    EXPECT_EQ(QStringToCp932(form->fraNaviJoken->lblOdds->text()), "予測オッズ：");
    EXPECT_EQ(form->fraNaviJoken->edtOdds1->maxLength(), 7);
    EXPECT_TRUE(form->fraNaviJoken->edtHyoukachi1->isHidden());

    // Every leg's check grid: one column per runner, targets ticked.
    for (int m = 0; m < 5; ++m) {
        // Cells are addressed column first, then row. Column 0 holds the headings, so column h
        // belongs to horse h and the count is the runners plus one.
        const TGridCells& c = form->grdCheckRace[static_cast<size_t>(m)]->Cells();
        const int runners = form->Navi().Race().GetTosu(m);
        // ASSERT stops here on an empty leg, since the checks below read column 1.
        ASSERT_GT(runners, 0) << m;
        EXPECT_EQ(c.ColCount(), runners + 1);
        EXPECT_EQ(c.Text(0, 5), "対象馬");
        EXPECT_EQ(c.Text(1, 0), "1");
        EXPECT_EQ(c.Cell(1, 5).Checked, form->Navi().Target(m, 1));
        EXPECT_FALSE(Text(form->txtRaceNo[static_cast<size_t>(m)]).empty());
    }

    // Narrow every leg to its first two runners through the check grids.
    for (int m = 0; m < 5; ++m) {
        form->grdCheckRaceClickCell(m, 0, 5);  // all starters ticked: all off
        // With the row cleared by the click on its heading, two ticks in each of five legs leave 2
        // x 2 x 2 x 2 x 2 = 32 combinations.
        form->grdCheckRaceCheckBoxClick(m, 1, true);
        form->grdCheckRaceCheckBoxClick(m, 2, true);
    }
    form->edtNaviKaimeTensu->setText("");
    form->btnKaimeChushutsuClick();
    // This is a reference to the grid's live contents, so the checks after the stakes, the №
    // selection and the import see the current cells without fetching it again.
    const TGridCells& n = form->grdNavi->Cells();
    const int rows = static_cast<int>(form->Navi().Navi.Rows.size());
    ASSERT_EQ(rows, 32);
    // Row 0 is the heading, so combination k stands in grid row k while its data is Rows[k - 1].
    EXPECT_EQ(n.RowCount(), rows + 1);
    EXPECT_EQ(n.Text(W5Kaime, 0), "買い目");
    EXPECT_EQ(n.Text(W5Odds, 0), "予測ｵｯｽﾞ");
    // The five horse columns have no width but still carry text, as the check of W5Uma1 below
    // shows; they hold the plain numbers behind the combined text.
    for (int col = W5Uma1; col <= W5Uma5; ++col) EXPECT_EQ(n.ColWidth(col), 0);
    EXPECT_EQ(n.Text(W5No, 1), "1");
    EXPECT_TRUE(n.Cell(W5Select, 1).Checked);
    // Refers into the row vector, so it must not be used once the import further down has emptied
    // the combinations.
    const TNaviLegsRow& first = form->Navi().Navi.Rows[0];
    EXPECT_EQ(n.Text(W5Kaime, 1), TBakenNaviWin5::KaimeText(first.Horse));
    EXPECT_EQ(n.Text(W5Uma1, 1), std::to_string(first.Horse[0]));
    EXPECT_EQ(n.Text(W5Kingaku, 1), "");
    EXPECT_EQ(Text(form->txtTotalKaimeCount), "32");
    EXPECT_TRUE(Logged("[voreゲーションWIN5] 「買い目抽出」ボタン"));

    // Stakes: typed and allocated.
    std::string value = "150";
    // 150 is not a multiple of 100 yen and is refused; 200 is one and is taken into the row and
    // the total.
    EXPECT_FALSE(form->grdNaviCellValidate(W5Kingaku, 1, value));
    value = "200";
    EXPECT_TRUE(form->grdNaviCellValidate(W5Kingaku, 1, value));
    EXPECT_EQ(Text(form->txtTotalKonyuKingaku), "200");
    // The payout cell has to follow the stake at once, worked out from the row's own odds and the
    // 200 just entered.
    EXPECT_EQ(n.Text(W5Haraimodoshi, 1), std::to_string(PayoutFromOdds(first.Odds, int64_t{200})));
    form->radHaibunKinto->setChecked(true);
    form->edtHaibunTanka->setText("100");
    // Even allocation gives 100 yen to each of the 32 ticked rows, 3200 in total, and replaces the
    // 200 typed into row 1.
    form->btnHaibunClick();
    EXPECT_EQ(Text(form->txtTotalKonyuKingaku), "3200");
    EXPECT_EQ(n.Text(W5Kingaku, 32), "100");

    // № selection unticks the rest; unticking a row recomputes the totals.
    form->chkNumberRange->setChecked(true);
    // setChecked emits no clicked signal, so the handler is called directly.
    form->chkNumberRangeClick();
    form->edtNumber1->setText("3");
    form->edtNumber2->setText("5");
    // The range includes both ends: 3 to 5 leaves rows 3, 4 and 5 ticked.
    form->btnNoSelectClick();
    EXPECT_EQ(Text(form->txtTotalKaimeCount), "3");
    EXPECT_FALSE(n.Cell(W5Select, 1).Checked);
    // Rows 4 and 5 remain with 100 yen each, which gives the count of 2 and the total of 200.
    form->grdNaviCheckBoxClick(3, false);
    EXPECT_EQ(Text(form->txtTotalKaimeCount), "2");
    EXPECT_EQ(Text(form->txtTotalKonyuKingaku), "200");

    // An import empties the combinations and rebuilds the legs.
    ASSERT_TRUE(QMetaObject::invokeMethod(form, "ReflectDataImport"));
    // Just the heading row is left, and the count goes blank instead of showing 0.
    EXPECT_EQ(n.RowCount(), 1);
    EXPECT_EQ(Text(form->txtTotalKaimeCount), "");
    EXPECT_TRUE(form->Navi().GridsBuilt);
    // Starts at -1 so that a call which delivers no return value cannot pass for the expected 0.
    int rc = -1;
    ASSERT_TRUE(QMetaObject::invokeMethod(form, "ReflectConfigChange", Q_RETURN_ARG(int, rc)));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(form->Navi().RacesLoaded, 0);
}

// The totals under the grid show their figures whole and side by side: a
// hit-rate sum near 100 % (it was shown as "8.717611%"), a stake total of
// eleven digits; the box of the count holds the most combinations of a day
// (18 runners in each of five legs) and that of the sum 100 %.
TEST_F(FormBakenNaviWin5, TheTotalsShowTheirFiguresWhole) {
    TfrmBakenNaviWin5* form = Open();
    for (int m = 0; m < 5; ++m) {
        form->grdCheckRaceClickCell(m, 0, 5);
        form->grdCheckRaceCheckBoxClick(m, 1, true);
        form->grdCheckRaceCheckBoxClick(m, 2, true);
    }
    form->btnKaimeChushutsuClick();
    // The reference is not const on purpose: the figures are written straight into the window's
    // rows, past the validation of typed stakes.
    std::vector<TNaviLegsRow>& rows = form->Navi().Navi.Rows;
    ASSERT_EQ(rows.size(), 32u);
    for (TNaviLegsRow& r : rows) {
        r.TekichuRitsu = 0;
        r.HasStake = true;
        // One stake still fits 32 bits, but 32 of them make 64,000,000,000, so the sum has to be
        // kept in 64 bits.
        r.Kingaku = 2000000000;
    }
    // The other rates are 0, so the sum equals this one value and must appear with its six
    // decimals.
    rows[0].TekichuRitsu = 98.717611;
    // Row 1 is ticked already; the call is made for its recalculation of the totals from the
    // changed rows.
    form->grdNaviCheckBoxClick(1, true);
    EXPECT_EQ(Text(form->txtTotalTekichuRitsu), "98.717611%");
    EXPECT_EQ(Text(form->txtTotalKonyuKingaku), "64000000000");
    // The label lblEn takes part in the overlap check but not in the check for whole text, which
    // runs over the edit boxes.
    QWidget* const parts[] = {form->txtTotalKaimeCount, form->txtTotalTekichuRitsu, form->txtTotalKitaichi,
                              form->txtTotalKonyuKingaku, form->lblEn};
    for (QLineEdit* box : {form->txtTotalKaimeCount, form->txtTotalTekichuRitsu, form->txtTotalKitaichi,
                           form->txtTotalKonyuKingaku})
        EXPECT_TRUE(ShowsWhole(box)) << box->objectName().toStdString();
    // An empty string means that no two of the widgets overlap.
    EXPECT_EQ(Overlapping(std::vector<QWidget*>(std::begin(parts), std::end(parts))), "");
    // 18 to the fifth power is 1,889,568. The text is set directly, since building that many rows
    // is not needed to measure the box.
    form->txtTotalKaimeCount->setText("1889568");
    form->txtTotalTekichuRitsu->setText("100.000000%");
    EXPECT_TRUE(ShowsWhole(form->txtTotalKaimeCount));
    EXPECT_TRUE(ShowsWhole(form->txtTotalTekichuRitsu));
}

TEST_F(FormBakenNaviWin5, SettingsComeBackAndCloseKeepsThem) {
    Config->NaviWin5Number1 = "2";
    Config->NaviWin5JokenOdds = "3.5";
    // With this switch on, the default type and unit amount win over the last used ones: the
    // window opens with 300, not with the 700 set below.
    Config->NaviWin5DefaultHaibunTekiyo = true;
    Config->NaviWin5DefaultHaibunType = 1;
    Config->NaviWin5DefaultHaibunTanka = 300;
    Config->NaviWin5HaibunTanka = 700;
    TfrmBakenNaviWin5* form = Open();
    EXPECT_EQ(Text(form->edtNumber1), "2");
    EXPECT_EQ(Text(form->fraNaviJoken->edtOdds1), "3.5");
    EXPECT_TRUE(form->radHaibunTekichuRitsu->isChecked());
    EXPECT_EQ(Text(form->edtHaibunTanka), "300");
    EXPECT_EQ(Text(form->edtNaviKaimeTensu), "100000");
    EXPECT_EQ(Text(form->edtTekichuRitsuChoseiKeisu), "1");
    // Each leg has its own formula box, and they open on the common default.
    for (QComboBox* c : form->cboTanshoRitsuKeisan) EXPECT_EQ(c->currentIndex(), Config->TanshoRitsuKeisanDefault);

    form->edtNumber1->setText("4");
    form->fraNaviJoken->edtOdds1->setText("4.0");
    form->edtKitaichiTo->setText("150");
    form->edtTekichuRitsuGensanKeisu->setText("0.75");
    // Closing writes the fields back to Config. From here on the checks read Config and the log,
    // not the form.
    form->btnCloseClick();
    EXPECT_EQ(Config->NaviWin5Number1, "4");
    // The odds limit is kept as the text typed, so "4.0" does not become "4".
    EXPECT_EQ(Config->NaviWin5JokenOdds, "4.0");
    EXPECT_EQ(Config->NaviWin5TaishoBaKitaichiTo, "150");
    // The amount shown is what gets stored, so 300 replaces the earlier 700.
    EXPECT_EQ(Config->NaviWin5HaibunTanka, 300);
    EXPECT_EQ(Config->NaviWin5HaibunType, 1);
    // Raw holds the value in ten-thousandths: 0.75 x 10000 = 7500.
    EXPECT_EQ(Config->NaviWin5TekichuRitsuGensanKeisu.Raw, 7500);
    EXPECT_TRUE(Logged("[voreゲーションWIN5] 「閉じる」ボタン"));
    EXPECT_TRUE(Logged("[voreゲーションWIN5] 終了"));
}

TEST_F(FormBakenNaviWin5, NarrowingRefusesAnEmptyRangeAndKeepsScratchedRunnersOut) {
    TfrmBakenNaviWin5* form = Open();
    // Equal bounds count as an invalid range and bring up the message.
    form->edtKitaichiFrom->setText("120");
    form->edtKitaichiTo->setText("120");
    form->btnNarrowTaishoBaClick();
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_EQ(Ui.Boxes.back().Text, "単勝期待値の値が不正です");
    form->edtKitaichiFrom->setText("");
    form->edtKitaichiTo->setText("");
    Ui.Boxes.clear();
    // Two empty bounds mean no limit, so the same button now runs without a message.
    form->btnNarrowTaishoBaClick();
    EXPECT_TRUE(Ui.Boxes.empty());
    for (int m = 0; m < 5; ++m) {
        const TRaceWin5& race = form->Navi().Race();
        const TGridCells& c = form->grdCheckRace[static_cast<size_t>(m)]->Cells();
        for (int h = 1; h <= race.GetTosu(m); ++h) {
            EXPECT_EQ(c.Cell(h, 5).Checked, form->Navi().Target(m, h));
            // A non-zero value marks a scratched runner. Even with no limits set it must stay out
            // of the targets, and its box in row 5 must refuse editing.
            if (race.GetIjoKubun(m, h) != 0) {
                EXPECT_FALSE(form->Navi().Target(m, h));
                EXPECT_FALSE(form->grdCheckRace[static_cast<size_t>(m)]->OnCanEditCell(h, 5));
            }
        }
    }
}

}  // namespace

namespace {

// A WIN5 day record of data kind kind with legs at the given courses
// (race numbers 9-13) and the items' payouts (yen; each item's horses
// 1-1-1-1-n).
std::string Win5Record(char kind, const std::array<const char*, 5>& courses, const std::vector<int64_t>& payouts) {
    // Filled with blanks, so whatever is not written below reads as empty; the first blank item is
    // what ends the payout list.
    std::string r(7215, ' ');
    r[2] = kind;
    // Replaces exactly as many bytes as it writes, which keeps the record length and the later
    // offsets unchanged.
    auto put = [&r](size_t at, const std::string& text) { r.replace(at, text.size(), text); };
    put(11, "20240602");
    // The carry-over brought in and the one passed on are 15 digits each, filling 136-150 and
    // 151-165 up to the first item at 166.
    put(136, "000000123456789");
    put(151, "000000000005000");
    for (size_t m = 0; m < 5; ++m) {
        put(21 + 8 * m, courses[m]);
        // Legs are 8 bytes apart. Race 9 writes a single digit and leaves a blank behind it, while
        // 10 to 13 fill both bytes.
        put(27 + 8 * m, std::to_string(9 + m));
    }
    for (size_t i = 0; i < payouts.size(); ++i) {
        char item[32];
        // Ten digits of horses and nine of payout make 19 of the 29 bytes of an item. The fifth
        // horse runs from 1 to 18 and then starts over.
        std::snprintf(item, sizeof item, "01010101%02d%09lld", static_cast<int>(i % 18 + 1),
                      static_cast<long long>(payouts[i]));
        // 243 items end at 166 + 29 x 243 = 7213, just inside the 7215 bytes.
        put(166 + 29 * i, item);
    }
    return r;
}

}  // namespace

TEST_F(FormBakenNaviWin5, PayoutPanelByDataKind) {
    // Data kind "2": only the carry-over brought in.
    TWin5HaitoPanel p = TBakenNaviWin5::HaitoPanel(Win5Record('2', {"05", "05", "08", "09", "06"}, {1000}));
    EXPECT_EQ(p.LastCarryOverTitle, "前回からのｷｬﾘｰｵｰﾊﾞｰ");
    EXPECT_EQ(p.LastCarryOver, "123,456,789円");
    EXPECT_FALSE(p.Kakutei);
    EXPECT_TRUE(p.Items.empty());
    EXPECT_EQ(p.NextCarryOver, "");
    for (int32_t c : p.LegColors) EXPECT_EQ(c, clDefault);

    // Kind "7": legs at one course share a colour, a fourth course has none;
    // a payout of 0 shows "-"; an empty item ends the list.
    p = TBakenNaviWin5::HaitoPanel(Win5Record('7', {"05", "08", "05", "09", "06"}, {1234560, 0}));
    EXPECT_TRUE(p.Kakutei);
    // Colours are given out in order of first appearance: 05, 08 and 09 get one each, the third
    // leg reuses that of 05, and 06 as the fourth course gets the default. The values are in
    // blue-green-red order, so 0xFF0000 is blue.
    EXPECT_EQ(p.LegColors, (std::array<int32_t, 5>{0xFF0000, 0x008000, 0xFF0000, 0xFF00FF, clDefault}));
    EXPECT_EQ(p.Legs[0], "東京9R");
    EXPECT_EQ(p.Legs[4], "中山13R");
    ASSERT_EQ(p.Items.size(), 2u);
    EXPECT_EQ(p.Items[0].Kaime, " 1 -  1 -  1 -  1 -  1");
    // The number is right-aligned in 18 bytes, and the two-byte yen character brings the text to
    // 20; the "-" below is padded to the same width.
    EXPECT_EQ(p.Items[0].Haito, "         1,234,560円");
    EXPECT_EQ(p.Items[1].Haito, std::string(19, ' ') + "-");
    EXPECT_EQ(p.NextCarryOverTitle, "次回へのｷｬﾘｰｵｰﾊﾞｰ");
    EXPECT_EQ(p.NextCarryOver, "5,000円");
    EXPECT_EQ(TBakenNaviWin5::HaitoPanel(Win5Record('3', {"05", "05", "05", "05", "05"}, {})).Items.size(), 0u);

    // 243 items: 486 grid rows, combination rows red with yellow text.
    TfrmBakenNaviWin5* form = Open();
    // The record is swapped inside the open window, so ShowHaito has to be called to redraw the
    // panel from it.
    form->Navi().Record = Win5Record('7', {"05", "08", "05", "09", "06"}, std::vector<int64_t>(243, 5000));
    form->ShowHaito();
    const TGridCells& c = form->grdHaito->Cells();
    // Each item takes a combination row and a payout row, 2 x 243 = 486, so the last item sits in
    // rows 484 and 485.
    ASSERT_EQ(c.RowCount(), 486);
    EXPECT_EQ(c.Cell(1, 484).Background, 0x0000FF);
    EXPECT_EQ(c.Cell(1, 484).FontColor, 0x00FFFF);
    EXPECT_EQ(c.Text(0, 485), "払戻金");
    EXPECT_EQ(c.Text(1, 485), "             5,000円");
    EXPECT_EQ(c.Cell(1, 485).Align, TCellAlign::Right);
    EXPECT_EQ(QStringToCp932(form->lblJoNameRaceNo[1]->text()), "京都10R");
    EXPECT_TRUE(form->shpPayRace[3]->styleSheet().contains("#ff00ff"));
    // The fifth leg has the default colour, which is shown by setting no style at all.
    EXPECT_TRUE(form->shpPayRace[4]->styleSheet().isEmpty());
}

TEST_F(FormBakenNaviWin5, TheDemoDayShowsItsPayout) {
    TfrmBakenNaviWin5* form = Open();
    const TGridCells& c = form->grdHaito->Cells();
    // Two rows mean one winning combination: the horses first, the payout under them.
    ASSERT_EQ(c.RowCount(), 2);
    EXPECT_EQ(c.Text(1, 0), " 7 - 10 - 11 -  9 -  2");
    const std::string haito = c.Text(1, 1);
    // 18 bytes of right-aligned number plus two for the yen character.
    EXPECT_EQ(haito.size(), 20u);
    EXPECT_EQ(haito.substr(haito.size() - 2), "円");
    EXPECT_EQ(QStringToCp932(form->lblNextCarryOverTitle->text()), "次回へのｷｬﾘｰｵｰﾊﾞｰ");
}

TEST_F(FormBakenNaviWin5, AccountPanelAndRefreshButtons) {
    Config->IpatLatestKaishiKingaku = 123456;
    Config->IpatLatestKonyuKanouKensu = 120;
    Config->IpatLatestUpdateTime = "";
    TfrmBakenNaviWin5* form = Open();
    EXPECT_EQ(QStringToCp932(form->grpPatInfo->title()), "PAT情報");
    EXPECT_EQ(Text(form->txtPatKaishiKingaku), "123,456");
    EXPECT_EQ(Text(form->txtPatKonyuKanouKensu), "120");
    Config->IpatLatestUpdateTime = "2024/06/02 09:00:00";
    // The title is rebuilt here, not when Config changes; without an update time it stays plain.
    form->ShowPatInfo();
    EXPECT_EQ(QStringToCp932(form->grpPatInfo->title()), "PAT情報 (2024/06/02 09:00:00)");

    // Without the JV-Link control the live buttons are off; without a JV-Link
    // window the live request warns and changes nothing.
    EXPECT_FALSE(form->btnSokuhoGet->isEnabled());
    EXPECT_FALSE(form->btnWin5OddsShutoku->isEnabled());
    ASSERT_TRUE(form->Navi().GridsBuilt);
    Ui.Boxes.clear();
    // Called as a method because the button is disabled, and a click on a disabled button does
    // nothing.
    form->btnSokuhoGetClick();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "JV-Linkがインストールされていません");
    EXPECT_TRUE(form->Navi().GridsBuilt);
    EXPECT_TRUE(form->isEnabled());

    // "指数取得" on another day stops after its message.
    form->edtNaviKaimeTensu->setText("");
    form->btnKaimeChushutsuClick();
    const size_t rows = form->Navi().Navi.Rows.size();
    // Without rows, the later check that their number is unchanged would prove nothing.
    ASSERT_GT(rows, 0u);
    // One day after the races the request must stop before it touches the combinations or the leg
    // grids.
    FixedClock.Current = EncodeDateTime(2024, 6, 3, 9, 0, 0);
    Ui.Boxes.clear();
    form->btnGetSisuClick();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("レース当日以外は"), std::string::npos);
    EXPECT_EQ(form->Navi().Navi.Rows.size(), rows);
    EXPECT_TRUE(form->Navi().GridsBuilt);
    EXPECT_TRUE(form->btnGetSisu->isEnabled());

    // The count button shows while the merge option is ticked.
    form->chkNagashiMatome->setChecked(false);
    form->chkNagashiMatomeClick();
    // isHidden looks at the widget's own flag, so the answer does not depend on which tab is in
    // front.
    EXPECT_TRUE(form->btnNagashiTensu->isHidden());
    // click() both ticks the box and emits clicked, so this also checks that the handler is
    // connected.
    form->chkNagashiMatome->click();
    EXPECT_FALSE(form->btnNagashiTensu->isHidden());
}

// The vote button hands the ticked rows to the voting hooks with the merge
// option and the retry count, asks before more than 50 lines, and gives the
// controls back.
TEST_F(FormBakenNaviWin5, TheVoteButtonHandsTheTickedRowsOver) {
    std::vector<TNaviWin5VoteRequest> sent;
    bool disabledWhileSending = false;
    TfrmBakenNaviWin5* form = Open();
    // The hooks are global and capture locals of this test by reference. The destructor clears
    // them on an early ASSERT return too, and before the captured variables go out of scope, since
    // it is declared after them.
    struct TUnhook {
        ~TUnhook() { NaviTohyoHooks() = {}; }
    } unhook;
    TNaviTohyoHooks& hooks = NaviTohyoHooks();
    hooks.EnsureAccount = [] { return true; };
    // One line per bet, so the 32 combinations stay below the limit of 50 and no question is
    // expected.
    hooks.Win5LineCount = [](const TNaviWin5VoteRequest& r) { return static_cast<int32_t>(r.Bets.size()); };
    hooks.Win5Vote = [&](const TNaviWin5VoteRequest& r) {
        // The state has to be sampled inside the hook, since the controls are enabled again by the
        // time btnTohyoClick returns.
        disabledWhileSending = !form->btnTohyo->isEnabled() && !form->grdNavi->isEnabled();
        sent.push_back(r);
        return 0;
    };
    int questions = 0;
    form->AskAutomatic = [&] {
        ++questions;
        return TMsgResult::Yes;
    };
    for (int m = 0; m < 5; ++m) {
        form->grdCheckRaceClickCell(m, 0, 5);
        form->grdCheckRaceCheckBoxClick(m, 1, true);
        form->grdCheckRaceCheckBoxClick(m, 2, true);
    }
    form->edtNaviKaimeTensu->setText("");
    form->btnKaimeChushutsuClick();
    form->radHaibunKinto->setChecked(true);
    form->edtHaibunTanka->setText("200");
    form->btnHaibunClick();
    form->chkNagashiMatome->setChecked(false);
    form->edtTohyoRetryCount->setText("3");
    // Starts from another tab to show that voting brings the first tab with the bets to the front.
    form->pagBakenNaviWin5->setCurrentIndex(2);
    form->btnTohyoClick();
    EXPECT_EQ(form->pagBakenNaviWin5->currentIndex(), 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(disabledWhileSending);
    EXPECT_EQ(questions, 0);  // 32 lines
    EXPECT_FALSE(sent[0].Matome);
    EXPECT_EQ(sent[0].RetryCount, 3);
    EXPECT_EQ(sent[0].RaceDate, EncodeDate(2024, 6, 2));
    ASSERT_EQ(sent[0].Bets.size(), 32u);
    const TNaviLegsRow& first = form->Navi().Navi.Rows[0];
    // The bets follow the grid order and keep the horses in leg order.
    for (size_t m = 0; m < 5; ++m) EXPECT_EQ(sent[0].Bets[0].Uma[m], first.Horse[m]);
    EXPECT_EQ(sent[0].Bets[0].Kingaku, 200);
    EXPECT_TRUE(form->btnTohyo->isEnabled());
    EXPECT_TRUE(form->grdNavi->isEnabled());
    EXPECT_TRUE(form->btnClose->isEnabled());
    EXPECT_TRUE(Logged("[voreゲーションWIN5] 「投票」ボタン"));

    // Untick one row's stake: the vote stops at it with its cell selected.
    std::string empty;
    // An empty stake is valid while editing, but the row stays ticked, so the vote has to refuse
    // it; sent keeps its one request from before.
    ASSERT_TRUE(form->grdNaviCellValidate(W5Kingaku, 2, empty));
    form->btnTohyoClick();
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(form->grdNavi->currentIndex().row(), 2);
    EXPECT_EQ(form->grdNavi->currentIndex().column(), W5Kingaku);
}
