// Column maps of the record reflectors: records built byte by byte, read
// back from the tables.
#include <gtest/gtest.h>

#include "TablesTestSupport.h"

namespace {

// Builds records at known byte positions, passes them through the JRA or NAR reflector and checks
// the stored columns against the bytes that went in. ReflectOne gives a record a batch of its own
// and Row then fetches the stored line by its key, so a wrong offset or conversion shows up as a
// wrong column value. Positions count from 1. Where a test writes the same key twice, the second
// record carries a later creation date, because an older one would be refused with -907.
class TablesColumns : public TTablesFixture {
protected:
    // Takes either reflector type and wraps the record in its own batch. A result other than 0
    // closes the batch with 0, which rolls it back, so a failed record leaves no rows for later
    // checks. Opening and closing are checked with EXPECT, so the record's own result still
    // reaches the caller if one of them fails.
    template <class T>
    int ReflectOne(T& tables, const std::string& id, const std::string& record) {
        EXPECT_EQ(tables.OpenTables(id), 0);
        int r = tables.ReflectRecord(record);
        EXPECT_EQ(tables.CloseTables(id, r == 0 ? 1 : 0), 0);
        return r;
    }
};

// The race day RaceRecord writes when the caller passes none. Together with course "05" and race
// 11 it is the key under which the race rows are read back.
const TDateTime kDay = EncodeDate(2024, 6, 2);

TEST_F(TablesColumns, RaceDetailsEveryKindOfColumn) {
    TRecordBuilder b = RaceRecord("RA", '7', "20240603");
    // The leading blanks here, the full-width blank after オープン and the tab in the last corner text
    // must be gone from the stored strings. The course section "A " is the contrast: it keeps its
    // trailing blank.
    b.Set(33, "  水無月ステークス").Set(573, "水無月Ｓ").Set(605, "水無月").SetInt(612, 3, 12).Set(615, "L");
    b.SetInt(617, 2, 13).Set(619, "A00").SetInt(622, 1, 2).SetInt(635, 3, 999).Set(638, "オープン　");
    b.SetInt(698, 4, 1600).SetInt(706, 2, 11).Set(710, "A ");
    // Eight-digit prizes follow each other without a gap, so prize n starts at 714 + 8 * (n - 1)
    // and prize 7 at 714 + 48 = 762. Prize 3 is left blank and must come back as 0.
    b.SetInt(714, 8, 24000000).SetInt(722, 8, 9600000).SetInt(762, 8, 1234567);
    b.Set(874, "1545").SetInt(882, 2, 18).SetInt(884, 2, 17).SetInt(886, 2, 16).SetInt(888, 1, 1);
    b.Set(889, "1").Set(890, "A");
    // Lap n starts at 891 + 3 * (n - 1), which puts lap 25 at 891 + 72 = 963. Checking laps 24 and
    // 25 together catches a loop that stops early or slips by one field.
    b.Set(891, "123").Set(897, "124").Set(963, "456");  // laps 1, 3 and 25; lap 2 blank
    // Corner blocks are 72 bytes apart, the corner digit first and the order text two bytes after
    // it. Block 4 therefore starts at 982 + 3 * 72 = 1198, with its text at 1200. Block 2 stays
    // blank and must give corner 0 and an empty string.
    b.Set(982, "1").Set(984, " (1,2)3-4 ").Set(1198, "4").Set(1200, "\t5,6=7");
    const std::string record = b.Str();

    TJVTables jv(Connections());
    ASSERT_EQ(ReflectOne(jv, "RA", record), 0);
    auto r = Row(Race, "レース詳細", {kDay, "05", 11});
    ASSERT_TRUE(r->HasRow());
    EXPECT_EQ(r->GetString("データ区分"), "7");
    EXPECT_EQ(r->GetDateTime("データ作成年月日").Value, EncodeDate(2024, 6, 3).Value);
    EXPECT_EQ(r->GetInteger("開催回"), 3);
    EXPECT_EQ(r->GetInteger("開催日目"), 2);
    EXPECT_EQ(r->GetString("競走名本題"), "水無月ステークス");
    EXPECT_EQ(r->GetString("競走名略称10文字"), "水無月Ｓ");
    EXPECT_EQ(r->GetString("競走名略称3文字"), "水無月");
    EXPECT_EQ(r->GetInteger("重賞回次"), 12);
    EXPECT_EQ(r->GetString("グレードコード"), "L");
    EXPECT_EQ(r->GetInteger("競走種別コード"), 13);
    EXPECT_EQ(r->GetString("競走記号コード"), "A00");
    EXPECT_EQ(r->GetInteger("重量種別コード"), 2);
    EXPECT_EQ(r->GetInteger("競走条件コード最若年条件"), 999);
    EXPECT_EQ(r->GetString("競走条件名称"), "オープン");
    EXPECT_EQ(r->GetInteger("距離"), 1600);
    EXPECT_EQ(r->GetInteger("トラックコード"), 11);
    EXPECT_EQ(r->GetString("コース区分"), "A ");
    EXPECT_EQ(r->GetCurrency("本賞金1"), Currency::FromInt(24000000));
    EXPECT_EQ(r->GetCurrency("本賞金2"), Currency::FromInt(9600000));
    EXPECT_EQ(r->GetCurrency("本賞金3"), Currency::FromInt(0));
    EXPECT_EQ(r->GetCurrency("本賞金7"), Currency::FromInt(1234567));
    EXPECT_EQ(r->GetString("発走時刻"), "1545");
    EXPECT_EQ(r->GetInteger("登録頭数"), 18);
    EXPECT_EQ(r->GetInteger("出走頭数"), 17);
    EXPECT_EQ(r->GetInteger("入線頭数"), 16);
    EXPECT_EQ(r->GetInteger("天候コード"), 1);
    EXPECT_EQ(r->GetString("芝馬場状態コード"), "1");
    EXPECT_EQ(r->GetString("ダート馬場状態コード"), "0") << "JRA going codes are read as digits";
    EXPECT_EQ(r->GetInteger("ラップタイム1"), 123);
    EXPECT_EQ(r->GetInteger("ラップタイム2"), 0);
    EXPECT_EQ(r->GetInteger("ラップタイム3"), 124);
    EXPECT_EQ(r->GetInteger("ラップタイム24"), 0);
    EXPECT_EQ(r->GetInteger("ラップタイム25"), 456);
    EXPECT_EQ(r->GetInteger("コーナー1"), 1);
    EXPECT_EQ(r->GetString("各通過順位1"), "(1,2)3-4");
    EXPECT_EQ(r->GetInteger("コーナー2"), 0);
    EXPECT_EQ(r->GetString("各通過順位2"), "");
    EXPECT_EQ(r->GetInteger("コーナー4"), 4);
    EXPECT_EQ(r->GetString("各通過順位4"), "5,6=7");

    // The NAR reflector keeps the going characters as they stand.
    TNVTables nv(Connections());
    // Same key as the JRA record but created a day later, so it is applied and not refused. It
    // carries no race name, which lets the last check below tell a full replacement from a merge
    // with the old row.
    ASSERT_EQ(ReflectOne(nv, "RA", RaceRecord("RA", '7', "20240604").Set(889, "1").Set(890, "A").Str()), 0);
    r = Row(Race, "レース詳細", {kDay, "05", 11});
    EXPECT_EQ(r->GetString("芝馬場状態コード"), "1");
    EXPECT_EQ(r->GetString("ダート馬場状態コード"), "A");
    EXPECT_EQ(r->GetString("競走名本題"), "") << "an issue replaces the whole row it writes";
}

TEST_F(TablesColumns, RunnerFieldsAreCutOnBytes) {
    // 18 full-width characters fill the 36 bytes of the name; the fields after
    // it must still be read from their own bytes.
    const std::string name = "アイウエオカキクケコサシスセソタチツ";
    const std::string owner = "金子真人ホールディングス（株）";
    TRecordBuilder b = RaceRecord("SE", '7', "20240603");
    b.SetInt(28, 1, 2).SetInt(29, 2, 3).SetInt(31, 10, 2021105123).Set(41, name).Set(77, "01").Set(79, "2");
    b.Set(80, "1").Set(81, "03").Set(83, "04").Set(85, "1").Set(86, "01055").Set(91, "池江泰郎");
    b.Set(99, "123456").Set(105, owner).Set(169, "黒，青袖黄縦縞").Set(289, "570").Set(295, "1");
    b.Set(297, "00666").Set(307, "武豊").Set(325, "444").Set(328, "+").Set(329, "002").Set(332, "0");
    // The eight digits at 352 are four two-digit corner positions, 10, 09, 05 and 01, so the first
    // and fourth columns must read 10 and 1.
    b.Set(333, "01").Set(335, "01").Set(339, "1345").Set(343, "112").Set(352, "10090501");
    b.Set(364, "01").Set(391, "335").Set(532, "-005");
    TJVTables jv(Connections());
    ASSERT_EQ(ReflectOne(jv, "SE", b.Str()), 0);
    auto r = Row(Racese, "馬毎レース情報", {kDay, "05", 11, 3});
    ASSERT_TRUE(r->HasRow());
    EXPECT_EQ(r->GetInteger("枠番"), 2);
    EXPECT_EQ(r->GetInt64("血統登録番号"), 2021105123);
    EXPECT_EQ(r->GetString("馬名"), name);
    EXPECT_EQ(r->GetInteger("馬記号コード"), 1);
    EXPECT_EQ(r->GetInteger("性別コード"), 2);
    EXPECT_EQ(r->GetString("品種コード"), "1");
    EXPECT_EQ(r->GetInteger("毛色コード"), 3);
    EXPECT_EQ(r->GetInteger("馬齢"), 4);
    EXPECT_EQ(r->GetInteger("東西所属コード"), 1);
    EXPECT_EQ(r->GetInteger("調教師コード"), 1055);
    EXPECT_EQ(r->GetString("調教師名略称"), "池江泰郎");
    EXPECT_EQ(r->GetInteger("馬主コード"), 123456);
    // The owner field runs from 105 up to the colours at 169, which is 64 bytes. The 15 full-width
    // characters take 30 of them, so 34 blanks must follow.
    EXPECT_EQ(r->GetString("馬主名(法人格無)"), owner + std::string(64 - owner.size(), ' ')) << "kept untrimmed";
    // Seven full-width characters are 14 bytes, so the cut falls between characters and leaves out
    // whatever padding the field has.
    EXPECT_EQ(r->GetString("服色標示").substr(0, 14), "黒，青袖黄縦縞");
    // The weight is sent in tenths of a kilogram: 570 becomes 57.0.
    EXPECT_EQ(r->GetFloat("負担重量"), 57.0);
    EXPECT_EQ(r->GetInteger("ブリンカー使用区分"), 1);
    EXPECT_EQ(r->GetInteger("騎手コード"), 666);
    EXPECT_EQ(r->GetString("騎手名略称"), "武豊    ");
    EXPECT_EQ(r->GetString("馬体重"), "444");
    EXPECT_EQ(r->GetString("増減符号"), "+");
    EXPECT_EQ(r->GetString("増減差"), "002");
    EXPECT_EQ(r->GetInteger("異常区分コード"), 0);
    EXPECT_EQ(r->GetInteger("入線順位"), 1);
    EXPECT_EQ(r->GetInteger("確定着順"), 1);
    EXPECT_EQ(r->GetInteger("走破タイム"), 1345);
    EXPECT_EQ(r->GetString("着差コード"), "112");
    // Nothing was set for this code. As a character column it keeps its three blanks, where a
    // blank lap time would turn into 0.
    EXPECT_EQ(r->GetString("＋着差コード"), "   ");
    EXPECT_EQ(r->GetInteger("コーナーでの順位1"), 10);
    EXPECT_EQ(r->GetInteger("コーナーでの順位4"), 1);
    EXPECT_EQ(r->GetInteger("単勝人気順"), 1);
    EXPECT_EQ(r->GetInteger("後3ハロンタイム"), 335);
    EXPECT_EQ(r->GetInteger("タイム差"), -5);
}

// The three characters are tenths of a kilogram, except that the NAR reflector reads them as whole
// kilograms in hexadecimal for breeds such as A and I: 226 is 2 * 256 + 2 * 16 + 6 = 550, and 1F4
// is 256 + 240 + 4 = 500. Breeds J and 1 stay with tenths, so 550 gives 55.0. Blanks and 2G6,
// which is no hexadecimal number, store 0 and do not fail the record.
TEST_F(TablesColumns, WeightCarriedWithTheBaneiRule) {
    struct TCase {
        bool Nar;
        const char* Breed;
        const char* Weight;
        double Kilograms;
    } cases[] = {
        {false, "1", "550", 55.0}, {false, "A", "226", 22.6},  // JRA ignores the breed
        {true, "A", "226", 550.0}, {true, "I", "1F4", 500.0},  {true, "J", "550", 55.0},
        {true, "1", "550", 55.0},  {true, "B", "   ", 0.0},    {true, "C", "2G6", 0.0},
    };
    TJVTables jv(Connections());
    TNVTables nv(Connections());
    int horse = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Nar ? "NAR " : "JRA ") + c.Breed + " " + c.Weight);
        // The horse number is part of the key, so each case gets its own row. With a fixed number
        // the equal creation dates would let one case overwrite the one before.
        ++horse;
        std::string r = RaceRecord("SE", '7', "20240603").SetInt(28, 1, 1).SetInt(29, 2, horse)
                            .SetInt(31, 10, 2021105000 + horse).Set(80, c.Breed).Set(289, c.Weight).Str();
        ASSERT_EQ(c.Nar ? ReflectOne(nv, "SE", r) : ReflectOne(jv, "SE", r), 0);
        EXPECT_EQ(Row(Racese, "馬毎レース情報", {kDay, "05", 11, horse})->GetFloat("負担重量"), c.Kilograms);
    }
}

