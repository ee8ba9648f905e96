/*
 * Tests the texts a race builds for its prize list, its title lines and its header labels. The
 * fixture fills one race by hand; each test then changes single fields and compares the whole
 * text, padding included. The header goes through TRaceHeaderView, so a fake that records what
 * each label was given takes the place of a window.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "RaceTestSupport.h"
#include "race/RaceHeaderView.h"

namespace {

// Keeps the last text and visibility per label. A label that was never set reads as "" or false,
// so a check for hidden also passes for an untouched label.
class TFakeHeader : public TRaceHeaderView {
public:
    void SetLabelText(const std::string& label, const std::string& text) override { Texts[label] = text; }
    void SetLabelVisible(const std::string& label, bool visible) override { Visible[label] = visible; }
    std::map<std::string, std::string> Texts;
    std::map<std::string, bool> Visible;
};

class RaceHeaderTest : public TRaceFixture {
protected:
    RaceHeaderTest() {
        Race = NewRace();
        TRace& r = *Race;
        r.KaisaiDate = EncodeDate(2024, 6, 2);
        r.KeibajoName = "東京";
        r.RaceNo = 11;
        r.RaceName = "テスト特別";
        r.JokenName = "３歳以上オープン";
        r.JokenText = "オープン";
        r.JuryoText = "別定";
        r.Kyori = 1600;
        r.TrackCode = 11;
        r.CourseKubun = "A";
        r.TorokuTosu = 16;
        r.TenkoText = "晴";
        r.BabaText = "良";
        r.HassoJikoku = "1540";
        // Prizes are in units of 100 yen: 5000 is 500,000 yen, shown as 50万円.
        r.Honshokin[1] = 5000;
        r.Honshokin[2] = 1550;
        r.Honshokin[3] = 500;
    }
    std::unique_ptr<TRace> Race;
};

}  // namespace

// Amounts in 万円 drop the remainder: 1550 is 155,000 yen and gives 15万円, 123456 gives 1,234万円. The
// 500 case, 50,000 yen, is written out in yen.
TEST_F(RaceHeaderTest, PrizeTexts) {
    struct Case {
        const char* Label;
        int32_t Prize;
        const char* Text;
    } cases[] = {
        {"1着", 5000, "1着50万円  "}, {"2着", 1550, "2着15万円  "},   {"3着", 500, "3着50,000円  "},
        {"4着", 0, ""},               {"5着", 0, ""},                 {"5着", 300, "5着30,000円"},
        {"1着", 123456, "1着1,234万円  "},
    };
    for (const Case& c : cases) {
        // The old text shows that a prize of 0 empties the string instead of leaving it alone.
        std::string text = "old";
        TRace::GetShokinText(c.Label, c.Prize, text);
        EXPECT_EQ(text, c.Text) << c.Label << c.Prize;
    }
}

TEST_F(RaceHeaderTest, Titles) {
    std::string text;
    Race->GetKyoriCourseText(text);
    EXPECT_EQ(text, "芝1600ｍ Aｺｰｽ ");
    Race->GetRaceTitle(text);
    // The full title takes JokenName, the fixed-width one below JokenText; RaceName appears in
    // neither.
    EXPECT_EQ(text, "24/06/02 東京11R ３歳以上オープン 芝1600ｍ Aｺｰｽ  16頭 晴 良 15:40");

    // Course and race number of 7 bytes take 7 positions, longer ones 9.
    Race->GetRaceTitleKoteicho(text);
    EXPECT_EQ(text, "24/06/02 東京11R オープン         別定   芝1600m 16頭 晴     良    15:40");
    Race->KeibajoName = "名古屋";
    Race->RaceNo = 1;
    Race->JokenText = "サラ系３歳以上オープン";  // cut at 16 bytes
    Race->TorokuTosu = 9;
    Race->GetRaceTitleKoteicho(text);
    EXPECT_EQ(text, "24/06/02 名古屋1R  サラ系３歳以上オ 別定   芝1600m 9頭  晴     良    15:40");
    // A cut never splits a double-byte character.
    Race->JuryoText = "A馬齢重量";
    // The weight column is 6 bytes wide at two bytes per Japanese character. A馬齢 takes 5 and 重
    // would need 7, so the cut falls at 5 and a space fills the column, followed by the separator.
    Race->GetRaceTitleKoteicho(text);
    EXPECT_NE(text.find(" A馬齢  芝1600m"), std::string::npos);
}

TEST_F(RaceHeaderTest, HeaderLabels) {
    // The same fake serves every call below, so a label that a call does not set keeps its earlier
    // value.
    TFakeHeader h;
    Race->ShowRaceHeader(h, 0);
    EXPECT_EQ(h.Texts["lblKaisaiYMD"], "24/06/02");
    EXPECT_EQ(h.Texts["txtRaceNo"], "11");
    EXPECT_EQ(h.Texts["StaticText2"], "馬場");
    EXPECT_EQ(h.Texts["txtKyoriString"], "芝1600ｍ Aｺｰｽ ");
    EXPECT_EQ(h.Texts["txtTosu"], "16頭");
    EXPECT_EQ(h.Texts["txtHassoTime"], "15:40");
    EXPECT_EQ(h.Texts["lblSyokin"], "賞金 1着50万円  2着15万円  3着50,000円  ");
    EXPECT_FALSE(h.Visible["lblJusokuRitsu"]);
    EXPECT_FALSE(h.Visible["lblHatsuBabaJotaiRitsu"]);

    // Banei: water content instead of going; a race without distance keeps the caption.
    Race->Kyori = 200;
    Race->BabaText = "2.5";
    Race->ShowRaceHeader(h, 0);
    EXPECT_EQ(h.Texts["StaticText2"], "水分");
    EXPECT_EQ(h.Texts["txtBabaJotai"], "2.5");
    // This has to follow the Banei call: 水分 is still there because a distance of 0 leaves the
    // caption as that call set it.
    Race->Kyori = 0;
    Race->ShowRaceHeader(h, 0);
    EXPECT_EQ(h.Texts["StaticText2"], "水分");
    EXPECT_EQ(h.Texts["txtKyoriString"], "");

    // Fill rate: ratios only in the normal mode.
    Race->JusokuRitsuText = "085";
    // Each ratio gets its own value, so a label that read the wrong slot would show: 10 comes from
    // slot 1, 60 from slot 6.
    for (int i = 1; i <= 6; ++i) Race->ShosoRitsu[i] = static_cast<uint8_t>(i * 10);
    Race->ShowRaceHeader(h, 0);
    EXPECT_TRUE(h.Visible["lblJusokuRitsu"]);
    EXPECT_EQ(h.Texts["lblJusokuRitsu"], "充足率 85");
    EXPECT_TRUE(h.Visible["lblHatsuSyussoRitsu"]);
    EXPECT_EQ(h.Texts["lblHatsuSyussoRitsu"], "初出走 10");
    EXPECT_EQ(h.Texts["lblHatsuBabaJotaiRitsu"], "初状態 60");
    Race->ShowRaceHeader(h, 1);
    EXPECT_EQ(h.Texts["lblJusokuRitsu"], "経験率 85");
    // The label was visible after the previous call, so mode 1 must hide it actively.
    EXPECT_FALSE(h.Visible["lblHatsuSyussoRitsu"]);
    EXPECT_FALSE(h.Visible["lblYasumiakeRitsu"]);
}
