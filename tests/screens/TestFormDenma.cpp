// The race card window offscreen: opened on three demo races, paged with
// 次 and 前, closed with its settings saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <set>
#include <string>
#include <vector>

#include "ScreensTestSupport.h"
#include "app/UnitChildWindowHooks.h"
#include "platform/DatabaseTable.h"
#include "platform/GridCells.h"
#include "platform/RichGridQt.h"
#include "screens/FormDenma.h"
#include "screens/FormDenmaKitaichi.h"
#include "screens/FormSeiseki.h"

namespace {

class FormDenma : public TScreensFixture {
protected:
    FormDenma() {
        Config->SelectSisuCode = "VMRJRA";
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
    }
    ~FormDenma() override { ChildWindowHooks() = TChildWindowHooks{}; }
};

TEST_F(FormDenma, OpensOnThreeRacesPagesAndSavesOnClose) {
    QMdiArea area;
    area.resize(1200, 800);
    ChildWindowHooks().AddMdiChild = [&](QWidget* form) { area.addSubWindow(form)->show(); };
    Config->FormDenmaHeight = 500;
    Config->FormDenmaWidth = 900;
    Config->ChildFormMaximize = false;

    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
    ChildWindowHooks().AddMdiChild(card);
    EXPECT_EQ(frmDenma, card);
    ASSERT_NE(card->findChild<QTimer*>(QStringLiteral("timAuto")), nullptr);
    card->SetRaceKeyCount(3);
    for (int i = 0; i < 3; ++i) card->SetRaceKey(i, "05", "1540", static_cast<uint8_t>(10 + i), EncodeDate(2024, 6, 2));
    card->ShowRace(0);
    EXPECT_TRUE(card->btnPrior->isHidden());
    EXPECT_FALSE(card->btnNext->isHidden());
    EXPECT_EQ(card->Race().RaceNo, 10);
    ASSERT_GT(card->Race().TorokuTosu, 0);
    EXPECT_EQ(card->grdDenmaMain->Cells().RowCount(), card->Race().TorokuTosu + 1);
    EXPECT_GT(card->Grids().NameWidth(), 0);  // the basic columns were filled

    card->btnNext->click();
    card->btnNext->click();
    EXPECT_EQ(card->Position(), 2);
    EXPECT_EQ(card->Race().RaceNo, 12);
    EXPECT_TRUE(card->btnNext->isHidden());
    card->btnPrior->click();
    EXPECT_EQ(card->Position(), 1);
    EXPECT_FALSE(card->btnPrior->isHidden());
    EXPECT_TRUE(card->isEnabled());

    // 成績 hands the whole list and the current position to the results window.
    ASSERT_TRUE(card->btnCallFormSeiseki->isEnabled());  // the demo races hold their results
    card->btnCallFormSeiseki->click();
    ASSERT_NE(frmSeiseki, nullptr);
    EXPECT_EQ(frmSeiseki->Presenter.Position(), 1);
    EXPECT_EQ(frmSeiseki->Presenter.RaceInfo().RaceNo, 11);
    frmSeiseki->btnNextClick();
    EXPECT_EQ(frmSeiseki->Presenter.RaceInfo().RaceNo, 12);  // the whole list was handed over
    delete frmSeiseki;

    // Maximised: the flag is saved and the stored size kept.
    QMdiSubWindow* sub = area.subWindowList().at(0);
    sub->showMaximized();
    card->btnClose->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frmDenma.isNull());
    TConfig saved;
    saved.Load();
    EXPECT_TRUE(saved.ChildFormMaximize);
    EXPECT_EQ(saved.FormDenmaHeight, 500);
    EXPECT_EQ(saved.FormDenmaWidth, 900);
    EXPECT_EQ(saved.SelectSisuCode, "VMRJRA");
}

