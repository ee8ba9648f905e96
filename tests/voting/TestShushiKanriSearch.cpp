// The bet-history search: the date check, the detail query on レース詳細,
// the day files read and settled, the grid texts and the condition lists.
#include <gtest/gtest.h>

#include <filesystem>

#include "../race/RaceTestSupport.h"
#include "platform/Database.h"
#include "voting/UnitShushiKanriSearch.h"
#include "voting/UnitTohyoLog.h"

namespace {

// Day files carry three such masks of 18 characters in a row, so the tests join them with Empty in
// the unused places.
std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[h - 1] = '1';
    return m;
}
const std::string Empty = Mask({});

class BetHistory : public TRaceFixture {
protected:
    BetHistory() {
        Log->SetShowDialog(false);
        // The database has to be set up first, since both objects below are given Dm->conRace, and
        // Kanri must exist before S is built on it.
        SetupDatabase();
        Kanri = std::make_unique<TShushiKanri>(Dm->conRace);
        S = std::make_unique<TShushiKanriSearch>(*Kanri, Dm->conRace, TohyoLogDir());
    }
    // An unsettled day-file line as DivideLog writes it.
    static std::string Line(const std::string& ymd, const std::string& course, int race, int kakeshiki,
                            const std::string& hoshiki, const std::string& masks, int units) {
        // The race gets two digits, so that course 05 and race 1 form "0501" in the race key.
        char no[8];
        std::snprintf(no, sizeof no, "%.2d", race);
        return JoinTohyoRecord({"KOBELLOG001", ymd, "0001", "09:41", "00", ymd, course, no,
                                std::to_string(kakeshiki), hoshiki, masks, "0", std::to_string(units), "ABC*****",
                                "1"});
    }
    void WriteDay(const std::string& prefix, const std::string& ymd, const std::vector<std::string>& lines) {
        const std::string path = TohyoRirekiDayFile(TohyoLogDir(), prefix, ymd);
        // The folder for the day may not exist yet. An existing file of that day is replaced as a
        // whole, not extended.
        ForceDirectories(ExtractFilePath(path));
        WriteFileAtomic(path, JoinLinesCrLf(lines));
    }
    // One row of レース詳細.
    void AddRace(TDateTime date, const std::string& course, int race, int kyori, int track,
                 const std::string& turf = "1", const std::string& dirt = "1", int tosu = 16) {
        TStatement st(Dm->conRace,
                      "insert into \"レース詳細\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"距離\", "
                      "\"トラックコード\", \"芝馬場状態コード\", \"ダート馬場状態コード\", \"登録頭数\") "
                      "values (:d, :c, :r, :k, :t, :s, :a, :n)");
        st.SetParam("d", date);
        st.SetParam("c", course);
        st.SetParam("r", race);
        st.SetParam("k", kyori);
        st.SetParam("t", track);
        st.SetParam("s", turf);
        st.SetParam("a", dirt);
        st.SetParam("n", tosu);
        st.ExecSQL();
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }
    // A detail search over June 2024.
    static TShushiJoken Detail() {
        TShushiJoken j;
        // Method 1 goes through レース詳細, so only races with a row there are found. The day is left
        // blank to cover the whole month.
        j.Hoho = 1;
        j.YY1 = "2024";
        j.MM1 = "6";
        return j;
    }
    std::unique_ptr<TShushiKanri> Kanri;
    std::unique_ptr<TShushiKanriSearch> S;
};

