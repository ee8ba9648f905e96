// The triple-umatan navigation window offscreen on the NAR demo day.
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
#include "app/RightEditQt.h"
#include "app/UnitGeneral.h"
#include "import/LinkRequestHooks.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "race/ClassRaceTripleUmatan.h"
#include "strategy/ClassBakenNavi.h"
#include "strategy/FormBakenNaviTripleUmatan.h"
#include "strategy/FrameChushutsuJoken.h"

namespace {

// Runs the triple-umatan window on a fixed demo day, from opening and extraction to stakes,
// payouts, live data and closing. Each test gets a day record, sometimes with fields overwritten,
// and Open hands it to the window before showing it. The check grids set the target runners of
// three races, the extraction combines them into rows, and the stake, selection and vote handlers
// work on those rows. Config supplies settings and account figures, while the clock and the two
// global hook sets stand in for the day and the outside services.
class FormBakenNaviTripleUmatan : public TScreensFixture {
protected:
    // The clock stands on the morning of the demo day, because fetching the index is refused on
    // another day.
    FormBakenNaviTripleUmatan() { FixedClock.Current = EncodeDateTime(2024, 6, 3, 9, 0, 0); }
    ~FormBakenNaviTripleUmatan() override {
        // Both hook sets outlive the test, and their lambdas can refer to its local variables, so
        // they are reset here.
        NVSokuhoOddsRequest() = TSokuhoOddsRequest{};
        NaviTohyoHooks() = {};
    }
    std::string DayRecord() {
        std::string record;
        // The function returns a value, so the fatal ASSERT macros cannot be used in it.
        EXPECT_EQ(TRaceTripleUmatan::ReadTripleUmatanRecord("4", record, Day), 0);
        return record;
    }
    // The record goes in before the window is shown. The MDI area then owns the window through its
    // subwindow, so the tests do not delete it.
    TfrmBakenNaviTripleUmatan* Open(const std::string& record) {
        auto* form = new TfrmBakenNaviTripleUmatan;
        form->ShowKaisaibi(record, Day);
        Area.addSubWindow(form)->show();
        return form;
    }
    TfrmBakenNaviTripleUmatan* Open() { return Open(DayRecord()); }
    std::vector<std::string> ComboItems(const QComboBox* c) const {
        std::vector<std::string> out;
        for (int i = 0; i < c->count(); ++i) out.push_back(QStringToCp932(c->itemText(i)));
        return out;
    }
    // The expected list comes from the index object itself, so the tests follow the demo data
    // instead of repeating its names.
    std::vector<std::string> Listed(int32_t kind) {
        TSisuCombo combo;
        Sisu.FillSisuComboForArea(combo, kind);
        return combo.Items;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }
    // Every race narrowed to its first two runners in both places.
    static void TwoRunnersEach(TfrmBakenNaviTripleUmatan* form) {
        // Needs rows whose starters are all ticked, because the click on column 0 is a toggle.
        // Rows 5 and 6 are first and second place. With runners 1 and 2 in both, each race gives
        // two orders, 1> 2 and 2> 1.
        for (int r = 0; r < 3; ++r)
            for (int row : {5, 6}) {
                form->grdCheckRaceClickCell(r, 0, row);  // all starters ticked: all off
                form->grdCheckRaceCheckBoxClick(r, 1, row, true);
                form->grdCheckRaceCheckBoxClick(r, 2, row, true);
            }
    }
    static std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }
    static std::string Text(const QLabel* l) { return QStringToCp932(l->text()); }
    static std::string Title(const QWidget* w) { return QStringToCp932(w->windowTitle()); }

    const TDateTime Day = EncodeDate(2024, 6, 3);
    QMdiArea Area;
};