TEST_F(FormDenma, NormalStateSavesTheSize) {
    QMdiArea area;
    area.resize(1200, 800);
    Config->ChildFormMaximize = false;
    auto* card = new TfrmDenma(nullptr, TDenmaHooks{});
    QMdiSubWindow* sub = area.addSubWindow(card);
    sub->show();
    sub->resize(640, 480);
    sub->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TConfig saved;
    saved.Load();
    EXPECT_FALSE(saved.ChildFormMaximize);
    EXPECT_EQ(saved.FormDenmaWidth, 640);
    EXPECT_EQ(saved.FormDenmaHeight, 480);
}

TEST_F(FormDenma, CloseWhileBusyWaitsForTheStep) {
    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
    {
        TDenmaPresenter::TBusyScope fetch(card->Presenter());
        EXPECT_FALSE(card->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(card.isNull());
    }
    // The next step of the card ends with the close that was asked for.
    card->ReloadRace();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
}

// Maximised in the MDI area of a 1366 x 768 screen (about 1366 x 640 once
// the desktop's panel and the main window's title, menu and tool bars have
// taken theirs), with the race header shown, on every page and in every
// method of the voting bar, the card asks for the same width and no more
// room than the area has; the right panel with 前 and 次, every button and
// the status bar lie inside the area, the grids and the expected-value tab
// scrolling inside themselves.
TEST_F(FormDenma, FitsANarrowScreenInEveryVotingMethod) {
    constexpr int kScreenWidth = 1366;
    QMdiArea area;
    area.resize(kScreenWidth, 640);
    area.show();
    ChildWindowHooks().AddMdiChild = [&](QWidget* form) { area.addSubWindow(form)->show(); };
    Config->ChildFormMaximize = true;
    Config->DenmaWindowTitle = false;
    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
    ChildWindowHooks().AddMdiChild(card);
    card->SetRaceKeyCount(3);
    for (int i = 0; i < 3; ++i) card->SetRaceKey(i, "05", "1540", static_cast<uint8_t>(10 + i), EncodeDate(2024, 6, 2));
    card->ShowRace(1);  // 前 and 次 both shown
    QMdiSubWindow* sub = area.subWindowList().at(0);
    ASSERT_TRUE(sub->isMaximized());
    const int frame = sub->width() - card->width();

    std::set<int> widths;
    for (int page : {PageMain, PageKitaichi, PageHojo}) {
        card->pagDenma->setCurrentIndex(page);
        for (int method = 0; method < card->cboHoshiki->count(); ++method) {
            card->cboHoshiki->setCurrentIndex(method);
            card->cboHoshikiChange();
            const int width = card->minimumSizeHint().width();
            EXPECT_LE(width + frame, kScreenWidth) << "page " << page << ", method " << method;
            EXPECT_LE(card->minimumSizeHint().height() + sub->height() - card->height(), area.viewport()->height())
                << "page " << page << ", method " << method;
            widths.insert(width);
        }
    }
    EXPECT_EQ(widths.size(), 1u);

    card->pagDenma->setCurrentIndex(PageMain);
    card->cboHoshiki->setCurrentIndex(0);
    card->cboHoshikiChange();
    QApplication::processEvents();
    ASSERT_LE(card->width(), kScreenWidth);
    ASSERT_TRUE(card->pnlRaceHeader->isVisible());
    const QRect view = area.viewport()->rect();
    for (QWidget* w : std::initializer_list<QWidget*>{card->pnlRaceInfo, card->btnPrior, card->btnNext,
                                                       card->btnClose, card->btnSokuhoGet, card->btnRacingViewer,
                                                       card->btnTohyo1, card->btnTohyo2, card->cboHoshiki,
                                                       card->stbDenma}) {
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(card->rect().contains(QRect(w->mapTo(card.data(), QPoint(0, 0)), w->size())))
            << w->objectName().toStdString();
        EXPECT_TRUE(view.contains(QRect(w->mapTo(area.viewport(), QPoint(0, 0)), w->size())))
            << w->objectName().toStdString();
    }
    // Restored without a stored size, the card opens inside the area too.
    sub->showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(view.contains(sub->geometry()));
    EXPECT_TRUE(card->grdDenmaMain->horizontalScrollBar()->isVisible());  // the past races scroll in the grid
    ChildWindowHooks() = TChildWindowHooks{};
    delete card;
}

// The cells of the columns up to last (-1: all) of which the grid leaves a
// line out at its rows' heights, as "col,row" texts.
std::vector<std::string> CellsLosingLines(const TRichGrid& grid, int last = -1) {
    std::vector<std::string> out;
    const TGridCells& g = grid.Cells();
    const int cols = last < 0 ? g.ColCount() : last + 1;
    for (int row = 0; row < g.RowCount(); ++row)
        for (int col = 0; col < cols; ++col) {
            const TCellSpan span = g.SpanOf(col, row);
            if (g.ColWidth(col) == 0 || g.RowHeight(row) == 0 || span.Col != col || span.Row != row) continue;
            const TRichCell& cell = g.Cell(col, row);
            const TRichGrid::TShownText shown = grid.ShownText(col, row);
            if (cell.WordWrap ? shown.Elided : shown.Lines.size() < cell.Lines.size())
                out.push_back(std::to_string(col) + "," + std::to_string(row));
        }
    return out;
}

// Every page shows every line of its runner rows (the layout's row heights
// are for the original fonts); the side tabs' rows all get their height,
// and the sub tab shows the horse-name cell of the main grid.
TEST_F(FormDenma, PagesShowTheirRowsWhole) {
    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
    card->resize(1366, 640);
    card->show();
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
    card->ShowRace(0);
    const TGridCells& main = card->grdDenmaMain->Cells();
    const int runners = card->Race().TorokuTosu;
    ASSERT_GT(runners, 2);
    EXPECT_EQ(CellsLosingLines(*card->grdDenmaMain), std::vector<std::string>{});
    // The numbers from the index to the body weight whole in their columns.
    for (int col = card->Grids().Col(P0); col <= card->Grids().Col(P8); ++col)
        for (int r = 1; r <= runners; ++r)
            EXPECT_FALSE(card->grdDenmaMain->ShownText(col, r).Elided) << main.Text(col, r);
    for (int page : {PageHojo, PageComment, PageChokyo}) card->pagDenma->setCurrentIndex(page);
    EXPECT_EQ(CellsLosingLines(*card->grdDenmaHojo), std::vector<std::string>{});
    // Past comments keep the rows' chosen height; the runner's cells show whole.
    EXPECT_EQ(CellsLosingLines(*card->grdDenmaComment, 2), std::vector<std::string>{});
    EXPECT_EQ(CellsLosingLines(*card->grdDenmaChokyo, 2), std::vector<std::string>{});
    // Every runner row at least as tall as the layout makes it.
    const std::pair<TRichGrid*, int> layout[] = {{card->grdDenmaHojo, 53},
                                                 {card->grdDenmaComment, Config->DenmaCommentCellHeight},
                                                 {card->grdDenmaChokyo, TDenmaGrids::ChokyoRowHeight(12)}};
    for (const auto& [grid, height] : layout)
        for (int r = 1; r <= runners; ++r)
            EXPECT_GE(grid->Cells().RowHeight(r), height) << grid->objectName().toStdString() << " " << r;
    for (int r = 1; r <= runners; ++r) {
        ASSERT_FALSE(main.Text(7, r).empty());
        EXPECT_EQ(card->grdDenmaHojo->Cells().Text(2, r), main.Text(7, r)) << r;
    }
    delete card;
}

// A training line keeps to one line in the face the card uses: the
// centre's name (栗東, 美浦) does not break and the last time does not end
// in the mark.
TEST_F(FormDenma, TrainingLinesShowWhole) {
    Config->ChokyoHyojiHoho = 0;  // every line, so only the width can cut one
    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
    card->resize(1366, 640);
    card->show();
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
    card->ShowRace(0);
    const int64_t horse = card->Race().Members[1].KettoTorokuBango;
    ASSERT_NE(horse, 0);
    {
        TTable t(Dm->conTrain, "坂路調教", "PrimaryKey");
        t.Open();
        for (int centre : {0, 1}) {  // 美浦, 栗東
            t.Append();
            t.SetInteger("トレセン区分", centre);
            t.SetDateTime("調教年月日", EncodeDate(2024, 5, 29 + centre));
            t.SetString("調教時刻", "0600");
            t.SetInt64("血統登録番号", horse);
            const int32_t times[4] = {128, 254, 381, 523}, laps[4] = {128, 126, 127, 142};
            for (int f = 1; f <= 4; ++f) {
                t.SetInteger("ハロンタイム合計" + std::to_string(f), times[f - 1]);
                t.SetInteger("ラップタイム" + std::to_string(f), laps[f - 1]);
            }
            t.Post();
        }
    }
    card->ShowRace(0);
    card->pagDenma->setCurrentIndex(PageChokyo);
    const TGridCells& g = card->grdDenmaChokyo->Cells();
    int lines = 0;
    for (int col = 3; col < g.ColCount(); ++col) {
        const TRichCell& cell = g.Cell(col, 1);
        const TRichGrid::TShownText shown = card->grdDenmaChokyo->ShownText(col, 1);
        lines += static_cast<int>(cell.Lines.size());
        EXPECT_EQ(shown.Lines.size(), cell.Lines.size()) << "col " << col << ": " << g.Text(col, 1);
        EXPECT_FALSE(shown.Elided) << "col " << col << ": " << g.Text(col, 1);
    }
    EXPECT_GE(lines, 2);
    delete card;
}

// The expected-value tab cuts no number at the left: an expected value of
// 2203.9 % built here (50.0 odds at a 44.078 % hit rate) shows whole, and
// so does every other cell, the substitute columns of long 馬単 odds too.
TEST_F(FormDenma, ExpectedValuesShowWhole) {
    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
    card->resize(1366, 690);
    card->show();
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
    card->ShowRace(0);
    TRace& race = card->Race();
    ASSERT_GT(race.TorokuTosu, 0);
    ASSERT_TRUE(race.IsHatsubai(1) && race.HatsubaiFlag[1] == 1 && race.HatsubaiFlag[6] == 1);
    for (int h = 1; h <= race.TorokuTosu; ++h) {
        race.KumibanTable.Tansho[h].Odds = 500;
        race.KumibanTable.Tansho[h].TekichuRitsu = Currency::FromRaw(440780);
        for (int o = 1; o <= race.TorokuTosu; ++o)
            if (o != h) race.KumibanTable.Umatan[h][o].Odds = 99999;
    }
    card->pagDenma->setCurrentIndex(PageKitaichi);
    card->ShowKitaichiPage();
    QApplication::processEvents();

    TDenmaKitaichiTab& tab = card->KitaichiTab();
    const TGridCells& tansho = tab.grdKitaichiTansho->Cells();
    EXPECT_EQ(tansho.Text(TDenmaKitaichi::TcKitai, 2), "2203.9");
    int cells = 0;
    for (TRichGrid* grid : {tab.grdKitaichiTansho, tab.grdKitaichiFukusho, tab.grdKitaichiRensho}) {
        const TGridCells& g = grid->Cells();
        for (int col = 0; col < g.ColCount(); ++col) {
            if (g.ColWidth(col) <= 0) continue;
            for (int row = 1; row < g.RowCount(); ++row) {
                if (g.Text(col, row).empty() || g.SpanOf(col, row).Cols != 1) continue;
                ++cells;
                EXPECT_LE(grid->ContentWidth(col, row), g.ColWidth(col))
                    << grid->objectName().toStdString() << " " << g.Text(col, row);
            }
        }
    }
    EXPECT_GT(cells, 100);
    // The panel of 単勝 and 複勝 shows all their columns.
    int columns = 0;
    for (int col = 0; col < tansho.ColCount(); ++col) columns += tansho.ColWidth(col);
    EXPECT_LE(columns, tab.grdKitaichiTansho->viewport()->width());
    delete card;
}

}  // namespace