TEST_F(BetHistory, DateCheck) {
    struct Case {
        const char *y1, *m1, *d1;
        bool range;
        const char *y2, *m2, *d2;
        const char* message;  // "" when accepted
        TShushiField focus;
        TDateTime start, end;
    };
    const TDateTime none;
    // Blank and "*" both mean not given. A year alone covers 1 January to 31 December, year and
    // month run to the last day of the month, 30 June here, and nothing at all means 1986 to 2099.
    // A month needs its year and a day needs its month. 2014/2/30 passes those rules and fails
    // only as a date, with the focus on the year. When DateRange is set, the second date obeys the
    // same rules and its faults point to YY2.
    const Case cases[] = {
        {"2014", "", "", false, "", "", "", "", TShushiField::None, EncodeDate(2014, 1, 1), EncodeDate(2014, 12, 31)},
        {"2014", "6", "", false, "", "", "", "", TShushiField::None, EncodeDate(2014, 6, 1), EncodeDate(2014, 6, 30)},
        {"2014", "*", "*", false, "", "", "", "", TShushiField::None, EncodeDate(2014, 1, 1),
         EncodeDate(2014, 12, 31)},
        {"", "", "", false, "", "", "", "", TShushiField::None, EncodeDate(1986, 1, 1), EncodeDate(2099, 12, 31)},
        {"2014", "12", "28", true, "2015", "1", "4", "", TShushiField::None, EncodeDate(2014, 12, 28),
         EncodeDate(2015, 1, 4)},
        {"", "6", "", false, "", "", "", "月を指定する場合は年の指定も必要です", TShushiField::YY1, none, none},
        {"*", "6", "", false, "", "", "", "月を指定する場合は年の指定も必要です", TShushiField::YY1, none, none},
        {"20a4", "", "", false, "", "", "", "年を正しく指定して下さい", TShushiField::YY1, none, none},
        {"2014", "0", "", false, "", "", "", "月を正しく指定して下さい", TShushiField::MM1, none, none},
        {"2014", "", "3", false, "", "", "", "日を指定する場合は月の指定も必要です", TShushiField::MM1, none, none},
        {"", "", "3", false, "", "", "", "日を指定する場合は年の指定も必要です", TShushiField::YY1, none, none},
        {"2014", "2", "30", false, "", "", "", "日付の値が不正です", TShushiField::YY1, none, none},
        {"2014", "2", "", true, "", "3", "", "月を指定する場合は年の指定も必要です", TShushiField::YY2, none, none},
        {"2014", "2", "", true, "2014", "2", "30", "日付の値が不正です", TShushiField::YY2, none, none},
    };
    for (const Case& c : cases) {
        Ui.Boxes.clear();
        // S is shared by the cases, so the focus of a refused one could otherwise carry over to
        // the next.
        S->Focus = TShushiField::None;
        TShushiJoken j;
        j.YY1 = c.y1, j.MM1 = c.m1, j.DD1 = c.d1, j.DateRange = c.range, j.YY2 = c.y2, j.MM2 = c.m2, j.DD2 = c.d2;
        const int r = S->CheckKensakuJoken(j);
        SCOPED_TRACE(std::string(c.y1) + "/" + c.m1 + "/" + c.d1 + " " + c.y2 + "/" + c.m2 + "/" + c.d2);
        if (*c.message == 0) {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(Ui.Boxes.empty());
            EXPECT_EQ(S->StartDate.Value, c.start.Value);
            EXPECT_EQ(S->EndDate.Value, c.end.Value);
        } else {
            EXPECT_EQ(r, -900);
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Text, c.message);
            EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
            EXPECT_EQ(S->Focus, c.focus);
        }
    }
}

TEST_F(BetHistory, ARangeOverTheNewYearReadsBothMonthFoldersAndKeepsItsEightDays) {
    std::vector<std::string> days;
    // Twelve files run from 26 December to 6 January, of which 28 December to 4 January must be
    // found. The 29th goes to a sknar file, so the search has to read both prefixes and still
    // return the days in order.
    for (int d = 26; d <= 31; ++d) days.push_back("201412" + std::to_string(d));
    for (int d = 1; d <= 6; ++d) days.push_back("2015010" + std::to_string(d));
    for (const std::string& ymd : days) WriteDay(ymd == "20141229" ? "sknar" : "skjra", ymd,
                                                 {Line(ymd, "05", 1, 1, "0", Mask({1}) + Empty + Empty, 1)});
    TShushiJoken j;
    j.YY1 = "2014", j.MM1 = "12", j.DD1 = "28", j.DateRange = true, j.YY2 = "2015", j.MM2 = "1", j.DD2 = "4";
    ASSERT_EQ(S->Search(j), 0);
    std::vector<std::string> found;
    for (const _DetailBetInfo& d : S->Details) found.push_back(d.RaceDate);
    EXPECT_EQ(found, (std::vector<std::string>{"20141228", "20141229", "20141230", "20141231", "20150101",
                                               "20150102", "20150103", "20150104"}));
    EXPECT_EQ(S->Work[0].substr(0, 12), "201412280501");  // field 0 is the race key
}