TEST_F(FormBakenNaviTripleUmatan, OpensTheDayWithItsRacesAndExtracts) {
    TfrmBakenNaviTripleUmatan* form = Open();
    EXPECT_EQ(form->objectName(), "frmBakenNaviTripleUmatan");
    EXPECT_EQ(Title(form), "voreゲーショントリプル馬単  開催日: 2024年6月3日");
    EXPECT_EQ(form->pagBakenNaviTripleUmatan->currentIndex(), 0);
    EXPECT_TRUE(form->Navi().GridsBuilt);
    EXPECT_EQ(form->Navi().KeibajoCode, "44");
    EXPECT_TRUE(Logged("[voreゲーショントリプル馬単] 起動"));
    // 大井: the index families of list kind 3.
    EXPECT_EQ(ComboItems(form->cboSisuCode), Listed(3));
    EXPECT_NE(Listed(3), Listed(4));
    // Nothing is voted from here.
    EXPECT_FALSE(form->btnTohyo->isEnabled());
    EXPECT_TRUE(form->btnNagashiTensu->isHidden());
    form->chkNagashiMatomeClick();
    // The option's handler must leave this button hidden, so it is checked again after the call.
    EXPECT_TRUE(form->btnNagashiTensu->isHidden());
    EXPECT_TRUE(form->grpTohyoOption->isHidden());
    EXPECT_EQ(QStringToCp932(form->fraNaviJoken->lblOdds->text()), "予測オッズ：");
    EXPECT_EQ(QStringToCp932(form->grpPatInfo->title()), "PAT情報");

    for (int r = 0; r < 3; ++r) {
        const TGridCells& c = form->grdCheckRace[static_cast<size_t>(r)]->Cells();
        const int runners = form->Navi().Race().GetTosu(r);
        ASSERT_GT(runners, 0) << r;
        // Column 0 holds the row titles, so runner h stands in column h.
        EXPECT_EQ(c.ColCount(), runners + 1);
        EXPECT_EQ(c.Text(0, 5), "対象馬1着");
        EXPECT_EQ(c.Text(0, 6), "対象馬2着");
        // Target takes the race and the place from 0 but the horse from 1, so grid row 5 is place
        // 0 and row 6 is place 1.
        EXPECT_EQ(c.Cell(1, 5).Checked, form->Navi().Target(r, 0, 1));
        EXPECT_EQ(c.Cell(1, 6).Checked, form->Navi().Target(r, 1, 1));
        EXPECT_FALSE(Text(form->txtRaceNo[static_cast<size_t>(r)]).empty());
    }

    TwoRunnersEach(form);
    // The box opens with a count of 100000 by default and is emptied here, so the extraction runs
    // without one.
    form->edtNaviKaimeTensu->setText("");
    form->btnKaimeChushutsuClick();
    const TGridCells& n = form->grdNavi->Cells();
    // Two orders in each of three races give 2 x 2 x 2 = 8 rows, and the title row makes nine in
    // the grid.
    ASSERT_EQ(form->Navi().Navi.Rows.size(), 8u);
    EXPECT_EQ(n.RowCount(), 9);
    EXPECT_EQ(n.ColCount(), 16);
    // The six horse columns have no width but still hold their text, as the check of TuUma6 below
    // shows.
    for (int col = TuUma1; col <= TuUma6; ++col) EXPECT_EQ(n.ColWidth(col), 0);
    // The designed width at least, the widest combination of the face whole.
    EXPECT_GE(n.ColWidth(TuKaime), 140);
    EXPECT_EQ(n.Text(TuKaime, 1), " 1> 2 -  1> 2 -  1> 2");
    EXPECT_FALSE(form->grdNavi->ShownText(TuKaime, 1).Elided);
    // The last race changes first from row to row, so row 2 differs from row 1 only there, and its
    // sixth horse is 1.
    EXPECT_EQ(n.Text(TuKaime, 2), " 1> 2 -  1> 2 -  2> 1");
    EXPECT_EQ(n.Text(TuUma6, 2), "1");
    EXPECT_EQ(Text(form->txtTotalKaimeCount), "8");
    EXPECT_TRUE(Logged("[voreゲーショントリプル馬単] 「買い目抽出」ボタン"));

    // Stakes in 10-yen units, typed and allocated.
    const TNaviLegsRow& first = form->Navi().Navi.Rows[0];
    std::string value = "105";
    EXPECT_FALSE(form->grdNaviCellValidate(TuKingaku, 1, value));
    value = "110";
    EXPECT_TRUE(form->grdNaviCellValidate(TuKingaku, 1, value));
    EXPECT_EQ(Text(form->txtTotalKonyuKingaku), "110");
    // The expected payout is worked out from the row's own odds, so the check holds whatever odds
    // the demo day gives.
    EXPECT_EQ(n.Text(TuHaraimodoshi, 1), std::to_string(PayoutFromOdds(first.Odds, int64_t{110})));
    form->radHaibunKinto->setChecked(true);
    form->edtHaibunTanka->setText("50");
    Config->NaviTripleUmatanHaibunTekichuRitsuKubun = 2;
    form->btnHaibunClick();
    // Eight rows of 50 make 400. The allocation replaced the 110 typed into row 1, which would
    // otherwise have made the total 460.
    EXPECT_EQ(Text(form->txtTotalKonyuKingaku), "400");
    EXPECT_EQ(n.Text(TuKingaku, 8), "50");

    // № selection.
    form->chkNumberRange->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand.
    form->chkNumberRangeClick();
    form->edtNumber1->setText("5");
    // A range from 5 to 3 runs backwards and brings the message. From 5 to 6 it leaves two rows
    // ticked, and row 1 loses its tick.
    form->edtNumber2->setText("3");
    form->btnNoSelectClick();
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_EQ(Ui.Boxes.back().Text, "№の範囲指定が不正です");
    form->edtNumber2->setText("6");
    form->btnNoSelectClick();
    EXPECT_EQ(Text(form->txtTotalKaimeCount), "2");
    EXPECT_FALSE(n.Cell(TuSelect, 1).Checked);

    // A new extraction starts without stakes.
    form->btnKaimeChushutsuClick();
    EXPECT_EQ(n.Text(TuKingaku, 8), "");
    EXPECT_EQ(Text(form->txtTotalKonyuKingaku), "0");

    // The vote handler checks and leaves the window as it was.
    form->pagBakenNaviTripleUmatan->setCurrentIndex(2);
    Ui.Boxes.clear();
    form->btnTohyoClick();
    // The extraction above cleared the stakes, so the press ends at the check for a total of 0.
    EXPECT_EQ(Texts(), std::vector<std::string>{"購入金額の合計が0円です"});
    EXPECT_EQ(form->pagBakenNaviTripleUmatan->currentIndex(), 0);
    EXPECT_FALSE(form->btnTohyo->isEnabled());
    EXPECT_TRUE(form->grdNavi->isEnabled() && form->btnClose->isEnabled());

    int rc = -1;
    ASSERT_TRUE(QMetaObject::invokeMethod(form, "ReflectConfigChange", Q_RETURN_ARG(int, rc)));
    EXPECT_EQ(rc, 0);
    // A count of 0 makes the races load again when they are next needed, so the new settings take
    // effect.
    EXPECT_EQ(form->Navi().RacesLoaded, 0);
}

