// The race card window offscreen: opened on three demo races, paged with
// 次 and 前, closed with its settings saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <set>

#include "ScreensTestSupport.h"
#include "app/UnitChildWindowHooks.h"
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

// Maximised in the MDI area of a 1366 x 768 screen, on every page and in
// every method of the voting bar, the card asks for the same width and no
// more than the area has; at that width the right panel and every button
// lie inside the card, the grids scrolling inside themselves.
TEST_F(FormDenma, FitsANarrowScreenInEveryVotingMethod) {
    constexpr int kScreenWidth = 1366;
    QMdiArea area;
    area.resize(kScreenWidth, 690);
    area.show();
    ChildWindowHooks().AddMdiChild = [&](QWidget* form) { area.addSubWindow(form)->show(); };
    Config->ChildFormMaximize = true;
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
            widths.insert(width);
        }
    }
    EXPECT_EQ(widths.size(), 1u);

    card->pagDenma->setCurrentIndex(PageMain);
    card->cboHoshiki->setCurrentIndex(0);
    card->cboHoshikiChange();
    QApplication::processEvents();
    ASSERT_LE(card->width(), kScreenWidth);
    for (QWidget* w : std::initializer_list<QWidget*>{card->pnlRaceInfo, card->btnPrior, card->btnNext,
                                                       card->btnClose, card->btnSokuhoGet, card->btnRacingViewer,
                                                       card->btnTohyo1, card->btnTohyo2, card->cboHoshiki}) {
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(card->rect().contains(QRect(w->mapTo(card.data(), QPoint(0, 0)), w->size())))
            << w->objectName().toStdString();
    }
    EXPECT_TRUE(card->grdDenmaMain->horizontalScrollBar()->isVisible());  // the past races scroll in the grid
    ChildWindowHooks() = TChildWindowHooks{};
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
