/*
 * Checks the functions that fill the search form's selection lists and the code arrays running
 * parallel to them, where position i of the array belongs to item i of the list. The racecourse,
 * weight and race-type lists come from code tables in the test database, so the fixture sets that
 * up first; the others are fixed. Missing table rows and arrays that are too short are covered
 * too, and the functions react to them differently.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceTestSupport.h"
#include "platform/DatabaseTable.h"
#include "race/UnitRaceLists.h"

namespace {

class RaceListsTest : public TRaceFixture {
protected:
    RaceListsTest() {
        SetupDatabase();
        Log->SetShowDialog(false);
    }
    // The codes listed for an area text, from index 1 on; index 0 must be empty.
    std::vector<std::string> Courses(const std::string& areaText) {
        TRaceList area;
        area.Add(areaText);
        area.ItemIndex = 0;
        TRaceList course;
        // The filler "x" shows that index 0 is really written as empty, and the length leaves room
        // for any list built here.
        std::vector<std::string> codes(100, "x");
        TRace::SetJomeiCombo(area, course, codes);
        EXPECT_EQ(course.ItemIndex, 0);
        EXPECT_EQ(codes[0], "");
        EXPECT_EQ(course.Items[0], "");
        // The list's size marks the end of the codes in use, so leftover filler does not reach the
        // caller.
        return std::vector<std::string>(codes.begin() + 1, codes.begin() + static_cast<long>(course.Items.size()));
    }
    static bool Has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    void AddCourse(const char* code) {
        TTable t(Dm->conCode, "コンボ用競馬場コード", "PrimaryKey");
        t.Open();
        // A code already in the table is left alone, since a second row would repeat its primary
        // key.
        if (t.Seek({std::string(code)}, TSeekOption::FirstEq)) return;
        t.Append();
        t.SetString("競馬場コード", code);
        t.SetString("場略名(3文字)", "テ");
        t.Post();
    }
};

}  // namespace

TEST_F(RaceListsTest, RacecoursesByArea) {
    for (const char* code : {"33", "83", "85", "A0"}) AddCourse(code);
    const std::vector<std::string> kanto = Courses("南関東");
    EXPECT_EQ(kanto, (std::vector<std::string>{"42", "43", "44", "45"}));
    const std::vector<std::string> chuo = Courses("中央");
    EXPECT_EQ(chuo.size(), 10u);
    EXPECT_EQ(chuo.front(), "01");
    // The empty text and one that names no known area both lift the area restriction, so central
    // courses such as 05 appear beside regional ones. Codes 33, 85 and A0 are absent from all four
    // lists, although they are in the table.
    for (const char* area : {"地方", "南関東以外の地方", "", "その他"}) {
        const std::vector<std::string> codes = Courses(area);
        EXPECT_TRUE(Has(codes, "83")) << area;
        EXPECT_FALSE(Has(codes, "33")) << area;
        EXPECT_FALSE(Has(codes, "85")) << area;
        EXPECT_FALSE(Has(codes, "A0")) << area;
        EXPECT_EQ(Has(codes, "42"), std::string(area) != "南関東以外の地方") << area;
        EXPECT_EQ(Has(codes, "05"), std::string(area) == "" || std::string(area) == "その他") << area;
    }
}

TEST_F(RaceListsTest, ShortCodeArrayIsReported) {
    TRaceList area, course;
    // Three places are fewer than the courses available: the list ends at three items, the first
    // is still selected, and the shortage is logged instead of thrown.
    std::vector<std::string> codes(3);
    TRace::SetJomeiCombo(area, course, codes);
    EXPECT_EQ(course.Items.size(), 3u);
    EXPECT_EQ(course.ItemIndex, 0);
    EXPECT_TRUE(LogContains("レース検索 - 競馬場コンボ構成"));
}

TEST_F(RaceListsTest, CodeTableLists) {
    TRaceList combo;
    std::vector<uint8_t> codes(64, 77);
    TRace::SetJuryoCombo(combo, codes);
    ASSERT_GT(combo.Items.size(), 2u);
    EXPECT_EQ(combo.Items[1], "ハンデ");
    EXPECT_EQ(codes[1], 1);
    // Index 0 keeps its 77: unlike the racecourse list, this one does not write a code for the
    // blank item.
    EXPECT_EQ(codes[0], 77);

    TTable t(Dm->conCode, "競走種別コード", "PrimaryKey");
    t.Open();
    while (!t.Eof()) t.Delete();
    // The list still holds the weight items, so this also shows that old items are cleared even
    // when the table has no rows; the blank item remains.
    TRace::SetShubetsuCombo(combo, codes);
    EXPECT_EQ(combo.Items, std::vector<std::string>{""});
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "競走種別マスタがありません");
}

TEST_F(RaceListsTest, FixedLists) {
    TRaceList combo;
    std::vector<int32_t> joken(7);
    TRace::SetJokenCombo(combo, joken);
    EXPECT_EQ(joken, (std::vector<int32_t>{0, 5, 10, 16, 701, 703, 999}));
    EXPECT_EQ(combo.Items[6], "オープン");
    std::vector<int32_t> shortJoken(6);
    // Seven places are required; a shorter array throws here, where the racecourse list merely
    // logs.
    EXPECT_THROW(TRace::SetJokenCombo(combo, shortJoken), std::exception);

    TRace::SetTrackCombo(combo);
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"", "芝", "ダート", "障害"}));
    std::string name;
    TRace::GetTrackName(0, name);
    EXPECT_EQ(name, "＊");
    TRace::SetTohyoAreaCombo(combo);
    EXPECT_EQ(combo.Items[3], "地方");
    TRace::SetTohyoAreaComboSim(combo);
    // 地方 is item 1 in this list but item 3 in the one above, so an index from one cannot be used
    // with the other.
    EXPECT_EQ(combo.Items[1], "地方");
    TRace::SetKakeshikiCombo(combo);
    EXPECT_EQ(combo.Items.size(), 8u);
    TRace::SetTanshoRitsuKeisanCombo(combo);
    EXPECT_EQ(combo.Items[5], "単勝率計算式(5)");
    EXPECT_EQ(combo.ItemIndex, -1);
}