TEST_F(BetHistory, DetailQuery) {
    const TDateTime day = EncodeDate(2024, 6, 2);
    AddRace(day, "05", 1, 1200, 23, "1", "3");   // dirt, going 3
    AddRace(day, "05", 2, 1600, 11, "1", "1");   // turf, going 1
    AddRace(day, "05", 3, 2000, 17, "2", "1");   // turf, going 2
    AddRace(day, "05", 4, 200, 11, "4", "4");    // 200 m, going 4
    AddRace(day, "44", 1, 1400, 24, "1", "2");   // regional dirt
    AddRace(day, "05", 5, 3000, 51, "1", "1");   // obstacle
    struct Case {
        const char* name;
        std::function<void(TShushiJoken&)> set;
        std::vector<std::string> races;  // course + race number
    };
    // The going is read from the column that fits the track: race 1 is dirt with going 3, so
    // BabaCode 1 drops it although its turf column holds 1, while race 4 stays because at 200 m
    // the going is not compared. A distance bound may stand alone and includes its own value: from
    // 1600 finds 1600, 2000 and 3000, up to 1400 finds 1400, 1200 and 200. A course code wins over
    // the area, so 地方 with "05" still finds course 05.
    const Case cases[] = {
        {"lower distance alone", [](TShushiJoken& j) { j.KyoriRange = true, j.Kyori1 = "1600"; },
         {"0502", "0503", "0505"}},
        {"upper distance alone", [](TShushiJoken& j) { j.KyoriRange = true, j.Kyori2 = "1400"; },
         {"4401", "0501", "0504"}},
        {"one distance", [](TShushiJoken& j) { j.Kyori1 = "1600"; }, {"0502"}},
        {"going kept by 200 m", [](TShushiJoken& j) { j.BabaCode = 1; }, {"0502", "0504", "0505"}},
        {"central", [](TShushiJoken& j) { j.Area = "中央"; }, {"0501", "0502", "0503", "0504", "0505"}},
        {"regional", [](TShushiJoken& j) { j.Area = "地方"; }, {"4401"}},
        {"course", [](TShushiJoken& j) { j.Area = "地方", j.JomeiCode = "05"; },
         {"0501", "0502", "0503", "0504", "0505"}},
        {"coarse turf", [](TShushiJoken& j) { j.TrackIndex = 1; }, {"0502", "0503", "0504"}},
        {"coarse dirt", [](TShushiJoken& j) { j.TrackIndex = 2; }, {"4401", "0501"}},
        {"coarse obstacle", [](TShushiJoken& j) { j.TrackIndex = 3; }, {"0505"}},
        {"detailed track", [](TShushiJoken& j) { j.TrackDetail = true, j.TrackIndex = 3, j.TrackCode = 17; },
         {"0503"}},
        {"runners", [](TShushiJoken& j) { j.Tosu1 = "16"; }, {"4401", "0501", "0502", "0503", "0504", "0505"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TShushiJoken j = Detail();
        c.set(j);
        S->Clear();
        // This check sets StartDate and EndDate, so it runs before the query is opened.
        ASSERT_EQ(S->CheckKensakuJoken(j), 0);
        ASSERT_EQ(S->OpenRaceQuery(j), 0);
        std::vector<std::string> races;
        // A key is date, course and race; dropping the eight characters of the date leaves for
        // instance "0502".
        for (const std::string& k : S->RaceKeys) races.push_back(k.substr(8));
        // Both sides are sorted, as the order of the keys is not under test here.
        std::sort(races.begin(), races.end());
        std::vector<std::string> want = c.races;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(races, want);
    }
    EXPECT_TRUE(Ui.Boxes.empty());

    // Nothing matches: that message alone.
    TShushiJoken j = Detail();
    j.Kyori1 = "1000";
    // No race in the table runs over 1000 m. The search stops there with its own message and does
    // not add the one for missing bet history.
    EXPECT_EQ(S->Search(j), -902);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"条件に一致するレースがありません"});
    // A distance that is no number is refused before any query.
    Ui.Boxes.clear();
    // Zero is refused like text that is no number, and the focus names the field to correct.
    j.KyoriRange = true, j.Kyori2 = "0";
    EXPECT_EQ(S->Search(j), -900);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"距離を正しく指定して下さい"});
    EXPECT_EQ(S->Focus, TShushiField::Kyori2);
}

