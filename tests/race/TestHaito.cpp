#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RaceLogSupport.h"
#include "RaceTestSupport.h"
#include "import/LinkWindowHooks.h"
#include "platform/DatabaseTable.h"
#include "race/ClassHaito.h"

namespace {

class HaitoTest : public TRaceFixture {
protected:
    HaitoTest() {
        SetupDatabase();
        Log->SetShowDialog(false);
    }
    ~HaitoTest() override { LinkWindowHooks() = TLinkWindowHooks{}; }

    // A 払戻 row of 東京 11R on 2024-06-02: column -> value.
    void AddRow(const std::map<std::string, TDbValue>& columns) {
        TTable t(Dm->conRace, "払戻", "PrimaryKey");
        t.Open();
        t.Append();
        t.SetValue("開催年月日", TDbValue(EncodeDate(2024, 6, 2)));
        t.SetValue("競馬場コード", TDbValue("05"));
        t.SetValue("レース番号", TDbValue(11));
        t.SetValue("出走頭数", TDbValue(16));
        for (const auto& [name, value] : columns) t.SetValue(name, value);
        t.Post();
    }
    // The standard row: dead heats in 単勝 and ３連単.
    void AddStandardRow() {
        AddRow({{"単勝払戻馬番1", "3"},          {"単勝払戻払戻金1", 450},       {"単勝払戻馬番2", "12"},
                {"単勝払戻払戻金2", 380},        {"馬連払戻組番1", "0312"},      {"馬連払戻払戻金1", 2210},
                {"枠連払戻組番1", "26"},         {"枠連払戻払戻金1", 990},       {"馬単払戻組番1", "0312"},
                {"馬単払戻払戻金1", 4230},       {"3連単払戻組番1", "031207"},   {"3連単払戻払戻金1", 51230},
                {"3連単払戻組番2", "120307"},    {"3連単払戻払戻金2", 48800},    {"3連単払戻組番3", "031214"},
                {"3連単払戻払戻金3", 61000},     {"3連単払戻組番4", "120314"},   {"3連単払戻払戻金4", 59990},
                {"3連単払戻組番5", "010203"},    {"3連単払戻払戻金5", 0},        {"馬単払戻組番2", "1203"},
                {"馬単払戻払戻金2", 3990}});
    }

    // A WIN5 or triple-umatan day record: date, carry-over, then the items
    // (combination, payout, winning votes).
    struct TItem {
        std::string Kumiban;
        int Haraimodoshi;
        long long Votes;
    };
    static std::string DayRecord(const std::string& ymd, long long carried, const std::vector<TItem>& items) {
        std::string r(7215, ' ');
        r.replace(11, 8, ymd);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%015lld", carried);
        r.replace(151, 15, buf);
        for (size_t k = 0; k < items.size(); ++k) {
            std::snprintf(buf, sizeof buf, "%-10s%09d%010lld", items[k].Kumiban.c_str(), items[k].Haraimodoshi,
                          items[k].Votes);
            r.replace(THaito::ItemStart + k * THaito::ItemLength, THaito::ItemLength, buf);
        }
        return r;
    }
};

}  // namespace

TEST_F(HaitoTest, FindRaceAndPayoutsOfEveryKind) {
    AddStandardRow();
    THaito h;
    EXPECT_EQ(h.FindRace("05", 12, EncodeDate(2024, 6, 2)), -902);
    EXPECT_EQ(h.Found, 0);
    ASSERT_EQ(h.FindRace("05", 11, EncodeDate(2024, 6, 2)), 0);
    EXPECT_EQ(h.Found, 1);
    EXPECT_EQ(h.GetShussoTosu(), 16);
    EXPECT_EQ(h.KeibajoCode, "05");
    struct Case {
        uint8_t Kakeshiki, H1, H2, H3;
        int32_t Haraimodoshi;
    };
    const Case cases[] = {
        {1, 3, 0, 0, 450},   {1, 12, 0, 0, 380},  // dead heat for first
        {1, 5, 0, 0, 0},     {3, 2, 6, 0, 990},    {4, 3, 12, 0, 2210},
        {4, 12, 3, 0, 0},  // stored order only
        {6, 3, 12, 0, 4230}, {6, 12, 3, 0, 3990},  {8, 3, 12, 7, 51230},
        {8, 12, 3, 7, 48800}, {8, 3, 12, 14, 61000}, {8, 12, 3, 14, 59990},
        {8, 1, 2, 3, 0},  // after the first unpaid slot
        {2, 3, 0, 0, 0},     {9, 3, 0, 0, 0},      {0, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Kakeshiki) << ":" << int(c.H1) << "," << int(c.H2) << ","
                                        << int(c.H3));
        EXPECT_EQ(h.GetHaraimodoshi(c.Kakeshiki, c.H1, c.H2, c.H3), c.Haraimodoshi);
    }

    std::array<uint8_t, 3> horses{9, 9, 9}, firsts{9, 9, 9}, seconds{9, 9, 9};
    std::array<int32_t, 3> payouts{9, 9, 9};
    h.GetTanshoHaraimodoshiList(horses, payouts);
    EXPECT_EQ(horses, (std::array<uint8_t, 3>{3, 12, 0}));
    EXPECT_EQ(payouts, (std::array<int32_t, 3>{450, 380, 0}));
    h.GetUmatanHaraimodoshiList(firsts, seconds, payouts);
    EXPECT_EQ(firsts, (std::array<uint8_t, 3>{3, 12, 0}));
    EXPECT_EQ(seconds[0], 12);
    EXPECT_EQ(payouts, (std::array<int32_t, 3>{4230, 3990, 0}));
}