TEST_F(FormBakenNaviTripleUmatan, ScratchedRunnersAreReadOnlyAndNarrowingsKeepThemOut) {
    TfrmBakenNaviTripleUmatan* form = Open();
    form->pnlTaishoBa2.KitaichiFrom->setText("120");
    // A range from 120 to 120 is refused with a message, while the empty range below passes
    // without one.
    form->pnlTaishoBa2.KitaichiTo->setText("120");
    form->btnNarrowTaishoBa2Click();
    EXPECT_EQ(Texts(), std::vector<std::string>{"単勝期待値の値が不正です"});
    form->pnlTaishoBa2.KitaichiFrom->setText("");
    form->pnlTaishoBa2.KitaichiTo->setText("");
    Ui.Boxes.clear();
    form->btnNarrowTaishoBaClick();
    form->btnNarrowTaishoBa2Click();
    EXPECT_TRUE(Ui.Boxes.empty());
    const TRaceTripleUmatan& race = form->Navi().Race();
    for (int r = 0; r < 3; ++r) {
        const TRichGrid* g = form->grdCheckRace[static_cast<size_t>(r)];
        for (int h = 1; h <= race.GetTosu(r); ++h)
            for (int place = 0; place < 2; ++place) {
                EXPECT_EQ(g->Cells().Cell(h, 5 + place).Checked, form->Navi().Target(r, place, h));
                // Code 0 means that the horse starts. Any other code makes both of its cells
                // read-only and keeps it out of the targets, even after the two narrowings above.
                const bool starts = race.GetIjoKubun(r, h) == 0;
                EXPECT_EQ(g->OnCanEditCell(h, 5 + place), starts) << r << " " << h;
                if (!starts) {
                    EXPECT_FALSE(form->Navi().Target(r, place, h));
                }
            }
        // Row 4 lies just above the target rows and cannot be edited, even for a runner that
        // starts.
        EXPECT_FALSE(g->OnCanEditCell(1, 4));
    }
}

