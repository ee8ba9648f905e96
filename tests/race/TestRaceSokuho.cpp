/*
 * Feeds TRace with live records of weather, scratches, body weights and jockey changes, and checks
 * what they alter in a race. Static helpers build the records, Write stores them under the folder
 * of the race day, and the two readers, one for weather and going and one for the runners, load
 * them from there. The folder, the record keys and the race share one date and race number and
 * must be changed together. A reader returns 0, or -999 after an error, and keeps what it had
 * applied before the bad line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mutator.h"
#include "RaceLogSupport.h"
#include "RaceTestSupport.h"
#include "platform/Files.h"
#include "platform/RecordBuilder.h"

namespace {

class RaceSokuhoTest : public TRaceFixture {
protected:
    // Failing reads are part of these tests, so errors go to the log without a dialog.
    RaceSokuhoTest() { Log->SetShowDialog(false); }

    // Race 11 of 2014-06-07 with eight runners in brackets 1..8, cards only
    // (data kind "2"), starting at 15:25 on dirt.
    std::unique_ptr<TRace> Race(const std::string& course = "05") {
        auto race = NewRace();
        race->SetRace(course, 11, EncodeDate(2014, 6, 7), 0);
        SetRunners(*race, {1, 2, 3, 4, 5, 6, 7, 8});
        // Brackets are counted once here, so that a later scratch has counts to change.
        race->CalcWakuAndHeikinTekichuRitsu();
        race->DataKubun = "2";
        race->HassoJikoku = "1525";
        race->TrackCode = 23;
        return race;
    }
    // A live record of the race; positions are 1-based as the builder takes them.
    static TRecordBuilder Record(const char* id, char kind, const std::string& course = "05") {
        TRecordBuilder b(id);
        b.Head(kind, "20140607").RaceKey("20140607", course, 3, 2, 11);
        return b;
    }
    // Weather and going announced at hhmm: change kind, weather, turf and dirt going.
    static std::string We(const std::string& hhmm, const std::string& kindWeatherGoing,
                          const std::string& course = "05") {
        TRecordBuilder b = Record("WE", '1', course);
        // Month, day and time fill positions 26 to 33, directly before the kind at 34. For "1213"
        // the kind is 1, the weather 2, the turf going 1 and the dirt going 3.
        b.Set(26, "0607" + hhmm).Set(34, kindWeatherGoing);
        return b.Str();
    }
    static std::string Av(char code, const std::string& uma, const std::string& course = "05") {
        TRecordBuilder b = Record("AV", code, course);
        b.Set(36, uma);
        return b.Str();
    }
    static std::string Jc(const std::string& uma, const std::string& futan, const std::string& code,
                          const std::string& name, const std::string& course = "05") {
        TRecordBuilder b = Record("JC", '1', course);
        // The fields touch: the weight takes 74 to 76, the jockey code 77 to 81 and the name
        // starts at 82, so weight and code need their full width of 3 and 5 characters.
        b.Set(36, uma).Set(74, futan).Set(77, code).Set(82, name);
        return b.Str();
    }
    // One body-weight record: per runner weight, sign and difference.
    struct TWeight {
        int Uma;
        std::string Weight, Sign, Diff;
    };
    static std::string Wh(const std::vector<TWeight>& weights, const std::string& course = "05") {
        TRecordBuilder b = Record("WH", '1', course);
        for (const TWeight& w : weights) {
            // Runner groups are 45 bytes wide and start at 36. Runner 5 starts at 36 + 180 = 216,
            // with the weight at 254, the sign at 257 and the difference at 258.
            const int at = 36 + 45 * (w.Uma - 1);
            b.Set(at + 38, w.Weight).Set(at + 41, w.Sign).Set(at + 42, w.Diff);
        }
        return b.Str();
    }
    // Returns void because ASSERT_TRUE can only leave a void function.
    void Write(const std::string& name, const std::vector<std::string>& records) {
        const std::string folder = Config->AppDir + "/Sokuho/20140607/";
        ASSERT_TRUE(ForceDirectories(folder));
        std::vector<std::string> lines;
        // The record's own line end is cut off, since JoinLinesCrLf puts the separators in. A
        // record without one is kept whole, as find then gives npos.
        for (const std::string& r : records) lines.push_back(r.substr(0, r.find("\r\n")));
        WriteFileAtomic(folder + name, JoinLinesCrLf(lines));
    }
};

TEST_F(RaceSokuhoTest, WeatherAndGoingUpToTheStart) {
    struct Case {
        const char* Time;
        const char* KindWeatherGoing;
        uint8_t TrackCode;
        const char* Tenko;
        uint8_t BabaCode;
        const char* Baba;
    };
    // The race starts at 15:25. An announcement of that very minute still counts, one of 15:40
    // does not. Track code 11 reads the turf digit and 23 the dirt digit, so "1243" gives 4 on
    // turf.
    const Case cases[] = {
        {"1525", "1213", 23, "曇", 3, "重"},  // dirt going
        {"1525", "1243", 11, "曇", 4, "不良"},  // turf going
        {"1525", "2213", 23, "曇", 9, "-"},     // weather only
        {"1525", "3213", 23, "-", 3, "重"},     // going only
        {"1540", "1213", 23, "-", 9, "-"},      // announced after the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Time) + " " + c.KindWeatherGoing);
        Write("WE05.dat", {We(c.Time, c.KindWeatherGoing)});
        auto race = Race();
        race->TrackCode = c.TrackCode;
        // Values that no record sends, so an untouched field can be told from one that was read.
        race->TenkoText = "-";
        race->BabaText = "-";
        race->BabaCode = 9;
        EXPECT_EQ(race->ReadSokuhoTenkoBaba(), 0);
        EXPECT_EQ(race->TenkoText, c.Tenko);
        EXPECT_EQ(race->BabaCode, c.BabaCode);
        EXPECT_EQ(race->BabaText, c.Baba);
    }

    // Lines apply in the order of their text, so the later announcement wins.
    Write("WE05.dat", {We("1200", "1334"), We("0900", "1111")});
    auto race = Race();
    EXPECT_EQ(race->ReadSokuhoTenkoBaba(), 0);
    EXPECT_EQ(race->TenkoText, "雨");
    EXPECT_EQ(race->BabaText, "不良");
    EXPECT_TRUE(ErrorEntries(*Log).empty());

    // A weather that is not a number: reported, earlier lines stay.
    Write("WE05.dat", {We("0900", "1111"), We("1000", "2x")});
    auto bad = Race();
    EXPECT_EQ(bad->ReadSokuhoTenkoBaba(), -999);
    EXPECT_EQ(bad->TenkoText, "晴");
    const std::vector<std::string> entries = ErrorEntries(*Log);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find("RACEクラス - 速報レースデータ読込み"), std::string::npos);
}

TEST_F(RaceSokuhoTest, BaneiWaterContent) {
    struct Case {
        const char* Going;
        const char* Baba;
    };
    // On course 83 the two going digits are one hexadecimal number in tenths of a percent: "19" is
    // 25, shown as 2.5, and "FF" is 255, shown as 25.5. Zero gives a full-width blank.
    const Case cases[] = {{"19", "2.5"}, {"00", "　"}, {"0A", "1.0"}, {"FF", "25.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Going);
        Write("WE83.dat", {We("0900", std::string("11") + c.Going, "83")});
        auto race = Race("83");
        // The water content goes to the text alone, so this code must survive the read.
        race->BabaCode = 2;
        EXPECT_EQ(race->ReadSokuhoTenkoBaba(), 0);
        EXPECT_EQ(race->BabaText, c.Baba);
        EXPECT_EQ(race->BabaCode, 2);
        EXPECT_EQ(race->TenkoText, "晴");
    }
}

TEST_F(RaceSokuhoTest, FinalResultsAreLeftAlone) {
    struct Case {
        const char* Course;
        const char* DataKubun;
        bool Applied;
    };
    // The data kind from which live records are ignored depends on the course: "3" already shuts
    // them out on 05, while 44 still takes them at "6". An ignored record is no error, so both
    // readers return 0 either way.
    const Case cases[] = {{"05", "2", true}, {"05", "3", false}, {"05", "7", false},
                          {"44", "6", true}, {"44", "7", false}, {"44", "A", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Course) + " " + c.DataKubun);
        Write(std::string("WE") + c.Course + ".dat", {We("0900", "1111", c.Course)});
        Write(std::string("AV") + c.Course + "11.dat", {Av('1', "05", c.Course)});
        auto race = Race(c.Course);
        race->DataKubun = c.DataKubun;
        EXPECT_EQ(race->ReadSokuhoTenkoBaba(), 0);
        EXPECT_EQ(race->ReadSokuhoUmagoto(), 0);
        EXPECT_EQ(race->TenkoText == "晴", c.Applied);
        EXPECT_EQ(race->Members[5].ScratchFlag, c.Applied ? 1 : 0);
        EXPECT_EQ(race->SokuhoTorikeshi, c.Applied ? 1 : 0);
    }
}

TEST_F(RaceSokuhoTest, ScratchesWeightsAndJockeys) {
    Write("AV0511.dat", {Av('1', "05"), Av('2', "06")});
    // Runners 5 and 6 are both scratched below but in different ways, so the same kind of weight
    // entry must be treated differently for each.
    Write("WH0511.dat", {Wh({{1, "480", "+", "004"}, {5, "500", "-", "010"}, {6, "452", "-", "002"}})});
    Write("JC0511.dat", {Jc("03", "570", "01234", "武豊騎手")});
    auto race = Race();
    // Old changes that differ from those in the record show whether the read replaced them.
    race->Members[5].BataijuZogen = "-2";
    race->Members[6].BataijuZogen = "+8";
    EXPECT_EQ(race->ReadSokuhoUmagoto(), 0);
    EXPECT_EQ(race->SokuhoTorikeshi, 1);
    EXPECT_EQ(race->Members[5].ScratchFlag, 1);
    EXPECT_EQ(race->Members[6].ScratchFlag, 2);
    // Brackets and starters recounted.
    EXPECT_EQ(race->YukoTosu, 6);
    EXPECT_EQ(race->WakuInfo[5].ActiveCount, 0);
    EXPECT_EQ(race->WakuInfo[5].MemberCount, 1);

    EXPECT_EQ(race->Members[1].Bataiju, 480);
    EXPECT_EQ(race->Members[1].BataijuZogen, "+4");
    // 取消 keeps the change it had; its weight is still taken.
    EXPECT_EQ(race->Members[5].Bataiju, 500);
    EXPECT_EQ(race->Members[5].BataijuZogen, "-2");
    // 除外 takes both.
    EXPECT_EQ(race->Members[6].Bataiju, 452);
    EXPECT_EQ(race->Members[6].BataijuZogen, "-2");
    // A runner without a group reads blanks: weight 0, first start.
    EXPECT_EQ(race->Members[2].Bataiju, 0);
    EXPECT_EQ(race->Members[2].BataijuZogen, "初");

    const TMemberInfo& j = race->Members[3];
    EXPECT_EQ(j.KishuCode, 1234);
    // Three characters of two bytes each fill the 6 bytes, so the fourth is dropped.
    EXPECT_EQ(j.KishuName, "武豊騎");  // the first 6 bytes
    EXPECT_DOUBLE_EQ(j.Futanjuryo, 57.0);
    EXPECT_EQ(j.KishuHenko, 1);
    EXPECT_EQ(race->Members[4].KishuHenko, 0);

    // Reading the same files again changes no scratch state.
    EXPECT_EQ(race->ReadSokuhoUmagoto(), 0);
    // The flag tells whether this read changed a scratch, not whether the race has one, so it
    // falls back to 0.
    EXPECT_EQ(race->SokuhoTorikeshi, 0);
    EXPECT_EQ(race->Members[5].ScratchFlag, 1);
    // A change counts even when a later line (in text order) restores it.
    Write("AV0511.dat", {Av('1', "05"), Av('2', "06"), Av('0', "06")});
    // Runner 6 goes from 2 to 0 and back to 2 within this one read. Comparing the states before
    // and after would miss it.
    EXPECT_EQ(race->ReadSokuhoUmagoto(), 0);
    EXPECT_EQ(race->SokuhoTorikeshi, 1);
    EXPECT_EQ(race->Members[6].ScratchFlag, 2);  // the kind-0 line sorts first
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}

TEST_F(RaceSokuhoTest, BaneiRecordsInHexadecimal) {
    // Hexadecimal here: "3E8" is 1000 and "00A" is 10. The carried weight "23A" below is 570
    // tenths, so 57.0, while the jockey code "00077" stays decimal.
    Write("WH8311.dat", {Wh({{1, "3E8", "+", "00A"}}, "83")});
    Write("JC8311.dat", {Jc("02", "23A", "00077", "ばん太郎", "83")});
    auto race = Race("83");
    EXPECT_EQ(race->ReadSokuhoUmagoto(), 0);
    EXPECT_EQ(race->Members[1].Bataiju, 1000);
    EXPECT_EQ(race->Members[1].BataijuZogen, "+10");
    EXPECT_DOUBLE_EQ(race->Members[2].Futanjuryo, 57.0);
    EXPECT_EQ(race->Members[2].KishuCode, 77);
}

TEST_F(RaceSokuhoTest, BadRunnerNumbersFailTheStep) {
    struct Case {
        const char* File;
        std::string Line;
        bool GoodLineFirst;  // the valid scratch of runner 3 applies before the bad line
    };
    // Lines apply in text order, so "00" and "$1" come before the good "03" and stop the read
    // first, while "25", "1x" and "x1" come after it. Bad jockey lines also find the scratch
    // applied, because the AV file is read before the JC file.
    const Case cases[] = {
        {"AV0511.dat", Av('1', "25"), true},
        {"AV0511.dat", Av('1', "00"), false},
        {"AV0511.dat", Av('1', "1x"), true},
        {"AV0511.dat", Av('1', "x1"), true},  // never runner 1
        {"AV0511.dat", Av('1', "$1"), false},
        {"JC0511.dat", Jc("x1", "570", "01234", "武豊"), true},
        {"JC0511.dat", Jc("25", "570", "01234", "武豊"), true},
        {"JC0511.dat", Jc("04", "5x0", "01234", "武豊"), true},
    };
    for (const Case& c : cases) {
        // Shows the runner number, at position 36 of the record and so at index 35 of the string.
        SCOPED_TRACE(c.Line.substr(35, 2));
        Log->Lines.clear();
        // Both files are reset for each case, or the bad line of the case before would fail this
        // one too.
        Write("AV0511.dat", {Av('1', "03")});
        Write("JC0511.dat", {});
        // What the good line changed before the error stays.
        std::vector<std::string> lines{c.Line};
        if (std::string(c.File) == "AV0511.dat") lines.push_back(Av('1', "03"));
        Write(c.File, lines);
        auto race = Race();
        EXPECT_EQ(race->ReadSokuhoUmagoto(), -999);
        EXPECT_EQ(race->Members[3].ScratchFlag, c.GoodLineFirst ? 1 : 0);
        const std::vector<std::string> entries = ErrorEntries(*Log);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].find("RACEクラス - 速報出馬データ読込み"), std::string::npos);
    }

    // More runners than a body-weight record holds.
    Log->Lines.clear();
    Write("AV0511.dat", {});
    Write("WH0511.dat", {Wh({{1, "480", "+", "004"}})});
    auto race = Race();
    // The weight record itself is valid, so the failure comes from the number of runners alone.
    race->TorokuTosu = 19;
    EXPECT_EQ(race->ReadSokuhoUmagoto(), -999);
}

}  // namespace

namespace {

// Corrupted copies of good live records never crash a reader nor report
// anything but 0 or the reported failure.
TEST_F(RaceSokuhoTest, CorruptedRecordsFailCleanly) {
    Mutator mutate(20140607);
    const std::string we = We("0900", "1213"), av = Av('1', "05"), jc = Jc("03", "570", "01234", "武豊");
    const std::string wh = Wh({{1, "480", "+", "004"}, {2, "452", "-", "002"}});
    for (int n = 0; n < 100; ++n) {
        Write("WE05.dat", {mutate(we)});
        Write("AV0511.dat", {mutate(av)});
        Write("WH0511.dat", {mutate(wh)});
        Write("JC0511.dat", {mutate(jc)});
        // A new race per round keeps values from an earlier corrupted record out of this one.
        auto race = Race();
        const int32_t tenko = race->ReadSokuhoTenkoBaba();
        // Runs even if the weather read failed, as the two readers report separately.
        const int32_t umagoto = race->ReadSokuhoUmagoto();
        EXPECT_TRUE(tenko == 0 || tenko == -999) << tenko;
        EXPECT_TRUE(umagoto == 0 || umagoto == -999) << umagoto;
    }
}

}  // namespace