TEST_F(TablesColumns, PayoutsFirstAndLastSlotOfEveryBetType) {
    TRecordBuilder b = RaceRecord("HR", '2', "20240603");
    // The 71 zeros fill 32 to 102, right up to the first payout slot at 103. They are needed
    // because a record with this block left blank fails with -900.
    b.SetInt(28, 2, 18).SetInt(30, 2, 17).Set(32, std::string(71, '0'));
    // The refund flags start at 50, the 28 horse flags at 59 and the two groups of eight at 87 and
    // 95. Their last members are thus at 59 + 27 = 86, 87 + 7 = 94 and 95 + 7 = 102. The x at 55
    // lies among the refund flags and must not keep the record from being stored.
    b.Set(50, "1").Set(55, "x").Set(58, "1").Set(59, "1").Set(86, "1").Set(94, "1").Set(102, "1");
    // One entry per bet type, with the positions of its first and last slot. The gap between them
    // fixes the slot size: 13 bytes for the first type, so slot 3 is at 103 + 2 * 13 = 129, and 19
    // for the last, so slot 6 is at 604 + 5 * 19 = 699. A wrong size would still read slot 1
    // correctly, which is why the last slot is checked as well.
    struct TSlot {
        const char* Combination;
        const char* Amount;
        int Last;
        int CombinationPos, AmountPos;  // of the first and of the last slot
        int LastCombinationPos, LastAmountPos;
        const char* First;
        const char* LastText;
    } slots[] = {
        {"単勝払戻馬番", "単勝払戻払戻金", 3, 103, 105, 129, 131, "07", "12"},
        {"複勝払戻馬番", "複勝払戻払戻金", 5, 142, 144, 194, 196, "07", "03"},
        {"枠連払戻組番", "枠連払戻払戻金", 3, 207, 209, 233, 235, "36", "88"},
        {"馬連払戻組番", "馬連払戻払戻金", 3, 246, 250, 278, 282, "0712", "0118"},
        {"ワイド払戻組番", "ワイド払戻払戻金", 7, 294, 298, 390, 394, "0712", "0203"},
        {"馬単払戻組番", "馬単払戻払戻金", 6, 454, 458, 534, 538, "0712", "1801"},
        {"3連複払戻組番", "3連複払戻払戻金", 3, 550, 556, 586, 592, "030712", "161718"},
        {"3連単払戻組番", "3連単払戻払戻金", 6, 604, 610, 699, 705, "010203", "181716"},
    };
    // Amounts differ by bet type and slot, so a value read from a neighbour is noticed: the first
    // type gets 100 and 999999899, the second 110 and 999999889. The large ones fill all nine
    // digits. The checking loop starts again at 100 and must walk the slots in the same order.
    int64_t amount = 100;
    for (const TSlot& s : slots) {
        b.Set(s.CombinationPos, s.First).SetInt(s.AmountPos, 9, amount);
        b.Set(s.LastCombinationPos, s.LastText).SetInt(s.LastAmountPos, 9, 999999999 - amount);
        amount += 10;
    }
    TJVTables jv(Connections());
    ASSERT_EQ(ReflectOne(jv, "HR", b.Str()), 0);
    auto r = Row(Race, "払戻", {kDay, "05", 11});
    ASSERT_TRUE(r->HasRow());
    EXPECT_EQ(r->GetInteger("登録頭数"), 18);
    EXPECT_EQ(r->GetInteger("出走頭数"), 17);
    EXPECT_EQ(r->GetInteger("返還フラグ　単勝"), 1);
    EXPECT_EQ(r->GetInteger("返還フラグ　ワイド"), 0);
    EXPECT_EQ(r->GetInteger("返還フラグ　3連単"), 1);
    EXPECT_EQ(r->GetInteger("返還馬番情報1"), 1);
    EXPECT_EQ(r->GetInteger("返還馬番情報2"), 0);
    EXPECT_EQ(r->GetInteger("返還馬番情報28"), 1);
    EXPECT_EQ(r->GetInteger("返還枠番情報8"), 1);
    EXPECT_EQ(r->GetInteger("返還同枠情報8"), 1);
    amount = 100;
    for (const TSlot& s : slots) {
        SCOPED_TRACE(s.Combination);
        const std::string last = std::to_string(s.Last);
        EXPECT_EQ(r->GetString(std::string(s.Combination) + "1"), s.First);
        EXPECT_EQ(r->GetInteger(std::string(s.Amount) + "1"), amount);
        EXPECT_EQ(r->GetString(s.Combination + last), s.LastText);
        EXPECT_EQ(r->GetInteger(s.Amount + last), 999999999 - amount);
        // An empty slot keeps its raw characters and pays 0.
        EXPECT_EQ(r->GetString(std::string(s.Combination) + "2"), std::string(std::string(s.First).size(), ' '));
        // Slot 2 can serve as the empty one because each bet type listed has at least three slots,
        // so it is neither the first nor the last.
        EXPECT_EQ(r->GetInteger(std::string(s.Amount) + "2"), 0);
        amount += 10;
    }
}

