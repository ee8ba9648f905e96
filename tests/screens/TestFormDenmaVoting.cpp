// The race card's vote buttons offscreen on a demo race, the navigation
// and the IPAT pad recording what they are handed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ScreensTestSupport.h"
#include "app/UnitChildWindowHooks.h"
#include "platform/RichGridQt.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaSeisekiCells.h"
#include "screens/FormDenma.h"
#include "screens/FormSeiseki.h"
#include "platform/TextQt.h"
#include <QAction>
#include <QMenu>

namespace {

class FormDenmaVoting : public TScreensFixture {
protected:
    FormDenmaVoting() {
        Config->SelectSisuCode = "VMRJRA";
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
    }
    ~FormDenmaVoting() override { ChildWindowHooks() = TChildWindowHooks{}; }
};

TEST_F(FormDenmaVoting, TwoWinnersAndTohyoOpenTheNavigation) {
    std::vector<TDenmaNaviCall> navi;
    int pads = 0;
    TDenmaHooks hooks;
    hooks.CallBakenNavi = [&](const TDenmaNaviCall& c) { navi.push_back(c); };
    hooks.ShowIpatStandard = [&](const _TohyoYoko&) { ++pads; };
    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, hooks);
    card->resize(1000, 700);
    card->show();
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
    card->ShowRace(0);
    ASSERT_GT(card->Race().TorokuTosu, 2);
    ASSERT_TRUE(card->btnTohyo1->isEnabled());
    EXPECT_TRUE(card->btnTohyo2->isVisible());

    // Nothing ticked on a JRA race: the IPAT pad.
    card->btnTohyo1->click();
    EXPECT_EQ(pads, 1);

    // 1着 on runners 1 and 2, clicked on their boxes.
    TRichGrid* grid = card->grdDenmaMain;
    QApplication::processEvents();
    for (int row : {1, 2}) {
        const QRect box = grid->CheckBoxRect(3, row);
        ASSERT_FALSE(box.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
        EXPECT_EQ(card->Race().Members[row].CheckMark[1], 1) << row;
    }
    card->btnTohyo1->click();
    ASSERT_EQ(navi.size(), 1u);
    EXPECT_EQ(navi[0].NaviKubun, 1);
    std::vector<std::pair<int, int>> rows;
    for (const TDenmaKaimeSet& s : navi[0].Rows) rows.emplace_back(s.Kakeshiki, s.Hoshiki);
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{1, 0}, {6, 19}, {8, 19}}));
    EXPECT_EQ(navi[0].SisuPos, card->SisuIndex());
    // The race's bet list holds row 1 (単勝 of the two winners).
    EXPECT_EQ(card->Race().KaimeCount, 2);
    EXPECT_TRUE(card->isEnabled());

    // ボックス of ３連単 counts on the window and clears the marks.
    card->cboHoshiki->setCurrentIndex(TDenmaCheck::Box);
    card->cboHoshikiChange();
    EXPECT_EQ(card->Race().Members[1].CheckMark[1], 0);
    EXPECT_FALSE(card->btnTohyo2->isVisible());
    EXPECT_TRUE(card->edtPackTensu->isVisible());
    delete card;
}