TEST_F(BetHistory, BetTypeFilterKeepsTheOtherTypesOut) {
    AddRace(EncodeDate(2024, 6, 2), "05", 11, 1600, 11);
    WriteDay("skjra", "20240602",
             {Line("20240602", "05", 11, 1, "0", Mask({1}) + Empty + Empty, 1),
              Line("20240602", "05", 11, 4, "2", Mask({1, 2, 3}) + Empty + Empty, 1),
              Line("20240602", "05", 12, 1, "0", Mask({2}) + Empty + Empty, 1)});
    TShushiJoken j = Detail();
    // 4 keeps only the 馬連 ticket; the 0 set further down means no filter.
    j.Kakeshiki = 4;
    ASSERT_EQ(S->Search(j), 0);
    ASSERT_EQ(S->Details.size(), 1u);
    EXPECT_EQ(S->Details[0].Kakeshiki, 4);
    j.Kakeshiki = 0;
    ASSERT_EQ(S->Search(j), 0);
    EXPECT_EQ(S->Details.size(), 2u);  // race 12 is not in レース詳細
}

TEST_F(BetHistory, UnpaidRaceAndSettledFiles) {
    // No payout row yet: the lines get their points and stake, no settlement.
    const std::string path = TohyoRirekiDayFile(TohyoLogDir(), "skjra", "20240602");
    // Three pairs at two units make 3 points x 200 = 600. The line has 15 fields and no results
    // yet.
    WriteDay("skjra", "20240602", {Line("20240602", "05", 11, 4, "2", Mask({1, 2, 3}) + Empty + Empty, 2)});
    TShushiJoken j;
    j.YY1 = "2024", j.MM1 = "6", j.DD1 = "2";
    ASSERT_EQ(S->Search(j), 0);
    ASSERT_EQ(S->RaceRows().size(), 1u);
    // The race row shows 600 staked and a balance of -600 although nothing is settled. The totals
    // row below counts the race but leaves its amounts at 0, as unsettled stakes are not summed
    // there.
    EXPECT_EQ(S->RaceRows()[0], (TGridRow{"", "2024/06/02", "東京", "11", "1", "3", "600", "", "0", "0", "-600"}));
    const std::vector<TGridRow> detail = S->DetailRows("20240602", "05", 11);
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0][5], "馬連 BOX 1,2,3");
    // Blank while the line is unsettled; the same cell shows "×" once the settled flag is set
    // further down.
    EXPECT_EQ(detail[0][9], "");
    EXPECT_EQ(S->GokeiRow(), (TGridRow{"1", "0", "0", "0", "0", "0", "0.0%", "0.0%"}));

    // Once every line is settled the file is left alone.
    std::string settled;
    ASSERT_TRUE(ReadFileBytes(path, settled));
    std::vector<std::string> f = SplitTohyoRecord(SplitLines(settled)[0]);
    // Field 17 is the settled flag. It exists only because the first search wrote the padded line
    // back to the file; the line as first written ended at field 14.
    f[17] = "1";
    WriteDay("skjra", "20240602", {JoinTohyoRecord(f)});
    // The file is dated back an hour, so that a rewrite with identical bytes would still show in
    // its time.
    const auto stamp = std::filesystem::last_write_time(ToPath(path)) - std::chrono::hours(1);
    std::filesystem::last_write_time(ToPath(path), stamp);
    ASSERT_TRUE(ReadFileBytes(path, settled));
    ASSERT_EQ(S->Search(j), 0);
    std::string after;
    ASSERT_TRUE(ReadFileBytes(path, after));
    EXPECT_EQ(after, settled);
    EXPECT_EQ(std::filesystem::last_write_time(ToPath(path)), stamp);
    EXPECT_EQ(S->DetailRows("20240602", "05", 11)[0][9], "×");

    // Nothing found: the message, no rows, a blank totals row.
    Ui.Boxes.clear();
    j.YY1 = "2023";
    // -1 marks an empty result, apart from -900 for refused conditions and -902 for no matching
    // race.
    EXPECT_EQ(S->Search(j), -1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"該当する投票履歴データがありません"});
    EXPECT_TRUE(S->RaceRows().empty());
    EXPECT_TRUE(S->GokeiRow().empty());
}