TEST_F(TablesColumns, HorseMasterUmThenNu) {
    TRecordBuilder um("UM");
    um.Head('1', "20240601").SetInt(12, 10, 2021105123).Set(39, "20210415").Set(47, "ハヤテステップ　");
    um.Set(199, "03").Set(201, "1").Set(202, "1").Set(203, "04");
    // An ancestor takes 46 bytes, ten digits of number and then the name. Ancestor 5 therefore
    // starts at 205 + 4 * 46 = 389, with its name at 399.
    um.SetInt(205, 10, 1120002525).Set(215, "グランホライズン");  // ancestor 2 left blank
    um.SetInt(389, 10, 1120009999).Set(399, "ノーブルナイト");
    um.Set(849, "2").Set(850, "01055").Set(855, "池江泰郎").Set(863, "香港").Set(883, "10000001");
    um.Set(891, "佐藤牧場").Set(963, "日高町").Set(983, "100012").Set(989, "（株）佐藤");
    um.SetInt(1053, 9, 123456).SetInt(1062, 9, 5000).SetInt(1071, 9, 12345).SetInt(1080, 9, 600);
    um.SetInt(1089, 9, 61728).SetInt(1098, 9, 2500);
    // The finish counts are 18-character blocks stored as text, so their leading zeros must
    // survive. From 1125 the block at 1575 is 25 steps on (25 * 18 = 450). The three-digit running
    // style figures follow at 1593, the fourth at 1593 + 9 = 1602.
    um.Set(1107, "001002003000000004").Set(1125, "001002003000000001").Set(1575, "000000000000000009");
    um.Set(1593, "003").Set(1602, "004");
    TJVTables jv(Connections());
    ASSERT_EQ(ReflectOne(jv, "UM", um.Str()), 0);
    auto r = Row(Horse, "競走馬マスタ", {2021105123});
    ASSERT_TRUE(r->HasRow());
    EXPECT_EQ(r->GetDateTime("生年月日").Value, EncodeDate(2021, 4, 15).Value);
    EXPECT_EQ(r->GetString("馬名"), "ハヤテステップ");
    EXPECT_EQ(r->GetInteger("馬記号コード"), 3);
    EXPECT_EQ(r->GetString("品種コード"), "1");
    EXPECT_EQ(r->GetInteger("毛色コード"), 4);
    EXPECT_EQ(r->GetCurrency("3代血統情報 繁殖登録番号1"), Currency::FromInt(1120002525));
    EXPECT_EQ(r->GetString("3代血統情報 馬名1"), "グランホライズン");
    EXPECT_EQ(r->GetCurrency("3代血統情報 繁殖登録番号2"), Currency::FromInt(0));
    EXPECT_EQ(r->GetString("3代血統情報 馬名2"), "");
    EXPECT_EQ(r->GetCurrency("3代血統情報 繁殖登録番号5"), Currency::FromInt(1120009999));
    EXPECT_EQ(r->GetString("3代血統情報 馬名5"), "ノーブルナイト");
    EXPECT_EQ(r->GetInteger("東西所属コード"), 2);
    EXPECT_EQ(r->GetInteger("調教師コード"), 1055);
    EXPECT_EQ(r->GetString("調教師名略称"), "池江泰郎");
    EXPECT_EQ(r->GetString("招待地域名"), "香港");
    EXPECT_EQ(r->GetInteger("生産者コード"), 10000001);
    EXPECT_EQ(r->GetString("生産者名(法人格無)"), "佐藤牧場");
    EXPECT_EQ(r->GetString("産地名"), "日高町");
    EXPECT_EQ(r->GetInteger("馬主コード"), 100012);
    EXPECT_EQ(r->GetString("馬主名(法人格無)"), "（株）佐藤");
    EXPECT_EQ(r->GetCurrency("平地本賞金累計"), Currency::FromInt(123456));
    EXPECT_EQ(r->GetCurrency("障害本賞金累計"), Currency::FromInt(5000));
    EXPECT_EQ(r->GetCurrency("障害付加賞金累計"), Currency::FromInt(600));
    EXPECT_EQ(r->GetCurrency("障害収得賞金累計"), Currency::FromInt(2500));
    EXPECT_EQ(r->GetString("総合着回数"), "001002003000000004");
    EXPECT_EQ(r->GetString("中央合計着回数"), "001002003000000001");
    EXPECT_EQ(r->GetString("ダ22超・着回数"), "000000000000000009");
    EXPECT_EQ(r->GetInteger("脚質傾向1"), 3);
    EXPECT_EQ(r->GetInteger("脚質傾向4"), 4);

    // The horse runs in a NAR race: the NU record replaces the row.
    TRecordBuilder nu("NU");
    nu.Head('1', "20240602").SetInt(12, 10, 2021105123).Set(47, "ハヤテステップ").Set(849, "0");
    // NU has three totals, all for flat races, so 1062 now feeds 平地付加賞金累計, where UM keeps a jump
    // prize at that position. The number at 205 is above 2147483647 and would not fit a signed
    // 32-bit integer, which the currency column has to cope with.
    nu.Set(205, "3000000001").SetInt(1053, 9, 100).SetInt(1062, 9, 200).SetInt(1071, 9, 300);
    nu.Set(1080, "001000000000000002").Set(1476, "007").Set(1485, "001");
    TNVTables nv(Connections());
    ASSERT_EQ(ReflectOne(nv, "NU", nu.Str()), 0);
    r = Row(Horse, "競走馬マスタ", {2021105123});
    ASSERT_TRUE(r->HasRow());
    EXPECT_EQ(r->GetCurrency("3代血統情報 繁殖登録番号1"), Currency::FromInt(3000000001LL));
    EXPECT_EQ(r->GetCurrency("平地本賞金累計"), Currency::FromInt(100));
    EXPECT_EQ(r->GetCurrency("平地付加賞金累計"), Currency::FromInt(200));
    EXPECT_EQ(r->GetCurrency("平地収得賞金累計"), Currency::FromInt(300));
    for (const char* c : {"障害本賞金累計", "障害付加賞金累計", "障害収得賞金累計"}) EXPECT_EQ(r->GetCurrency(c), Currency::FromInt(0)) << c;
    EXPECT_EQ(r->GetString("総合着回数"), "001000000000000002");
    // NU supplies none of these counts. They must hold an empty string, neither NULL nor the text
    // the UM record left there.
    for (const char* c : {"中央合計着回数", "芝直・着回数", "障害・着回数", "ダ不・着回数", "ダ22超・着回数"}) {
        EXPECT_FALSE(r->IsNull(c)) << c;
        EXPECT_EQ(r->GetString(c), "") << c;
    }
    EXPECT_EQ(r->GetInteger("脚質傾向1"), 7);
    EXPECT_EQ(r->GetInteger("脚質傾向4"), 1);
    EXPECT_EQ(r->GetInteger("東西所属コード"), 0);
}