TEST_F(FormDenmaVoting, PastCellMenuAndDoubleClick) {
    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
    card->ShowRace(0);
    TRichGrid* grid = card->grdDenmaMain;
    const int first = card->Grids().Col(P9);
    int row = 0;
    for (int r = 1; r <= card->Race().TorokuTosu && row == 0; ++r)
        if (!grid->Cells().Text(first, r).empty()) row = r;
    ASSERT_GT(row, 0) << "no past cell on the demo race";
    grid->OnRightClickCell(first, row);
    ASSERT_EQ(grid->PopupMenu, card->popMarkRace);
    EXPECT_FALSE(card->mnuRV->isVisible());  // no JV-Link
    const TDenmaClickContext& c = card->Check().Context();
    EXPECT_EQ(c.KakoRaceDate, EncodeDate(2024, 5, 26));
    grid->OnRightClickCell(7, row);
    EXPECT_EQ(grid->PopupMenu, card->popMarkHorse);
    EXPECT_NE(card->popMarkHorse->actions().at(0)->text().indexOf(Cp932ToQString("をランクAに設定")), -1);
    card->popMarkHorse->actions().at(1)->trigger();  // B
    EXPECT_EQ(card->Race().Members[row].MarkHorseRank, "B");
    // The past race's mark reloads the card and colours its cell; the header
    // panel's menu marks the shown race.
    grid->OnRightClickCell(first, row);
    card->popMarkRace->findChild<QAction*>(QStringLiteral("mnuMarkRaceC"))->trigger();
    EXPECT_EQ(card->Race().Members[row].Seiseki.at(0).RaceMarkRank, "C");
    card->popCurrentMarkRace->findChild<QAction*>(QStringLiteral("mnuCurrentMarkRankA"))->trigger();
    EXPECT_EQ(card->Race().RaceMarkRank, "A");
    grid->OnRightClickCell(card->Grids().Col(P9) + 20, row);
    EXPECT_EQ(grid->PopupMenu, nullptr);

    // Fixed columns up to the clicked header, and back.
    grid->OnRightClickCell(7, 0);
    ASSERT_EQ(grid->PopupMenu, card->popFixedCol);
    card->popFixedCol->actions().at(0)->trigger();
    EXPECT_EQ(grid->Cells().FixedCols(), 8);
    EXPECT_EQ(Config->DenmaFixedCol, 8);
    card->popFixedCol->actions().at(1)->trigger();
    EXPECT_EQ(grid->Cells().FixedCols(), 0);
    EXPECT_EQ(Config->DenmaFixedCol, 0);

    // Overseas and pre-1986 races are refused; another opens alone in the
    // results window.
    const int index = card->Grids().SeisekiCells().CellIndexAt(first, row);
    TSeisekiCell& cell = card->Race().Members[row].Seiseki.at(static_cast<size_t>(index));
    const TSeisekiCell kept = cell;
    cell.DataKubun = "B";
    grid->OnDblClickCell(first, row);
    cell = kept;
    cell.KaisaiDate = EncodeDate(1985, 12, 31);
    grid->OnDblClickCell(first, row);
    cell = kept;
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    EXPECT_EQ(Ui.Boxes[0].Text, "海外成績は参照できません");
    EXPECT_EQ(Ui.Boxes[1].Text, "1986年以前の成績は参照できません");
    EXPECT_EQ(frmSeiseki, nullptr);
    grid->OnDblClickCell(first, row);
    ASSERT_NE(frmSeiseki, nullptr);
    EXPECT_EQ(frmSeiseki->Presenter.RaceInfo().RaceDate, EncodeDate(2024, 5, 26));
    delete frmSeiseki;
    delete card;
}

// A click refused while the live timer holds the busy state leaves no tick;
// an accepted correction stores once and moves the selection one row down.
TEST_F(FormDenmaVoting, RefusedClickAndCorrectionMove) {
    Config->DenmaHoseiNyuryoku = true;
    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
    card->resize(1000, 700);
    card->show();
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
    card->ShowRace(0);
    QApplication::processEvents();
    TRichGrid* grid = card->grdDenmaMain;
    {
        TDenmaPresenter::TBusyScope busy(card->Presenter());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CheckBoxRect(3, 1).center());
        EXPECT_FALSE(grid->Cells().Cell(3, 1).Checked);
        EXPECT_EQ(card->Race().Members[1].CheckMark[1], 0);
        const int hoshiki = card->cboHoshiki->currentIndex();
        card->cboHoshiki->setCurrentIndex(hoshiki == 0 ? 1 : 0);
        card->cboHoshikiChange();
        EXPECT_EQ(card->cboHoshiki->currentIndex(), hoshiki);
    }

    const int col = card->Grids().Col(P1);
    const QModelIndex index = grid->model()->index(1, col);
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("1.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate's queued commit
    QApplication::processEvents();  // the move it asks for
    EXPECT_EQ(grid->Cells().Text(col, 1), "1.5");
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->currentIndex().column(), col);
    delete card;
}

}  // namespace