TEST_F(FormBakenNaviTripleUmatan, MonbetsuOffersEveryIndexFamily) {
    std::string record = DayRecord();
    // The two-character course codes of the three races stand at offsets 21, 29 and 37. Replacing
    // two characters with two keeps the later fields in place.
    for (size_t r = 0; r < 3; ++r) record.replace(21 + 8 * r, 2, "30");
    TfrmBakenNaviTripleUmatan* form = Open(record);
    EXPECT_EQ(form->Navi().KeibajoCode, "30");
    // The first test shows that lists 3 and 4 differ, so this match proves that the course code
    // chose the list.
    EXPECT_EQ(ComboItems(form->cboSisuCode), Listed(4));
}

TEST_F(FormBakenNaviTripleUmatan, PayoutAndAccountPanels) {
    std::string record = DayRecord();
    // Data kind 7 shows payouts. The end of this test sets kind 1 with the same amounts, so the
    // empty grid there comes from the kind alone.
    record[2] = '7';
    // The two carry-over amounts are right-aligned in 15 characters each, from 136 and from 151,
    // and the payout items follow at 166.
    record.replace(136, 15, "        2000000");
    record.replace(151, 15, "              0");
    char item[32];
    // The horses 01 02 03 04 05 06 are run together as one decimal number and written in
    // hexadecimal in ten characters. Nine characters of amount follow, 19 in all.
    std::snprintf(item, sizeof item, "%10llX%9s", 10203040506LL, "123450");
    record.replace(166, 19, item);
    // The next item starts 29 characters after the first, at 195. With its combination blank, the
    // grid shows one item in two rows.
    record.replace(195, 10, std::string(10, ' '));
    Config->IpatLatestGendogaku = 12345;
    Config->IpatLatestUpdateTime = "2024/06/03 08:00:00";
    TfrmBakenNaviTripleUmatan* form = Open(record);
    EXPECT_EQ(Text(form->lblLastCarryOverTitle), "前回からのｷｬﾘｰｵｰﾊﾞｰ");
    EXPECT_EQ(Text(form->lblLastCarryOverPay), "2,000,000円");
    EXPECT_EQ(Text(form->lblNextCarryOverTitle), "次回へのｷｬﾘｰｵｰﾊﾞｰ");
    EXPECT_EQ(Text(form->lblNextCarryOverPay), "0円");
    const TGridCells& h = form->grdHaito->Cells();
    ASSERT_EQ(h.RowCount(), 2);
    EXPECT_EQ(h.Text(1, 0), " 1> 2 -  3> 4 -  5> 6");
    EXPECT_EQ(h.Cell(1, 0).Background, 0x0000FF);
    EXPECT_EQ(h.Cell(1, 0).FontColor, 0x00FFFF);
    EXPECT_EQ(h.Text(0, 1), "払戻金");
    // Eleven blanks and the seven characters of the amount fill a field of 18.
    EXPECT_EQ(h.Text(1, 1), std::string(11, ' ') + "123,450円");
    EXPECT_EQ(h.Cell(1, 1).Align, TCellAlign::Right);
    // The demo's three races run at one course: one colour.
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(form->shpPayRace[r]->palette().color(QPalette::Window), BgrToQColor(0xFF0000)) << r;
        EXPECT_FALSE(Text(form->lblJoNameRaceNo[r]).empty());
    }
    EXPECT_EQ(QStringToCp932(form->grpPatInfo->title()), "PAT情報 (2024/06/03 08:00:00)");
    EXPECT_EQ(Text(form->txtPatKonyuGendogaku), "12,345");

    // Account 6 still asks the IPAT balance.
    Config->IpatSelectedSlot = 6;
    // The hook fills all four figures and returns 0 for success. The limit then changes from
    // 12,345 to 20,000, so the panel was filled again.
    NaviTohyoHooks().GetIpatZandaka = [](int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count) {
        limit = 20000;
        purchases = payouts = count = 0;
        return 0;
    };
    form->btnGetPatZandakaClick();
    EXPECT_EQ(Text(form->txtPatKonyuGendogaku), "20,000");
    EXPECT_TRUE(form->btnGetPatZandaka->isEnabled());
    EXPECT_TRUE(Logged("[voreゲーショントリプル馬単] 「残高照会」ボタン"));

    // Another data kind: only the carry-over brought in.
    record[2] = '1';
    TfrmBakenNaviTripleUmatan* other = Open(record);
    EXPECT_EQ(other->grdHaito->Cells().RowCount(), 0);
    EXPECT_EQ(Text(other->lblLastCarryOverPay), "2,000,000円");
    EXPECT_EQ(Text(other->lblNextCarryOverPay), "");
}