TEST_F(TablesColumns, JockeyAndSlopeTraining) {
    TJVTables jv(Connections());
    // The code 01001 is converted to a number, so the row is found under 1001. The name loses its
    // outer full-width blanks but keeps the one between its two parts.
    ASSERT_EQ(ReflectOne(jv, "KS", TRecordBuilder("KS").Head('1', "20240603").Set(12, "01001")
                                       .Set(42, "　武　豊　").Set(231, "2").Set(232, "大井").Str()),
              0);
    auto k = Row(Master, "騎手マスタ", {1001});
    ASSERT_TRUE(k->HasRow());
    EXPECT_EQ(k->GetString("データ区分"), "1");
    EXPECT_EQ(k->GetString("騎手名"), "武　豊");
    EXPECT_EQ(k->GetInteger("騎手東西所属コード"), 2);
    EXPECT_EQ(k->GetString("招待地域名"), "大井");

    // Two gallops of one horse on one day are two rows.
    for (const char* time : {"0615", "0742"}) {
        TRecordBuilder h("HC");
        h.Head('1', "20240529").Set(12, "1").Set(13, "20240529").Set(21, time).SetInt(25, 10, 2021105123);
        // Each total is the next shorter total plus a lap: 532 = 392 + 140, 392 = 259 + 133, 259 =
        // 129 + 130. The final 129 at 56 is read for both the one-furlong total and lap 1, since
        // they are the same stretch.
        h.Set(35, "0532").Set(39, "140").Set(42, "0392").Set(46, "133").Set(49, "0259").Set(53, "130").Set(56, "129");
        ASSERT_EQ(ReflectOne(jv, "HC", h.Str()), 0);
    }
    EXPECT_EQ(Count(Train, "坂路調教"), 2);
    auto h = Row(Train, "坂路調教", {1, EncodeDate(2024, 5, 29), "0742", 2021105123});
    ASSERT_TRUE(h->HasRow());
    EXPECT_EQ(h->GetInteger("ハロンタイム合計4"), 532);
    EXPECT_EQ(h->GetInteger("ラップタイム4"), 140);
    EXPECT_EQ(h->GetInteger("ハロンタイム合計3"), 392);
    EXPECT_EQ(h->GetInteger("ラップタイム3"), 133);
    EXPECT_EQ(h->GetInteger("ハロンタイム合計2"), 259);
    EXPECT_EQ(h->GetInteger("ラップタイム2"), 130);
    EXPECT_EQ(h->GetInteger("ハロンタイム合計1"), 129);
    EXPECT_EQ(h->GetInteger("ラップタイム1"), 129);
}

