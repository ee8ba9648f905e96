// The results window on the demo JRA day: the race card's entry points, the
// payouts of Tokyo 1R, paging with 次 and 前, and the sizes kept on closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ScreensTestSupport.h"
#include "platform/RichGridQt.h"
#include "screens/FormSeiseki.h"
#include "screens/FrameRaceHeader.h"

namespace {

class SeisekiWindow : public TScreensFixture {};

TEST_F(SeisekiWindow, DemoDayPagesThroughTokyo) {
    auto* form = TfrmSeiseki::FindOrCreate();
    ASSERT_EQ(frmSeiseki, form);
    EXPECT_EQ(TfrmSeiseki::FindOrCreate(), form);
    EXPECT_EQ(form->objectName(), QStringLiteral("frmSeiseki"));
    const TDateTime day = EncodeDate(2024, 6, 2);
    form->SetRaceKeyCount(12);
    for (int i = 0; i < 12; ++i) form->SetRaceKey(i, "05", static_cast<uint8_t>(i + 1), day);
    form->ShowRaceIndex(0);
    form->show();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(form->fraRaceHeader2->LabelText("lblJomei"), "東京");
    EXPECT_EQ(form->fraRaceHeader2->LabelText("txtRaceNo"), "1");
    EXPECT_TRUE(form->btnPrior->isHidden());
    EXPECT_FALSE(form->btnNext->isHidden());
    EXPECT_FALSE(form->grdSeisekiMain->isHidden());
    EXPECT_TRUE(form->isEnabled());
    const TGridCells& main = form->grdSeisekiMain->Cells();
    ASSERT_GT(main.RowCount(), 2);
    EXPECT_EQ(main.Text(0, 1), "1");
    EXPECT_EQ(main.Text(0, 0), "着");
    const TGridCells& haito = form->grdHaito->Cells();
    EXPECT_EQ(haito.Text(0, 0), "単勝");
    const std::string tansho = haito.Text(2, 0);
    ASSERT_GE(tansho.size(), 2u);
    EXPECT_EQ(tansho.substr(tansho.size() - 2), "円");
    // The 単勝 winner is the horse placed first.
    EXPECT_EQ(std::stoi(haito.Text(1, 0)), static_cast<int>(main.Cell(1, 1).Number()));
    EXPECT_GT(form->grdHaito->height(), 2);
    EXPECT_FALSE(form->lblLapTime->text().isEmpty());
    // Every payout and label whole, the largest amount a payout row holds too.
    TGridCells& amounts = form->grdHaito->Cells();
    amounts.SetText(14, 1, "999999999円");
    for (int row = 0; row < amounts.RowCount(); ++row)
        for (int col = 0; col < amounts.ColCount(); ++col)
            EXPECT_FALSE(form->grdHaito->ShownText(col, row).Elided) << amounts.Text(col, row);

    QTest::mouseClick(form->btnNext, Qt::LeftButton);
    EXPECT_EQ(form->Presenter.Position(), 1);
    EXPECT_EQ(form->fraRaceHeader2->LabelText("txtRaceNo"), "2");
    EXPECT_FALSE(form->btnPrior->isHidden());
    QTest::mouseClick(form->btnPrior, Qt::LeftButton);
    EXPECT_EQ(form->fraRaceHeader2->LabelText("txtRaceNo"), "1");

    form->Redisplay();
    EXPECT_TRUE(Logged("[競走成績] 再表示メソッド"));
    EXPECT_EQ(form->fraRaceHeader2->LabelText("txtRaceNo"), "1");

    form->resize(form->width() + 40, form->height() + 30);
    const int width = form->width(), height = form->height();
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmSeiseki, nullptr);
    EXPECT_EQ(Config->FormSeisekiWidth, width);
    EXPECT_EQ(Config->FormSeisekiHeight, height);
    EXPECT_TRUE(Logged("[競走成績] 終了"));
}

// In a larger face, whose lines need more than the layout's pixels, the
// race header and the payout panel grow: the prizes and the corner orders
// beside the payouts are not cut at the bottom, where their commas would
// look like full stops.
TEST_F(SeisekiWindow, PanelsGrowForALargerFont) {
    struct TAppFont {
        QFont Saved = QApplication::font();
        ~TAppFont() { QApplication::setFont(Saved); }
    } restore;
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 12));
    auto* form = TfrmSeiseki::FindOrCreate();
    form->SetRaceKeyCount(1);
    form->SetRaceKey(0, "05", 1, EncodeDate(2024, 6, 2));
    form->ShowRaceIndex(0);
    form->show();
    QApplication::processEvents();
    std::vector<QLabel*> labels(form->lblTsukaIchi.begin(), form->lblTsukaIchi.end());
    labels.push_back(form->fraRaceHeader2->lblSyokin);
    for (QLabel* label : labels) {
        ASSERT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
        EXPECT_GE(label->height(), label->sizeHint().height()) << label->objectName().toStdString();
        QWidget* panel = label == labels.back() ? static_cast<QWidget*>(form->fraRaceHeader2) : form->pnlSubInfo;
        EXPECT_TRUE(panel->rect().contains(QRect(label->mapTo(panel, QPoint(0, 0)), label->size())))
            << label->objectName().toStdString();
    }
    delete form;
}

}  // namespace
