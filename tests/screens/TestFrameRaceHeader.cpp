// The race header frame: its labels by name and the mark rank's colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>

#include "AppFixture.h"
#include "ScreensTestSupport.h"
#include "screens/FrameRaceHeader.h"

namespace {

class RaceHeaderFrame : public TAppFixture {};

// 48 pixels high, and higher where the font needs more: the prizes of the
// lower row are never cut at the bottom, where their commas would look like
// full stops.
TEST_F(RaceHeaderFrame, FortyEightPixelsUnlessTheFontNeedsMore) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new TfraRaceHeader(&host);
    frame->SetLabelText("lblSyokin", "賞金 1着2,400万円 2着960万円");
    layout->addWidget(frame);
    layout->addStretch();
    host.resize(1000, 300);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(frame->height(), 48);
    host.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 14));
    QApplication::processEvents();
    EXPECT_GT(frame->height(), 48);
    for (QLabel* label : frame->findChildren<QLabel*>()) {
        if (label->isHidden()) continue;
        EXPECT_GE(label->height(), label->sizeHint().height()) << label->objectName().toStdString();
        EXPECT_TRUE(frame->rect().contains(label->geometry())) << label->objectName().toStdString();
    }
}

TEST_F(RaceHeaderFrame, RankColourOnLabelsAndRaceNumberBox) {
    TfraRaceHeader frame;
    auto colours = [&] {
        std::vector<QColor> out{frame.txtRaceNo->palette().color(QPalette::Window)};
        for (QLabel* l : {frame.lblKaisaiYMD, frame.lblJomei, frame.lblJoken, frame.lblRaceName})
            out.push_back(l->palette().color(QPalette::WindowText));
        return out;
    };
    const std::vector<QColor> black(5, QColor(Qt::black));
    EXPECT_EQ(colours(), black);  // a race without a mark
    EXPECT_EQ(frame.txtRaceNo->palette().color(QPalette::WindowText), QColor(Qt::white));

    Config->MarkRankColorA = 0x4080FF;  // red in the low byte
    frame.SetRankColor("A");
    EXPECT_EQ(colours(), std::vector<QColor>(5, QColor(0xFF, 0x80, 0x40)));
    frame.SetRankColor("F");
    EXPECT_EQ(colours(), black);
}

TEST_F(RaceHeaderFrame, LabelsByName) {
    TfraRaceHeader frame;
    EXPECT_EQ(frame.LabelText("StaticText2"), "馬場");
    EXPECT_EQ(frame.LabelText("lblSyokin"), "賞金");
    EXPECT_TRUE(frame.lblHatsuBabaJotaiRitsu->isHidden());
    frame.SetLabelText("txtRaceNo", "11");
    frame.SetLabelText("StaticText2", "水分");
    frame.SetLabelVisible("lblJusokuRitsu", true);
    EXPECT_EQ(frame.txtRaceNo->text(), QStringLiteral("11"));
    EXPECT_EQ(frame.LabelText("StaticText2"), "水分");
    EXPECT_FALSE(frame.lblJusokuRitsu->isHidden());
    EXPECT_THROW(frame.SetLabelText("lblNothing", "x"), std::invalid_argument);
}

class RaceHeaderOfDemoRace : public TScreensFixture {};

// The race object fills the frame: the Tokyo open race of the demo day.
TEST_F(RaceHeaderOfDemoRace, FilledByTheRace) {
    auto race = NewRace();
    race->SetRace("05", 11, EncodeDate(2024, 6, 2), 1);
    ASSERT_EQ(race->ReadRaceInfo(), 0);
    TfraRaceHeader frame;
    race->ShowRaceHeader(frame, 0);
    EXPECT_EQ(frame.LabelText("lblKaisaiYMD"), "24/06/02");
    EXPECT_EQ(frame.LabelText("lblJomei"), "東京");
    EXPECT_EQ(frame.LabelText("txtRaceNo"), "11");
    EXPECT_EQ(frame.LabelText("lblRaceName"), race->RaceName);
    EXPECT_EQ(frame.LabelText("txtHassoTime"), "15:45");
    EXPECT_EQ(frame.LabelText("txtTosu"), std::to_string(race->TorokuTosu) + "頭");
    EXPECT_EQ(frame.LabelText("lblSyokin").substr(0, 4), "賞金");
    EXPECT_TRUE(frame.lblJusokuRitsu->isHidden());  // no fill rate read
}

}  // namespace