TEST_F(HaitoTest, MailText) {
    AddStandardRow();
    THaito h;
    ASSERT_EQ(h.FindRace("05", 11, EncodeDate(2024, 6, 2)), 0);
    std::string text = "x";
    h.GetHaraimodoshiText(1, text);
    EXPECT_EQ(text, "\r\n単勝 3 450円\r\n     12 380円");
    h.GetHaraimodoshiText(99, text);
    EXPECT_EQ(text,
              "[払戻金]\r\n単勝 3 450円\r\n     12 380円\r\n枠連 2-6 990円\r\n馬連 3-12 2,210円"
              "\r\n馬単 3>12 4,230円\r\n     12>3 3,990円\r\n３連単 3>12>7 51,230円\r\n       12>3>7 48,800円"
              "\r\n       3>12>14 61,000円\r\n       12>3>14 59,990円");
}

TEST_F(HaitoTest, ReadFailuresAreNeverNotPaid) {
    AddStandardRow();
    std::vector<std::string> screenLog;
    LinkWindowHooks().AutoHandleScreenLog = [&](const std::string& t) { screenLog.push_back(t); };
    THaito h;
    ASSERT_EQ(h.FindRace("05", 11, EncodeDate(2024, 6, 2)), 0);
    {
        // Another reader of the table closes its cursor: ours stays open.
        THaito other;
        ASSERT_EQ(other.FindRace("05", 11, EncodeDate(2024, 6, 2)), 0);
    }
    EXPECT_EQ(h.GetHaraimodoshi(1, 3, 0, 0), 450);
    Dm->conRace.Close();
    EXPECT_EQ(h.GetHaraimodoshi(1, 3, 0, 0), -900);
    std::string text = "x";
    h.GetHaraimodoshiText(99, text);
    EXPECT_EQ(text, "");
    ASSERT_EQ(screenLog.size(), 1u);
    EXPECT_TRUE(screenLog[0].starts_with("本文構成（払戻情報）処理時エラー（")) << screenLog[0];
    EXPECT_ANY_THROW(h.FindRace("05", 11, EncodeDate(2024, 6, 2)));
    // Reconnected, the lookup works again.
    Dm->ConnectRace();
    ASSERT_EQ(h.FindRace("05", 11, EncodeDate(2024, 6, 2)), 0);
    EXPECT_EQ(h.GetHaraimodoshi(1, 12, 0, 0), 380);
}

TEST_F(HaitoTest, Win5LookupCountsLegsAndCapsUnsoldWins) {
    const std::string record = DayRecord("20240602", 350000000,
                                         {{"0102030405", 1234500, 12}, {"0102031805", 9870000, 0}, {"0709101112", 5, 1}});
    THaito h;
    h.ClearWin5Tekichu();
    EXPECT_EQ(h.GetWin5Haraimodoshi(1, 2, 3, 9, 9, record), 0);
    EXPECT_EQ(h.Win5Tekichu, 3);
    EXPECT_EQ(h.GetWin5Haraimodoshi(7, 9, 9, 9, 9, record), 0);
    EXPECT_EQ(h.Win5Tekichu, 3);  // only rises
    EXPECT_EQ(h.GetWin5Haraimodoshi(1, 2, 3, 4, 5, record), 1234500);
    EXPECT_EQ(h.Win5Tekichu, 5);
    // Nobody bought it: the carried-over amount under the date's cap.
    EXPECT_EQ(h.GetWin5Haraimodoshi(1, 2, 3, 18, 5, record), 350000000);
    EXPECT_EQ(h.GetWin5Haraimodoshi(1, 2, 3, 18, 5, DayRecord("20140606", 350000000, {{"0102031805", 9, 0}})),
              200000000);
    struct Case {
        std::string Ymd;
        long long Carried;
        int32_t Jogen;
    };
    for (const Case& c : {Case{"20140606", 350000000, 200000000}, Case{"20140607", 350000000, 350000000},
                          Case{"20240602", 900000000, 600000000}, Case{"20240602", 0, 0}})
        EXPECT_EQ(THaito::GetWin5HaraimodoshiJogen(DayRecord(c.Ymd, c.Carried, {})), c.Jogen) << c.Ymd;
    std::string bad = record;
    bad.replace(151, 15, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(THaito::GetWin5HaraimodoshiJogen(bad), 0);
    h.ClearWin5Tekichu();
    EXPECT_EQ(h.Win5Tekichu, 0);
}

TEST_F(HaitoTest, TripleUmatanCombinationsAreHex) {
    // 031207 050109 -> 11 decimal digits once the leading zero is gone.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%010llX", 31207050109ULL);
    char hex2[16];
    std::snprintf(hex2, sizeof hex2, "%010llX", 120305061402ULL);
    const std::string record = DayRecord("20240602", 0, {{hex, 88000, 3}, {hex2, 12340, 0}});
    THaito h;
    h.ClearTripleUmatanTekichu();
    EXPECT_EQ(h.GetTripleUmatanHaraimodoshi(3, 12, 7, 5, 9, 9, record), 0);
    EXPECT_EQ(h.TripleUmatanTekichu, 2);
    EXPECT_EQ(h.GetTripleUmatanHaraimodoshi(3, 12, 7, 5, 1, 9, record), 88000);
    EXPECT_EQ(h.TripleUmatanTekichu, 3);
    EXPECT_EQ(h.GetTripleUmatanHaraimodoshi(12, 3, 5, 6, 14, 2, record), 0);  // unsold, nothing carried
    // A combination that is not hexadecimal fails the lookup.
    EXPECT_EQ(h.GetTripleUmatanHaraimodoshi(3, 12, 7, 5, 1, 9, DayRecord("20240602", 0, {{"XYZ", 1, 1}})), 0);
}