TEST_F(TablesColumns, CreationDateWithoutAValidDateIsNull) {
    TJVTables jv(Connections());
    ASSERT_EQ(jv.OpenTables("RA"), 0);
    int race = 0;
    // Zeros, blanks and a day missing from the calendar are treated alike: CreatedDate falls back
    // to 1980-01-01 for comparing with stored rows, while the column itself becomes NULL. The
    // rising race number keeps the three rows apart for the final count.
    for (const char* created : {"00000000", "        ", "20240231"}) {
        SCOPED_TRACE(created);
        ++race;
        EXPECT_EQ(jv.ReflectRecord(RaceRecord("RA", '7', created, "20240602", "05", race).Str()), 0);
        EXPECT_EQ(jv.CreatedDate.Value, EncodeDate(1980, 1, 1).Value);
        EXPECT_TRUE(Row(Race, "レース詳細", {kDay, "05", race})->IsNull("データ作成年月日"));
    }
    ASSERT_EQ(jv.CloseTables("RA", 1), 0);
    EXPECT_EQ(Count(Race, "レース詳細"), 3);
}

TEST_F(TablesColumns, ShortRecordReadsEmptyPastItsEndAndALongOneIsCut) {
    std::string full = RaceRecord("RA", '7', "20240603").SetInt(698, 4, 1600).Set(874, "1545").Str();
    TJVTables jv(Connections());
    ASSERT_EQ(jv.OpenTables("RA"), 0);
    // Cutting at 699 bytes leaves positions 698 and 699 of the four-digit distance, so 1600 is
    // read as 16. The fields behind it count as empty and do not fail the record.
    EXPECT_EQ(jv.ReflectRecord(full.substr(0, 699)), 0);
    auto r = Row(Race, "レース詳細", {kDay, "05", 11});
    EXPECT_EQ(r->GetInteger("距離"), 16) << "only the first two digits are in the record";
    EXPECT_EQ(r->GetString("発走時刻"), "");
    EXPECT_EQ(r->GetInteger("ラップタイム1"), 0);
    // Goes into the same open batch with a later creation date, so it replaces the short record's
    // row. The 500 extra characters must be dropped: the RA buffer stays at 1272 bytes and the
    // start time is still read from its own position.
    EXPECT_EQ(jv.ReflectRecord(RaceRecord("RA", '7', "20240604").Set(874, "1600").Str() + std::string(500, 'x')), 0);
    EXPECT_EQ(jv.Buffer("RA").size(), 1272u);
    EXPECT_EQ(Row(Race, "レース詳細", {kDay, "05", 11})->GetString("発走時刻"), "1600");
    ASSERT_EQ(jv.CloseTables("RA", 1), 0);
}

}  // namespace