TEST_F(FormBakenNaviTripleUmatan, LiveDataOddsAndIndexRefresh) {
    TfrmBakenNaviTripleUmatan* form = Open();
    TwoRunnersEach(form);
    form->btnKaimeChushutsuClick();
    ASSERT_FALSE(form->Navi().Navi.Rows.empty());
    TSokuhoOddsRequest& link = NVSokuhoOddsRequest();
    // The lambda below holds this by reference, so changing it later turns the failing request
    // into a successful one.
    int infoRc = -203;
    std::vector<std::string> asked;
    link.RequestSokuhoInfo = [&](TDateTime date) {
        asked.push_back("info " + FormatDateTime("yyyymmdd", date));
        return infoRc;
    };
    link.RequestSokuhoOdds = [&](const std::string& course, uint8_t raceNo, TDateTime) {
        asked.push_back("odds " + course + "/" + std::to_string(raceNo));
        return 0;
    };
    link.GetErrorText = [](int code) { return std::to_string(code) + "（オープンエラー）"; };

    // A failed request keeps the flags; the combinations are gone.
    Ui.Boxes.clear();
    form->btnSokuhoGetClick();
    EXPECT_EQ(Texts(), std::vector<std::string>{"速報データを取得できませんでした\r\n\r\n内容 = -203（オープンエラー）"});
    // The old combinations are dropped even though the request failed, while the check grids stay
    // as built and the window is enabled again.
    EXPECT_TRUE(form->Navi().Navi.Rows.empty());
    EXPECT_TRUE(form->Navi().GridsBuilt);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(Logged("[voreゲーショントリプル馬単] 「速報データ取得」ボタン"));

    // Done with the check grids showing: they are rebuilt from a fresh load.
    infoRc = 0;
    form->pagBakenNaviTripleUmatan->setCurrentIndex(1);
    form->Navi().RacesLoaded = 1;
    form->btnSokuhoGetClick();
    EXPECT_TRUE(form->Navi().GridsBuilt);
    EXPECT_EQ(form->Navi().RacesLoaded, 1);  // loaded again by the rebuild
    form->pagBakenNaviTripleUmatan->setCurrentIndex(0);
    form->btnTripleUmatanOddsShutokuClick();
    // With tab 0 showing, the grids are only marked as not built and the loaded races are
    // forgotten. With tab 1 showing, as above, they were rebuilt at once.
    EXPECT_FALSE(form->Navi().GridsBuilt);
    EXPECT_EQ(form->Navi().RacesLoaded, 0);
    // Two presses for live data ask for the day's information once each, and the odds button asks
    // once for each of three races, so the first odds request is asked[2].
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0], "info 20240603");
    EXPECT_EQ(asked[2].substr(0, 8), "odds 44/");
    EXPECT_TRUE(Logged("[voreゲーショントリプル馬単] 「対象ﾚｰｽｵｯｽﾞ取得」ボタン"));

    // 指数取得 on another day stops after its message.
    form->BuildCheckGrids();
    TwoRunnersEach(form);
    form->btnKaimeChushutsuClick();
    const size_t rows = form->Navi().Navi.Rows.size();
    ASSERT_EQ(rows, 8u);
    FixedClock.Current = EncodeDateTime(2024, 6, 4, 9, 0, 0);
    Ui.Boxes.clear();
    form->btnGetSisuClick();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message.
    EXPECT_EQ(Ui.Boxes[0].Text.rfind("レース当日以外は、", 0), 0u);
    EXPECT_EQ(form->Navi().Navi.Rows.size(), rows);
    EXPECT_TRUE(form->btnGetSisu->isEnabled());
}

