/*
 * Checks the way of odds from fixed-width text records into a race: the day file is searched for
 * the line of the race, its items go into KumibanTable cells, and sale flags and vote totals are
 * set beside them. Records are built by position, counted from 1, and written to a temporary day
 * file, which the readers find by tree, record kind and date. Zero means the reader finished, even
 * if nothing was found; −900 is a failure and −902 means there are no win odds. The later tests
 * run the full loads, which go on to derive payout rates, per-horse summaries, support rates and
 * predicted odds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "RaceDemoSupport.h"
#include "RaceLogSupport.h"
#include "RaceTestSupport.h"
#include "app/jString.h"
#include "platform/Files.h"
#include "platform/RecordBuilder.h"

namespace {

class RaceOddsTest : public TRaceFixture {
protected:
    // Race 11 at course 05 on 2014-06-07 with three starters.
    std::unique_ptr<TRace> Race(const std::string& course = "05") {
        // The date and race number set here have to agree with the record key and the file path
        // used below, or the readers find nothing.
        auto race = NewRace();
        race->SetRace(course, 11, EncodeDate(2014, 6, 7), 0);
        SetRunners(*race, {1, 2, 3});
        return race;
    }
    // Position 28 holds the time of the odds, month to minute, and position 40 starts the sale
    // flags, one character for each bet type in the record.
    static TRecordBuilder Odds(const char* id, const std::string& course, int raceNo, const std::string& flags) {
        TRecordBuilder b(id);
        b.Head('1', "20140606").RaceKey("20140607", course, 3, 2, raceNo).Set(28, "06071530").Set(40, flags);
        return b;
    }
    // The day file of a kind, one line per record as the import writes them.
    void WriteDay(const char* kind, const std::vector<std::string>& records, const char* tree = "JRA") {
        const std::string path = Config->DbDir + tree + "/" + kind + "/2014/0607.DAT";
        ASSERT_TRUE(ForceDirectories(ExtractFilePath(path)));
        std::vector<std::string> lines;
        // The builder's line end is cut off because JoinLinesCrLf supplies its own. A line passed
        // without one is kept whole, which the tests with shortened lines use.
        for (const std::string& r : records) lines.push_back(r.substr(0, r.find("\r\n")));
        WriteFileAtomic(path, JoinLinesCrLf(lines));
    }
    // Also called just for its check that exactly one entry exists; the empty result keeps a test
    // running when there is none.
    std::string OnlyLogEntry() {
        const std::vector<std::string> entries = ErrorEntries(*Log);
        EXPECT_EQ(entries.size(), 1u);
        return entries.empty() ? "" : entries[0];
    }
};

}  // namespace

TEST_F(RaceOddsTest, OddsItemsIntoTheirCells) {
    struct Case {
        uint8_t K;
        const char* Item;
        int Tekiyo;  // DenmaFukushoTekiyo and DenmaWideTekiyo
        bool MaxOdds;
        int A, B, C;
        int32_t Odds;  // 77: the cell kept what it held
    };
    // An item is the horse or bracket numbers, then the odds, then the popularity rank. Place and
    // ワイド items carry a low and a high value, and the setting picks the low one, the middle or the
    // high one: 0123 and 0156 give 123, 139 (139.5 cut down) or 156, and setting 3 stores nothing.
    const Case cases[] = {
        {1, "05012301", 0, false, 5, 0, 0, 123},
        {1, "07----**", 0, false, 7, 0, 0, 77},  // a cancelled runner's marks
        {1, "03000001", 0, false, 3, 0, 0, 0},   // no votes
        {1, " 3012301", 0, false, 3, 0, 0, 77},  // not a digit first
        {2, "050123015601", 0, false, 5, 0, 0, 123},
        {2, "050123015601", 1, false, 5, 0, 0, 139},
        {2, "050123015601", 2, false, 5, 0, 0, 156},
        {2, "050123015601", 3, false, 5, 0, 0, 77},
        {3, "440012305", 0, false, 4, 4, 0, 123},
        {4, "0102000456001", 0, false, 1, 2, 0, 456},
        {5, "0103000500009003", 1, false, 1, 3, 0, 70},
        {5, "0103000500009003", 0, false, 1, 3, 0, 50},
        {6, "0305001234012", 0, false, 3, 5, 0, 1234},
        {7, "010203000123001", 0, false, 1, 2, 3, 123},
        {7, "000203000123001", 0, false, 3, 4, 5, 77},  // a zero number stores nothing
        {8, "0102030000000****", 0, false, 1, 2, 3, 0},
        {8, "0102030000000****", 0, true, 1, 2, 3, 9999999},
        {8, "0201030012345****", 0, true, 2, 1, 3, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        Config->DenmaFukushoTekiyo = static_cast<uint8_t>(c.Tekiyo);
        Config->DenmaWideTekiyo = static_cast<uint8_t>(c.Tekiyo);
        Config->SetMaxOddsSanrentan = c.MaxOdds;
        auto race = Race();
        // The marker 77 separates an item that stores zero from one that is skipped.
        CellOdds(*race, c.K, c.A, c.B, c.C) = 77;
        race->SetOddsItem(c.K, c.Item);
        EXPECT_EQ(CellOdds(*race, c.K, c.A, c.B, c.C), c.Odds);
    }
    auto race = Race();
    // The last three digits, 012, are the rank and end up in Ninki as 12.
    race->SetOddsItem(6, "0305001234012");
    EXPECT_EQ(race->KumibanTable.Umatan[3][5].Ninki, 12);

    // Numbers outside their tables or not numbers at all fail the item.
    EXPECT_THROW(race->SetOddsItem(1, "25012301"), ERangeError);
    // Horse 00 is an error for a win item, whereas a zero number in the ３連複 item above is passed
    // over quietly.
    EXPECT_THROW(race->SetOddsItem(1, "00012301"), ERangeError);
    EXPECT_THROW(race->SetOddsItem(3, "190012305"), ERangeError);
    // The numbers are within range here, but 馬連 has no cell for a horse paired with itself.
    EXPECT_THROW(race->SetOddsItem(4, "0101000456001"), ERangeError);
    EXPECT_THROW(race->SetOddsItem(8, "0125030012345****"), ERangeError);
    EXPECT_THROW(race->SetOddsItem(1, "0a012301"), EConvertError);
}

TEST_F(RaceOddsTest, WinPlaceAndBracketRecordOfTheRace) {
    Config->DenmaFukushoTekiyo = 1;
    // The two records placed ahead of the wanted one differ from it in race number or in course
    // alone, so a reader that compares only one of them would store 999 or 888.
    TRecordBuilder other = Odds("O1", "05", 10, "777");
    other.Set(44, "01099901");
    TRecordBuilder elsewhere = Odds("O1", "06", 11, "777");
    elsewhere.Set(44, "01088801");
    // The last flag takes 枠連 off sale although the record contains an item for it.
    TRecordBuilder o1 = Odds("O1", "05", 11, "770");
    o1.Set(44, "01012303").Set(52, "02004502").Set(60, "03----**");
    o1.Set(268, "010110013003").Set(280, "020200030002");
    o1.Set(604, "120123405");
    o1.Set(928, "00000012345").Set(939, "00000006789").Set(950, "00000001111");
    WriteDay("O1", {other.Str(), elsewhere.Str(), o1.Str()});

    auto race = Race();
    EXPECT_EQ(race->ReadOddsTanFukuWaku(0, 1), 0);
    EXPECT_EQ(race->HatsubaiFlag[1], 1);
    EXPECT_EQ(race->HatsubaiFlag[2], 1);
    EXPECT_EQ(race->HatsubaiFlag[3], 0);
    EXPECT_EQ(race->Hyosu[1], 12345);
    EXPECT_EQ(race->Hyosu[2], 6789);
    EXPECT_EQ(race->Hyosu[3], 1111);  // the total even though 枠連 is not sold
    EXPECT_EQ(race->KumibanTable.Tansho[1].Odds, 123);
    EXPECT_EQ(race->KumibanTable.Tansho[2].Odds, 45);
    EXPECT_EQ(race->KumibanTable.Tansho[3].Odds, 0);
    // With the middle setting the range 110 to 130 gives 120, and 200 to 300 gives 250.
    EXPECT_EQ(race->KumibanTable.Fukusho[1].Odds, 120);
    EXPECT_EQ(race->KumibanTable.Fukusho[2].Odds, 250);
    EXPECT_EQ(race->KumibanTable.Wakuren[1][2].Odds, 0);
    EXPECT_EQ(race->OddsKubun, "1");
    EXPECT_EQ(race->OddsJikoku, "15:30");
    // Popularity from the odds: a runner without odds first.
    EXPECT_EQ(race->Members[3].TanshoNinki, 1);
    EXPECT_EQ(race->Members[2].TanshoNinki, 2);
    EXPECT_EQ(race->Members[1].TanshoNinki, 3);
    EXPECT_TRUE(ErrorEntries(*Log).empty());

    // One bet type of the back-test: the others' items stay unread.
    auto single = Race();
    // Asking for type 2 alone leaves the win cell empty although both types share one record.
    EXPECT_EQ(single->ReadOddsKakeshikiJRA(2), 0);
    EXPECT_EQ(single->KumibanTable.Tansho[1].Odds, 0);
    EXPECT_EQ(single->KumibanTable.Fukusho[1].Odds, 120);
}

TEST_F(RaceOddsTest, BadItemsFollowTheirKindsPolicy) {
    TRecordBuilder o1 = Odds("O1", "05", 11, "777");
    // Horse 25 has no cell in the win table, so the second item fails after the first has been
    // accepted.
    o1.Set(44, "01012301").Set(52, "25012302");
    o1.Set(268, "990110013003").Set(280, "020200030002");
    TRecordBuilder o2 = Odds("O2", "05", 11, "7");
    // The bad pair 1-1 comes first, so storing the second item proves that the reader carried on.
    o2.Set(41, "0101000100001").Set(54, "0102000200002").Set(2030, "00000000777");
    TRecordBuilder o5 = Odds("O5", "05", 11, "7");
    o5.Set(41, "010203000123001").Set(56, "010225000456002").Set(71, "010304000789003").Set(12281, "00000055555");
    WriteDay("O1", {o1.Str()});
    WriteDay("O2", {o2.Str()});
    WriteDay("O5", {o5.Str()});

    // 単勝: the reader stops, nothing is sold, no popularity.
    auto race = Race();
    EXPECT_EQ(race->ReadOddsTanFukuWaku(0, 1), -900);
    EXPECT_EQ(race->HatsubaiFlag[1], 0);
    EXPECT_EQ(race->Members[1].TanshoNinki, 0);
    // This place item is valid; it stays unread because the win error ended the whole read.
    EXPECT_EQ(race->KumibanTable.Fukusho[2].Odds, 0);
    std::string entry = OnlyLogEntry();
    EXPECT_NE(entry.find("処理 : RaceClass - 単複枠オッズ読込\r\n内容 : ERangeError "), std::string::npos);
    EXPECT_NE(entry.find("レース番号 = 11\r\n買い目 = 25\r\nオッズ = 0123\r\n人気 = 02\r\n25012302"), std::string::npos);

    // 複勝: the flag goes, the other items are still stored.
    Log->Lines.clear();
    race = Race();
    // With type 2 the win items are not looked at, so the bad horse 25 in the same record adds no
    // second log entry.
    EXPECT_EQ(race->ReadOddsTanFukuWaku(2, 1), 0);
    EXPECT_EQ(race->HatsubaiFlag[2], 0);
    EXPECT_EQ(race->KumibanTable.Fukusho[2].Odds, 200);
    OnlyLogEntry();

    // 馬連 likewise, with its total.
    Log->Lines.clear();
    EXPECT_EQ(race->ReadOddsUmaren(1), 0);
    EXPECT_EQ(race->HatsubaiFlag[4], 0);
    EXPECT_EQ(race->KumibanTable.Umaren[1][2].Odds, 200);
    EXPECT_EQ(race->Hyosu[4], 777);
    OnlyLogEntry();

    // ３連複: the rest of the record is skipped; the total is still read.
    Log->Lines.clear();
    // The bad item is the middle one: 1-2-3 before it is kept and 1-3-4 after it is never stored.
    EXPECT_EQ(race->ReadOddsSanrenpuku(1), 0);
    EXPECT_EQ(race->HatsubaiFlag[7], 0);
    EXPECT_EQ(race->KumibanTable.Sanrenpuku[1][2][3].Odds, 123);
    EXPECT_EQ(race->KumibanTable.Sanrenpuku[1][3][4].Odds, 0);
    EXPECT_EQ(race->Hyosu[7], 55555);
    entry = OnlyLogEntry();
    EXPECT_NE(entry.find("処理 : RaceClass - ３連複オッズ読込"), std::string::npos);
    EXPECT_TRUE(entry.ends_with("レース番号 = 11\r\n買い目 = 010225\r\nオッズ = 000456\r\n人気 = 002"));
}

TEST_F(RaceOddsTest, MissingShortAndUnreadableRecords) {
    auto race = Race();
    // No day file exists yet. That is a normal result, reported as 0 with the sale flag off.
    for (uint8_t k = 1; k <= 8; ++k) EXPECT_EQ(race->ReadOddsKakeshikiJRA(k), 0);
    for (uint8_t k = 1; k <= 8; ++k) EXPECT_EQ(race->HatsubaiFlag[k], 0);
    // A bet type outside 1 to 8 fails by its return code alone; the check of the log further down
    // finds no entry for it.
    EXPECT_EQ(race->ReadOddsKakeshikiJRA(9), -900);
    EXPECT_EQ(race->ReadOddsKakeshikiNAR(0), -900);

    // A line cut short reads as blanks past its end.
    TRecordBuilder o6 = Odds("O6", "05", 11, "7");
    o6.Set(41, "01020300012340001").Set(58, "02010300045670002");
    // The first item fills positions 41 to 57. Of the second, from position 58, just seven
    // characters survive: the horses 2-1-3 and one digit of the odds, so its cell stays 0. The
    // vote total lies far beyond the cut and reads as 0.
    WriteDay("O6", {o6.Str().substr(0, 64)});
    EXPECT_EQ(race->ReadOddsSanrentan(1), 0);
    EXPECT_EQ(race->HatsubaiFlag[8], 1);
    EXPECT_EQ(race->KumibanTable.Sanrentan[1][2][3].Odds, 1234);
    EXPECT_EQ(race->KumibanTable.Sanrentan[2][1][3].Odds, 0);
    EXPECT_EQ(race->Hyosu[8], 0);

    // The regional tree.
    TRecordBuilder o4 = Odds("O4", "44", 11, "7");
    o4.Set(41, "0201000345012").Set(4019, "00000000042");
    WriteDay("O4", {o4.Str()}, "NAR");
    auto nar = Race("44");
    EXPECT_EQ(nar->ReadOddsKakeshikiNAR(6), 0);
    EXPECT_EQ(nar->KumibanTable.Umatan[2][1].Odds, 345);
    EXPECT_EQ(nar->KumibanTable.Umatan[2][1].Ninki, 12);
    EXPECT_EQ(nar->Hyosu[6], 42);
    // The O4 file was written to the regional tree alone, so the race at 05 finds no 馬単 odds and
    // this is no error.
    EXPECT_EQ(race->ReadOddsUmatan(1), 0);  // not in the JRA tree
    EXPECT_EQ(race->HatsubaiFlag[6], 0);
    EXPECT_TRUE(ErrorEntries(*Log).empty());

    // A course code that is not a number cannot be matched.
    auto bad = Race("5x");
    // The course has to be converted to a number for the comparison with the records, so this
    // fails with a log entry instead of counting as not found.
    EXPECT_EQ(bad->ReadOddsSanrentan(1), -900);
    EXPECT_EQ(bad->HatsubaiFlag[8], 0);
    EXPECT_NE(OnlyLogEntry().find("処理 : RaceClass - ３連単オッズ読込\r\n内容 : EConvertError "), std::string::npos);
}

// The demo day through the import's odds files; the demo's payouts were made
// from its final odds, so each race's winning cells must give its payouts.
TEST_F(RaceOddsTest, DemoDayOddsMatchItsPayouts) {
    ASSERT_NO_FATAL_FAILURE(ImportDemoOdds());

    Config->DenmaFukushoTekiyo = 1;  // the payouts come from the middle odds
    // One race object serves the whole day, so SetRace has to clear the odds of the race before.
    auto race = NewRace();
    int races = 0;
    // Takes positions counted from 1, like the record builder, and converts them to offsets from
    // 0.
    auto num = [](const std::string& r, size_t pos, size_t len) { return std::stoll(r.substr(pos - 1, len)); };
    for (const std::string& hr : DemoRecords("HR")) {
        SCOPED_TRACE(hr.substr(11, 16));
        race->SetRace(hr.substr(19, 2), static_cast<uint8_t>(num(hr, 26, 2)), EncodeDate(2024, 6, 2), 0);
        race->TorokuTosu = static_cast<uint8_t>(num(hr, 28, 2));
        for (uint8_t k = 1; k <= 8; ++k) ASSERT_EQ(race->ReadOddsKakeshikiJRA(k), 0);
        for (uint8_t k = 1; k <= 8; ++k) EXPECT_EQ(race->HatsubaiFlag[k], 1);
        const TKumibanSet& t = race->KumibanTable;
        // Odds are in tenths and payouts are per 100 staked: 12.3 is stored as 123 and pays 1230,
        // hence the factor 10.
        EXPECT_EQ(t.Tansho[static_cast<int>(num(hr, 103, 2))].Odds * 10, num(hr, 105, 9));
        EXPECT_EQ(t.Fukusho[static_cast<int>(num(hr, 142, 2))].Odds * 10, num(hr, 144, 9));
        EXPECT_EQ(t.Umaren[static_cast<int>(num(hr, 246, 2))][static_cast<int>(num(hr, 248, 2))].Odds * 10,
                  num(hr, 250, 9));
        EXPECT_EQ(t.Sanrentan[static_cast<int>(num(hr, 604, 2))][static_cast<int>(num(hr, 606, 2))]
                             [static_cast<int>(num(hr, 608, 2))].Odds * 10,
                  num(hr, 610, 9));
        ++races;
    }
    // Without this count the test would also pass if no payout records were found.
    EXPECT_EQ(races, 24);
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}

// Corrupted copies of valid records never crash a reader nor report success
// with anything but 0 or the failure code.
TEST_F(RaceOddsTest, CorruptedRecordsFailCleanly) {
    Log->SetShowDialog(false);
    Config->DenmaFukushoTekiyo = 1;
    Config->DenmaWideTekiyo = 1;
    struct Kind {
        const char* Id;
        std::string Flags;
        int ItemPos, ItemWidth;
        std::vector<std::string> Items;
    };
    const Kind kinds[] = {
        {"O1", "777", 44, 8, {"01012301", "02004502", "03----**"}},
        {"O2", "7", 41, 13, {"0102000456001", "0103000789002"}},
        {"O3", "7", 41, 17, {"01020004500090001", "01030001200150002"}},
        {"O4", "7", 41, 13, {"0102000456001", "0201000789002"}},
        {"O5", "7", 41, 15, {"010203000123001", "010204000456002"}},
        {"O6", "7", 41, 17, {"01020300012340001", "02010300000000002"}},
    };
    // The fixed seed produces the same damaged lines in each run, so a failure can be repeated.
    std::mt19937 rng(20240602);
    auto race = Race();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.Id);
        TRecordBuilder b = Odds(kind.Id, "05", 11, kind.Flags);
        for (size_t i = 0; i < kind.Items.size(); ++i)
            b.Set(kind.ItemPos + kind.ItemWidth * static_cast<int>(i), kind.Items[i]);
        if (std::string(kind.Id) == "O1") b.Set(268, "010110013003").Set(604, "120123405");
        const std::string valid = b.Str().substr(0, b.Str().size() - 2);
        // O1 is read as type 1; O2 to O6 map to types 4 to 8, for example '5' − '2' + 4 = 7.
        const uint8_t kakeshiki = std::string(kind.Id) == "O1" ? 1 : static_cast<uint8_t>(kind.Id[1] - '2' + 4);
        // Damage is kept to the header and the first three item places, the part the reader works
        // with; spread over a whole long record, it would mostly hit blanks.
        const int span = 45 + kind.ItemWidth * 3;
        for (int n = 0; n < 80; ++n) {
            std::string line = valid;
            const int changes = 1 + static_cast<int>(rng() % 4);
            for (int c = 0; c < changes; ++c) {
                const size_t at = rng() % static_cast<size_t>(span);
                // Besides wrong digits and marks, there are bytes that are not valid text on their
                // own and a line feed, which can break the line in two.
                const char bytes[] = {'0', '9', ' ', '-', '*', 'x', '$', '\xff', '\x82', '\n'};
                line[at] = bytes[rng() % sizeof bytes];
            }
            // About one line in eight is also cut at a random length, possibly down to nothing.
            if (rng() % 8 == 0) line.resize(rng() % line.size());
            WriteDay(kind.Id, {line});
            // Starts each round from a freshly set race, so that one damaged line does not
            // influence the next.
            race->SetRace("05", 11, EncodeDate(2014, 6, 7), 0);
            const int32_t rc = race->ReadOddsKakeshikiJRA(kakeshiki);
            EXPECT_TRUE(rc == 0 || rc == -900) << rc;
        }
    }
}

// ---- Full odds loading -------------------------------------------------------

namespace {

// Odds of all six kinds for the three runners of race 11 (course 05, tree).
void WriteFullDay(const std::function<void(const char*, const std::vector<std::string>&)>& write,
                  const std::string& course = "05") {
    auto odds = [&course](const char* id, const std::string& flags) {
        TRecordBuilder b(id);
        b.Head('1', "20140606").RaceKey("20140607", course, 3, 2, 11).Set(28, "06071530").Set(40, flags);
        return b;
    };
    TRecordBuilder o1 = odds("O1", "777");
    o1.Set(44, "01002001").Set(52, "02004002").Set(60, "03008003");
    o1.Set(268, "010011001301").Set(280, "020015001802").Set(292, "030020002503");
    o1.Set(604, "120005001").Set(613, "130009002").Set(622, "230015003");
    // Vote totals for win, place and 枠連. Only the win total enters the support rates later on.
    o1.Set(928, "00000001000").Set(939, "00000000500").Set(950, "00000000200");
    TRecordBuilder o2 = odds("O2", "7");
    o2.Set(41, "0102000050001").Set(54, "0103000090002").Set(67, "0203000150003").Set(2030, "00000002000");
    TRecordBuilder o3 = odds("O3", "7");
    o3.Set(41, "01020002000030001").Set(2642, "00000000700");
    TRecordBuilder o4 = odds("O4", "7");
    o4.Set(41, "0102000100001").Set(54, "0201000140002").Set(4019, "00000003000");
    TRecordBuilder o5 = odds("O5", "7");
    o5.Set(41, "010203000030001").Set(12281, "00000001500");
    TRecordBuilder o6 = odds("O6", "7");
    o6.Set(41, "01020300001500001").Set(58, "02010300002000002").Set(83273, "00000006000");
    for (auto* b : {&o1, &o2, &o3, &o4, &o5, &o6}) write(b->Str().substr(0, 2).c_str(), {b->Str()});
}

}  // namespace

TEST_F(RaceOddsTest, NoWinOddsNothingElseRead) {
    // The other five kinds are present, so empty cells afterwards show that they were not read,
    // not that they were missing.
    WriteFullDay([this](const char* id, const std::vector<std::string>& r) {
        if (std::string(id) != "O1") WriteDay(id, r);
    });
    auto race = Race();
    // A value from earlier, which must survive a load that ends for lack of win odds.
    race->Members[1].YosoShijiRitsu = 12.34;
    EXPECT_EQ(race->ReadAllOddsJRA(), -902);
    EXPECT_EQ(race->ReadOddsJRA(1), -902);
    EXPECT_EQ(race->ReadOddsJRAWithYoso(), -902);
    for (uint8_t k = 1; k <= 8; ++k) EXPECT_EQ(race->HatsubaiFlag[k], 0);
    EXPECT_EQ(race->KumibanTable.Umaren[1][2].Odds, 0);
    EXPECT_EQ(race->HaraimodoshiRitsu[0], 0);
    EXPECT_EQ(race->Members[1].YosoShijiRitsu, 12.34);
    // The sale of a bet type then goes by the rule (three runners: no 枠連).
    EXPECT_TRUE(race->IsHatsubai(4));
    EXPECT_FALSE(race->IsHatsubai(3));

    // A record whose 単勝 is not on sale: the same.
    TRecordBuilder o1 = Odds("O1", "05", 11, "077");
    // The win flag is 0 here, and the record is treated as if it were missing even though the
    // other two types are on sale.
    WriteDay("O1", {o1.Str()});
    EXPECT_EQ(race->ReadAllOddsJRA(), -902);
    EXPECT_EQ(race->HatsubaiFlag[4], 0);
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}

TEST_F(RaceOddsTest, FailingReaderStopsTheLoad) {
    Log->SetShowDialog(false);
    WriteFullDay([this](const char* id, const std::vector<std::string>& r) { WriteDay(id, r); });
    // A ワイド file that exists but cannot be read.
    const std::string wide = Config->DbDir + "JRA/O3/2014/0607.DAT";
    ASSERT_TRUE(DeleteFile(wide));
    // Deleting the file would not do, since a missing file counts as not on sale. The link opens,
    // but reading from its start fails, which produces a real read error.
    std::filesystem::create_symlink("/proc/self/mem", ToPath(wide));
    auto race = Race();
    EXPECT_EQ(race->ReadOddsJRA(0), -900);
    // 馬連 was read before the failure and keeps its flag; what was loaded is not undone.
    EXPECT_EQ(race->HatsubaiFlag[4], 1);
    EXPECT_EQ(race->HatsubaiFlag[5], 0);
    EXPECT_EQ(race->HatsubaiFlag[6], 0);  // 馬単 and later not read
    EXPECT_EQ(race->KumibanTable.Umatan[1][2].Odds, 0);
    // The payout rates, summaries and support rates are derived only after all the readers have
    // succeeded, so they are still zero.
    EXPECT_EQ(race->HaraimodoshiRitsu[0], 0);
    EXPECT_EQ(race->Members[1].UmagotoGoseiOdds[1], 0);
    EXPECT_EQ(race->Members[1].YosoShijiRitsu, 0);
    EXPECT_NE(OnlyLogEntry().find("RaceClass - ワイドオッズ読込"), std::string::npos);
}

TEST_F(RaceOddsTest, CompleteLoadDerivesRatesSummariesAndPredictedOdds) {
    WriteFullDay([this](const char* id, const std::vector<std::string>& r) { WriteDay(id, r); });
    auto race = Race();
    race->Members[1].YosoShijiRitsu = 12.34;
    // The summary needs a hit rate: 2.0 × 50 gives the expected value 100 checked below.
    race->KumibanTable.Tansho[1].TekichuRitsu = Currency::FromInt(50);

    // Back-test form without predicted odds: no support rates.
    EXPECT_EQ(race->ReadOddsJRASim(0), 0);
    EXPECT_EQ(race->HaraimodoshiRitsu[0], 80);
    EXPECT_EQ(race->HaraimodoshiRitsu[8], 72.5);
    const TMemberInfo& m = race->Members[1];
    EXPECT_DOUBLE_EQ(m.UmagotoGoseiOdds[1], 2.0);
    EXPECT_DOUBLE_EQ(m.UmagotoKitaichi[1], 100);
    EXPECT_DOUBLE_EQ(m.PoolShare[1], 40);  // 80 / 2.0
    // The 馬連 pairs of horse 1 stand at 5.0 and 9.0. Their shares are added and halved, since each
    // pair has two horses: 77.5 × (0.2 + 0.111) / 2 is about 12.06.
    EXPECT_DOUBLE_EQ(m.PoolShare[2], 77.5 * (1 / 5.0 + 1 / 9.0) / 2);
    // Only 1-2 at 10.0 counts, the order with horse 1 first; 2-1 at 14.0 is left out. The trifecta
    // share two lines below follows the same rule.
    EXPECT_DOUBLE_EQ(m.PoolShare[3], 75 / 10.0);
    // The ３連複 share is divided by three because three horses share the combination: 25 / 3 is
    // about 8.33.
    EXPECT_DOUBLE_EQ(m.PoolShare[4], 75 / 3.0 / 3);
    EXPECT_DOUBLE_EQ(m.PoolShare[5], 72.5 / 15.0);
    EXPECT_EQ(m.YosoShijiRitsu, 12.34);

    // Display form: support rates weighted by the race's own vote totals,
    // market odds kept.
    EXPECT_EQ(race->ReadOddsJRA(0), 0);
    // The totals of win, 馬連, 馬単, ３連複 and ３連単 make 13500; those of place, 枠連 and ワイド are not
    // included.
    EXPECT_EQ(race->YosoHyosuGokei, 1000 + 2000 + 3000 + 1500 + 6000);
    const double blended = (1000 * m.PoolShare[1] + 2000 * m.PoolShare[2] + 3000 * m.PoolShare[3] +
                            1500 * m.PoolShare[4] + 6000 * m.PoolShare[5]) /
                           13500;
    // The weighted sum is about 128111 / 13500 = 9.49. The tolerance leaves room for a value held
    // to two decimals.
    EXPECT_NEAR(m.YosoShijiRitsu, blended, 0.005);
    EXPECT_EQ(race->KumibanTable.Tansho[1].Odds, 20);

    // Predicted odds replace the market's; their summary fills the slots.
    EXPECT_EQ(race->ReadOddsJRA(1), 0);
    // The predicted win odds are the payout rate divided by the support rate: 80 / 9.49 is about
    // 8.43, stored as 84 in place of the market's 20.
    EXPECT_EQ(race->KumibanTable.Tansho[1].Odds,
              static_cast<int32_t>(std::round(80 / m.YosoShijiRitsu * 10)));
    EXPECT_DOUBLE_EQ(m.DspOdds[1], race->KumibanTable.Tansho[1].Odds / 10.0);
    EXPECT_EQ(m.DspKakeshiki[2], 8);

    // The regional tree always weighs by the configured totals.
    WriteFullDay([this](const char* id, const std::vector<std::string>& r) { WriteDay(id, r, "NAR"); }, "44");
    auto nar = Race("44");
    EXPECT_EQ(nar->ReadOddsNAR(0), 0);
    // The records hold the same votes as before, so a total of 2470 instead of 13500 shows that
    // they were not used as weights.
    EXPECT_EQ(nar->YosoHyosuGokei, 2470);
    EXPECT_EQ(nar->ReadOddsNARWithYoso(), 0);
    EXPECT_EQ(nar->ReadOddsNARSim(1), 0);
    // With 1 the back-test form also replaces the market odds of 2.0 by predicted ones.
    EXPECT_NE(nar->KumibanTable.Tansho[1].Odds, 20);
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}