TEST_F(BetHistory, DetailSortAndBetTexts) {
    WriteDay("skjra", "20240602",
             {Line("20240602", "05", 11, 8, "1", Mask({1}) + Mask({2, 3}) + Mask({4}), 1),
              Line("20240602", "05", 11, 1, "0", Mask({5}) + Empty + Empty, 1),
              Line("20240602", "05", 11, 1, "0", Mask({2}) + Empty + Empty, 1),
              Line("20240602", "05", 11, 7, "9", Mask({3}) + Empty + Mask({4, 6}), 1),
              Line("20240602", "05", 11, 6, "3", Mask({1}) + Empty + Mask({2, 3}), 1)});
    TShushiJoken j;
    j.YY1 = "2024", j.MM1 = "6", j.DD1 = "2";
    ASSERT_EQ(S->Search(j), 0);
    std::vector<std::string> texts;
    for (const TGridRow& r : S->DetailRows("20240602", "05", 11)) texts.push_back(r[5]);
    // The lines were written as types 8, 1, 1, 7, 6 and come back by bet type, with 2 before 5
    // within 単勝. ">" separates places where the finishing order counts, "-" those where it does
    // not.
    EXPECT_EQ(texts, (std::vector<std::string>{"単勝  2", "単勝  5", "馬単 1着流し 1>2,3",
                                               "３連複 軸1頭流しマルチ 3-4,6", "３連単 ﾌｫｰﾒｰｼｮﾝ 1>2,3>4"}));
    EXPECT_EQ(GetHohoName(8, "A"), "軸2頭流しマルチ");
    // A bet type and method that do not go together give an empty name, not an error.
    EXPECT_EQ(GetHohoName(4, "4"), "");
    EXPECT_EQ(GetHohoName(2, "1"), "");
    // Method 0 adds no name, hence the two spaces, and the multi flag still puts マルチ at the end.
    EXPECT_EQ(MakeKaimeText(4, "0", {Mask({1, 2}), Empty, Empty}, 1), "馬連  1,2 マルチ");
}

TEST_F(BetHistory, ListsFromTheCodeTables) {
    TShushiKanriLists l;
    SetComboItems(l, false);
    EXPECT_TRUE(Ui.Boxes.empty());
    // The blank first entry stands for no condition.
    EXPECT_EQ(l.Area.Items, (std::vector<std::string>{"", "中央", "地方"}));
    EXPECT_EQ(l.Grade.Items.back(), "Ｌ");
    EXPECT_EQ(l.GradeCodes.back(), "L");
    // Items and codes are parallel lists read by the same index, so they must have equal length.
    EXPECT_EQ(l.Grade.Items.size(), l.GradeCodes.size());
    EXPECT_EQ(l.Track.Items, (std::vector<std::string>{"", "芝", "ダート", "障害"}));
    EXPECT_EQ(l.Joken.Items.size(), 7u);
    EXPECT_EQ(l.JokenCodes[6], 999);
    ASSERT_GT(l.Weather.Items.size(), 1u);
    ASSERT_EQ(SetTrackItems(l, true), 0);
    EXPECT_LE(l.Track.Items.size(), 31u);
    EXPECT_EQ(l.Track.Items.size(), l.TrackCodes.size());
    l.Area.ItemIndex = 2;
    // The courses are filled from the chosen area, index 2 being 地方, so Area has to be set first.
    // Codes are compared as text: "42" sorts after "10" and "05" before it.
    SetJomeiItems(l);
    EXPECT_EQ(l.JomeiCodes[1] > "10", true);

    // An empty master stops the filling with its message.
    TStatement(Dm->conCode, "delete from \"天候コード\"").ExecSQL();
    // The master rows are now gone from the code table, so this part has to come after the checks
    // that need a filled one.
    SetComboItems(l, false);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"天候マスタがありません"});
    TStatement(Dm->conCode, "delete from \"トラックコード\"").ExecSQL();
    Ui.Boxes.clear();
    EXPECT_EQ(SetTrackItems(l, true), -900);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"トラックマスタがありません"});

    struct Going {
        bool detailed;
        int index, code;
        bool on;
    };
    // In the coarse list, index 0 with no track chosen turns the going off. In the detailed list
    // the track code decides: 10, 29 and 59 turn it on, 27 and 60 turn it off.
    for (const Going& g : {Going{false, 0, 0, false}, Going{false, 2, 0, true}, Going{true, 1, 10, true},
                           Going{true, 1, 27, false}, Going{true, 1, 29, true}, Going{true, 1, 59, true},
                           Going{true, 1, 60, false}})
        EXPECT_EQ(BabaEnabledFor(g.detailed, g.index, g.code), g.on) << g.index << " " << g.code;
}

}  // namespace