TEST_F(FormBakenNaviTripleUmatan, SettingsComeBackAndCloseKeepsThem) {
    Config->NaviTripleUmatanNumber1 = "2";
    Config->NaviTripleUmatanJokenOdds = "3.5";
    Config->NaviTripleUmatanDefaultHaibunTekiyo = true;
    Config->NaviTripleUmatanDefaultHaibunType = 1;
    Config->NaviTripleUmatanDefaultHaibunTanka = 300;
    // The default of 300 wins over this kept 700 while the default method is switched on.
    Config->NaviTripleUmatanHaibunTanka = 700;
    Config->NaviTripleUmatanTaishoBa2KitaichiTo = "90";
    TfrmBakenNaviTripleUmatan* form = Open();
    EXPECT_EQ(Text(form->edtNumber1), "2");
    EXPECT_EQ(Text(form->fraNaviJoken->edtOdds1), "3.5");
    EXPECT_TRUE(form->radHaibunTekichuRitsu->isChecked());
    EXPECT_EQ(Text(form->edtHaibunTanka), "300");
    EXPECT_EQ(Text(form->edtNaviKaimeTensu), "100000");
    EXPECT_EQ(Text(form->pnlTaishoBa2.KitaichiTo), "90");
    EXPECT_EQ(Text(form->edtTohyoRetryCount), "1");
    for (QComboBox* c : form->cboTanshoRitsuKeisan) EXPECT_EQ(c->currentIndex(), Config->TanshoRitsuKeisanDefault);
    EXPECT_EQ(form->btnSokuhoGet->isEnabled(), Config->NVLinkEnabled);

    form->edtNumber1->setText("4");
    form->pnlTaishoBa1.KitaichiTo->setText("150");
    form->pnlTaishoBa2.TanRenFuku->setCurrentIndex(2);
    form->edtTekichuRitsuGensanKeisu->setText("0.75");
    const int last = form->cboSisuCode->count() - 1;
    form->cboSisuCode->setCurrentIndex(last);
    form->btnCloseClick();
    EXPECT_EQ(Config->NaviTripleUmatanNumber1, "4");
    EXPECT_EQ(Config->NaviTripleUmatanTaishoBaKitaichiTo, "150");
    EXPECT_EQ(Config->NaviTripleUmatanTaishoBa2TanRenFukuIndex, 2);
    // Closing writes what the box holds, so the default of 300 replaces the 700 kept before.
    EXPECT_EQ(Config->NaviTripleUmatanHaibunTanka, 300);
    // The factor is kept as a whole number of ten-thousandths, so 0.75 becomes 7500.
    EXPECT_EQ(Config->NaviTripleUmatanTekichuRitsuGensanKeisu.Raw, 7500);
    EXPECT_EQ(Config->SelectSisuIndexNaviTripleUmatan, last);
    EXPECT_TRUE(Logged("[voreゲーショントリプル馬単] 終了"));
}

}  // namespace
