// The window core of the WIN5 and triple-umatan navigations in the face the
// program draws with, on the MDI areas common screens leave: payouts,
// results, figures and totals shown whole, the combination columns widened
// by their title borders, and the legs named when the day's index is missing.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../screens/ScreensTestSupport.h"
#include "FitTestSupport.h"
#include "app/ClassConfig.h"
#include "app/RightEditQt.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralFormsQt.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "race/ClassRaceTripleUmatan.h"
#include "race/ClassRaceWin5.h"
#include "strategy/FormBakenNaviTripleUmatan.h"
#include "strategy/FormBakenNaviWin5.h"

namespace {

// A family's window on its demo day, and its largest payout item: the
// widest combination of two-digit horse numbers and 999,999,999 yen.
struct TFamily {
    const char* Name;
    TDateTime Day;
    TDateTime Morning;  // the clock when the window opens
    std::function<TfrmBakenNaviLegs*(TBakenNaviDay*&)> Open;
    std::string LargestItem;
    int32_t TConfig::*Width;  // the kept size of a restored window
    int32_t TConfig::*Height;
};

// The MDI area a maximised main window leaves on a 1600 x 1000 and on a
// 1366 x 768 screen.
const QSize Screens[] = {{1600, 840}, {1366, 620}};

class NaviLegsWindows : public TScreensFixture {
protected:
    NaviLegsWindows() { QApplication::setFont(ProgramFont(Saved)); }
    ~NaviLegsWindows() override { QApplication::setFont(Saved); }

    std::vector<TFamily> Families() {
        char tu[32];
        std::snprintf(tu, sizeof tu, "%10llX%9d", 161516151615LL, 999999999);
        return {{"WIN5", EncodeDate(2024, 6, 2), EncodeDateTime(2024, 6, 2, 9, 0, 0),
                 [](TBakenNaviDay*& day) {
                     std::string record;
                     EXPECT_EQ(TRaceWin5::ReadWin5Record(record, EncodeDate(2024, 6, 2)), 0);
                     auto* form = new TfrmBakenNaviWin5;
                     form->ShowKaisaibi(record, EncodeDate(2024, 6, 2));
                     day = &form->Navi();
                     return static_cast<TfrmBakenNaviLegs*>(form);
                 },
                 "1818181818999999999", &TConfig::FormBakenNaviWin5Width, &TConfig::FormBakenNaviWin5Height},
                {"triple umatan", EncodeDate(2024, 6, 3), EncodeDateTime(2024, 6, 3, 9, 0, 0),
                 [](TBakenNaviDay*& day) {
                     std::string record;
                     EXPECT_EQ(TRaceTripleUmatan::ReadTripleUmatanRecord("4", record, EncodeDate(2024, 6, 3)), 0);
                     auto* form = new TfrmBakenNaviTripleUmatan;
                     form->ShowKaisaibi(record, EncodeDate(2024, 6, 3));
                     day = &form->Navi();
                     return static_cast<TfrmBakenNaviLegs*>(form);
                 },
                 tu, &TConfig::FormBakenNaviTripleUmatanWidth, &TConfig::FormBakenNaviTripleUmatanHeight}};
    }

    TfrmBakenNaviLegs* Open(const TFamily& f) {
        FixedClock.Current = f.Morning;
        TfrmBakenNaviLegs* form = f.Open(Day);
        Area.addSubWindow(form)->show();
        QApplication::processEvents();
        return form;
    }
    static QMdiSubWindow* Sub(QWidget* form) { return qobject_cast<QMdiSubWindow*>(form->parentWidget()); }

    // Every leg's runners 1 and 2 in every place, then the extraction.
    void Extract(TfrmBakenNaviLegs* form) {
        const TNaviDayFamily& f = Day->Family();
        for (int leg = 0; leg < f.Legs; ++leg)
            for (int place = 0; place < f.PlacesPerLeg; ++place) {
                form->grdCheckRaceClickCell(leg, 0, 5 + place);
                form->grdCheckRaceCheckBoxClick(leg, 1, 5 + place, true);
                form->grdCheckRaceCheckBoxClick(leg, 2, 5 + place, true);
            }
        form->edtNaviKaimeTensu->setText("");
        form->btnKaimeChushutsuClick();
    }

    // Whether the widget lies whole inside the area's view.
    bool InView(const QWidget* w) const {
        return Area.viewport()->rect().contains(QRect(w->mapTo(Area.viewport(), QPoint(0, 0)), w->size()));
    }
    static bool InParent(const QWidget* w) { return w->parentWidget()->rect().contains(w->geometry()); }
    static std::string Text(const QLabel* l) { return QStringToCp932(l->text()); }
    static std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }

    // The day's index files gone, as before the first index download.
    void RemoveIndexOf(TDateTime day) {
        const std::string name = FormatDateTime("mmdd", day) + ".DAT";
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Config->AppDir + "/Data"))
            if (e.path().filename() == name) files.push_back(e.path());
        ASSERT_FALSE(files.empty());
        for (const auto& p : files) std::filesystem::remove(p);
    }

    QFont Saved = QApplication::font();
    QMdiArea Area;
    TBakenNaviDay* Day = nullptr;
};

}  // namespace

// Maximised on either screen, the payout list shows its largest amount and
// widest result whole and unclipped in height (Noto's lines are taller than
// the designed rows), and the combination grid shows each column's largest
// figures: a hit rate of 100 %, break-even odds of eight whole digits and of
// a rate too small for decimals, the odds cap, the expected value it gives,
// the largest stake and its payout; the totals and "円" stay in view.
TEST_F(NaviLegsWindows, LargestFiguresShowWholeOnCommonScreens) {
    for (const QSize& screen : Screens)
        for (const TFamily& f : Families()) {
            SCOPED_TRACE(std::string(f.Name) + " " + std::to_string(screen.width()));
            Area.resize(screen);
            Area.show();
            TfrmBakenNaviLegs* form = Open(f);
            Sub(form)->showMaximized();
            QApplication::processEvents();
            EXPECT_TRUE(InView(form));

            std::string record = Day->Record;
            record[2] = '7';
            record.replace(166, f.LargestItem.size(), f.LargestItem);
            record.replace(166 + 29, 10, std::string(10, ' '));
            Day->Record = record;
            form->ShowHaito();
            const TRichGrid* haito = form->grdHaito;
            ASSERT_EQ(haito->Cells().RowCount(), 2);
            EXPECT_EQ(haito->ShownText(1, 1).Lines, std::vector<std::string>{std::string(7, ' ') + "999,999,999円"});
            for (int row = 0; row < 2; ++row)
                for (int col = 0; col < 2; ++col) EXPECT_FALSE(haito->ShownText(col, row).Elided) << col << "," << row;
            EXPECT_EQ(haito->ShownText(0, 1).Lines, std::vector<std::string>{"払戻金"});
            EXPECT_TRUE(InView(haito));

            Extract(form);
            std::vector<TNaviLegsRow>& rows = Day->Navi.Rows;
            ASSERT_GE(rows.size(), 3u);
            const double topOdds = 6000000.0;
            rows[0].TekichuRitsu = 100;
            rows[0].Odds = topOdds;
            rows[0].Kitaichi = ExpectedValue(topOdds, 100.0);
            rows[0].HasStake = true;
            rows[0].Kingaku = 2147483640;
            rows[0].Haraimodoshi = PayoutFromOdds(topOdds, int64_t{rows[0].Kingaku});
            rows[1].TekichuRitsu = 1.0000000001e-6;
            rows[2].TekichuRitsu = 8.6436e-12;
            form->grdNavi->Cells().RowSourceChanged();
            form->grdNaviCheckBoxClick(1, true);
            QApplication::processEvents();
            const TRichGrid* grid = form->grdNavi;
            const struct {
                int Col, Row;
                std::string Text;
            } shown[] = {{NlTekichuRitsu, 1, "100.000000"},
                         {NlOdds, 1, "6000000.0"},
                         {NlKitaichi, 1, "600000000.0"},
                         {NlKingaku, 1, "2147483640"},
                         {NlHaraimodoshi, 1, std::to_string(rows[0].Haraimodoshi)},
                         {NlSoneki, 2, "99999999.9"},
                         {NlTekichuRitsu, 3, "8.64e-12"},
                         {NlSoneki, 3, "1.15e+13"}};
            for (const auto& s : shown) {
                const TRichGrid::TShownText t = grid->ShownText(s.Col, s.Row);
                EXPECT_FALSE(t.Elided) << s.Text;
                EXPECT_EQ(t.Lines, std::vector<std::string>{s.Text});
            }
            for (int col = NlNo; col < NlUma1; ++col) EXPECT_FALSE(grid->ShownText(col, 0).Elided) << col;
            // Every column in view, the totals under them, "円" too.
            EXPECT_LE(grid->columnViewportPosition(NlHaraimodoshi) + grid->columnWidth(NlHaraimodoshi),
                      grid->viewport()->width());
            for (QLineEdit* box : {form->txtTotalKaimeCount, form->txtTotalTekichuRitsu, form->txtTotalKitaichi,
                                   form->txtTotalKonyuKingaku})
                EXPECT_TRUE(ShowsWhole(box)) << box->objectName().toStdString();
            EXPECT_TRUE(InParent(form->lblEn));
            EXPECT_TRUE(InView(form->lblEn));
            EXPECT_EQ(Overlapping({form->txtTotalKaimeCount, form->txtTotalTekichuRitsu, form->txtTotalKitaichi,
                                   form->txtTotalKonyuKingaku, form->lblEn}),
                      "");
            Sub(form)->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

// Restored, with the designed size or a size kept from a smaller face, the
// window opens wide enough for every column of the combinations and for the
// totals under them.
TEST_F(NaviLegsWindows, RestoredWindowsOpenWideEnoughForTheirColumnsAndTotals) {
    Area.resize(Screens[0]);
    Area.show();
    for (const QSize kept : {QSize(0, 0), QSize(700, 500)})
        for (const TFamily& f : Families()) {
            SCOPED_TRACE(std::string(f.Name) + " " + std::to_string(kept.width()));
            Config->ChildFormMaximize = false;
            (*Config).*f.Width = kept.width();
            (*Config).*f.Height = kept.height();
            TfrmBakenNaviLegs* form = Open(f);
            ASSERT_FALSE(Sub(form)->isMaximized());
            EXPECT_GE(form->width(), form->minimumSizeHint().width());
            const TRichGrid* grid = form->grdNavi;
            EXPECT_LE(grid->columnViewportPosition(NlHaraimodoshi) + grid->columnWidth(NlHaraimodoshi),
                      grid->viewport()->width());
            EXPECT_TRUE(InParent(form->lblEn));
            EXPECT_TRUE(form->rect().contains(QRect(form->lblEn->mapTo(form, QPoint(0, 0)), form->lblEn->size())));
            EXPECT_TRUE(InView(form->grdHaito));
            Sub(form)->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

// The title borders of 損益 and 予測ｵｯｽﾞ drag their columns wider; the totals
// after them move along.
TEST_F(NaviLegsWindows, TitleBordersDragTheColumnsWider) {
    Area.resize(Screens[0]);
    Area.show();
    TfrmBakenNaviLegs* form = Open(Families()[1]);
    TRichGrid* grid = form->grdNavi;
    TGridCells& cells = grid->Cells();
    QTableView* header = nullptr;
    for (QTableView* v : grid->findChildren<QTableView*>())
        if (v->isVisible() && v->height() == cells.RowHeight(0) && v->width() > 100) header = v;
    ASSERT_NE(header, nullptr);
    QWidget* port = header->viewport();
    auto send = [port](QEvent::Type type, int x) {
        const QPointF at(x, 5);
        QMouseEvent e(type, at, port->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &e);
    };
    for (int col : {NlSoneki, NlOdds}) {
        const int width = cells.ColWidth(col);
        const int stakeTotal = form->txtTotalKonyuKingaku->x();
        const int edge = header->columnViewportPosition(col) + header->columnWidth(col) - 1;
        send(QEvent::MouseButtonPress, edge);
        send(QEvent::MouseMove, edge + 40);
        send(QEvent::MouseButtonRelease, edge + 40);
        EXPECT_EQ(cells.ColWidth(col), width + 40) << col;
        EXPECT_EQ(form->txtTotalKonyuKingaku->x(), stakeTotal + 40) << col;
    }
    // The row-number strip keeps its width.
    EXPECT_FALSE(grid->OnCanSizeColumn(NlFixed));
}

// A new user's first day has no index yet: the load says so in its box, and
// every leg is still named from the race data with its number, race name and
// start time, its head saying that the index is missing; the triple-umatan
// race marks read the races too. With the index there the note stays hidden.
TEST_F(NaviLegsWindows, LegsAreNamedWhenTheIndexIsMissing) {
    Area.resize(Screens[0]);
    Area.show();
    struct TCase {
        size_t Family;
        bool Missing;
        std::vector<std::string> Heads;
    } cases[] = {
        {1, false, {"大井10R", "大井11R", "大井12R"}},
        {1, true, {"大井10R", "大井11R", "大井12R"}},
        {0, true, {"京都10R", "東京10R", "京都11R", "東京11R", "東京12R"}},
    };
    const std::vector<TFamily> families = Families();
    for (const TCase& c : cases) {
        const TFamily& f = families[c.Family];
        SCOPED_TRACE(std::string(f.Name) + (c.Missing ? " without index" : " with index"));
        if (c.Missing) RemoveIndexOf(f.Day);
        Ui.Boxes.clear();
        TfrmBakenNaviLegs* form = Open(f);
        bool told = false;
        for (const auto& b : Ui.Boxes) told = told || b.Text == "指数情報を取得できませんでした";
        EXPECT_EQ(told, c.Missing);
        ASSERT_EQ(form->lblJomei.size(), c.Heads.size());
        for (size_t m = 0; m < c.Heads.size(); ++m) {
            EXPECT_EQ(Text(form->lblJomei[m]) + Text(form->txtRaceNo[m]) + "R", c.Heads[m]) << m;
            EXPECT_FALSE(Text(form->lblRaceName[m]).empty()) << m;
            EXPECT_EQ(Text(form->lblHassoTime[m]).size(), std::string("発走 20:10").size()) << m;
            EXPECT_EQ(!form->lblSisuNashi[m]->isHidden(), c.Missing) << m;
            if (c.Family == 1) {
                EXPECT_EQ(Text(form->lblJoNameRaceNo[m]), c.Heads[m]) << m;
            }
        }
        Sub(form)->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
