/*
 * Checks the ticket listings of a race: the text file and run-log block for one condition, the
 * merged listing for one voting account, the HTML hit information with its totals, and the
 * finishing-order text. The listing tests fill Kaime with tickets or merge lines, call the listing
 * object, then compare the file read back, the log memo or the object's own lists. That object
 * keeps state between calls: the race listing, the substitute pairs and the hit totals build up
 * until their clearing method runs, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AutoRunTestSupport.h"
#include "app/UnitGeneralCodes.h"
#include "autorun/ClassAutoHandleListing.h"
#include "platform/DatabaseTable.h"
#include "platform/Files.h"
#include "voting/ClassTohyoKaime.h"

namespace {

class ListingTest : public TAutoRunFixture {
protected:
    ListingTest() {
        Run->KaisaiDate = EncodeDate(2024, 6, 2);
        Run->AutoFolder = Config->AppDir + "/Auto/2024/06/02";
        Run->RunStartTime = 90000;
    }

    // Uses EXPECT_TRUE because the ASSERT macros need a function returning void; after a failed
    // read the caller's comparison still runs.
    std::vector<std::string> FileLines(const std::string& path) {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
        return SplitLines(bytes);
    }
    // The memo's lines from the first one holding text.
    std::vector<std::string> LogFrom(const std::string& text) {
        // Matches a whole line and keeps it as element 0. If the text never comes the result is
        // empty, so indexing it needs the line to be there.
        std::vector<std::string> all = LogTexts(), out;
        bool on = false;
        for (const std::string& l : all) {
            on = on || l == text;
            if (on) out.push_back(l);
        }
        return out;
    }
    // A JRA merge line: bet type, three masks, units at their places.
    static std::string JraLine(int t, const std::string& m1, const std::string& m2, const std::string& m3,
                               int units) {
        // Overwrites fields of equal length, which keeps the later positions fixed: type at 10,
        // masks of 18 characters at 11, 29 and 47, units at 65 to 69. A mask of another length
        // would shift whatever follows it.
        std::string l(IpatKaimeLineLength, '0');
        l.replace(10, 1, std::to_string(t));
        l.replace(11, 18, m1);
        l.replace(29, 18, m2);
        l.replace(47, 18, m3);
        char u[8];
        // 5 units become 00005 and 10000 fills the field; more than 99999 would lengthen the line.
        std::snprintf(u, sizeof u, "%05d", units);
        l.replace(65, 5, u);
        return l;
    }
    // Horse h sets character h - 1: horses 5, 7 and 9 of 18 give 000010101000000000. Numbers must
    // lie in 1 to len, as the index is not checked.
    static std::string Mask(std::initializer_list<int> horses, size_t len = 18) {
        std::string m(len, '0');
        for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
        return m;
    }
    // The key is fixed to race 11 at course 05 on the fixture's day, so a lookup for race 12 finds
    // no payout.
    void AddPayoutRow(const std::map<std::string, TDbValue>& columns) {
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

    // Declared before the listing object, which is built with a reference to it: members are
    // constructed in this order, and tickets added later are seen without passing them again.
    TTohyoKaime Kaime;
    TAutoHandleListing L{*Run, Kaime};
};

TEST(ListingWidth, CutsByBytesWithoutSplittingACharacter) {
    // A full-width character counts as two bytes, so 単勝 takes 4 of 6 and gets two blanks. Text too
    // long loses its end. 10000000円 is 10 bytes wide: cutting to 9 would halve 円, so the whole
    // character goes and one blank fills the front.
    struct TCase {
        std::string Text;
        size_t N;
        bool Left;
        std::string Want;
    } cases[] = {
        {"単勝", 6, true, "単勝  "},
        {"３連単", 6, true, "３連単"},
        {"３連単", 5, true, "３連 "},  // the cut would split 単: padded instead
        {"3-5,7,9,11", 8, true, "3-5,7,9,"},
        {"200円", 9, false, "    200円"},
        {"1000000円", 9, false, "1000000円"},
        {"1000000円 ", 9, false, "1000000円"},
        {"10000000円", 9, false, " 10000000"},
    };
    for (const TCase& c : cases) EXPECT_EQ(FitBytes(c.Text, c.N, c.Left), c.Want) << c.Text;
}

TEST_F(ListingTest, ZeroUnitTicketsWriteTheFileWithTotalsOnly) {
    // The tickets exist, so the file is written, but at 100 yen a unit both come to 0 units and
    // are left out of the lines, the count and the amount.
    Kaime.Add(4, 3, 5, 0, 0, 0);
    Kaime.Add(4, 3, 7, 0, 50, 0);  // below 100 yen: 0 units
    L.OutputKaimeList("05", 11, 3, 4);

    EXPECT_EQ(L.KaimeListFile("05", 11, 3), Run->AutoFolder + "/Auto240602_東京11R_3.txt");
    const std::string eq(32, '=');
    EXPECT_EQ(FileLines(L.KaimeListFile("05", 11, 3)),
              (std::vector<std::string>{eq, "東京11Rの買い目", eq, "", "条件No. = 3", "賭式 = 馬連", "", "",
                                        "合計件数：0    購入金額：0円"}));
    EXPECT_EQ(L.RaceKaimeList, (std::vector<std::string>{eq, "東京11Rの買い目", eq, ""}));
    EXPECT_EQ(L.RaceKaimeCount, 0);
    EXPECT_EQ(L.RaceKaimeAmount, 0);

    // An empty ticket list writes nothing.
    Kaime.Clear();
    L.OutputKaimeList("05", 11, 4, 4);
    EXPECT_FALSE(FileExists(L.KaimeListFile("05", 11, 4)));
}

TEST_F(ListingTest, SubstituteTicketIsMarkedInTheFileAndTheRunLog) {
    Run->RunMode = 2;
    Kaime.Add(4, 3, 5, 0, 1000, 0);
    Kaime.Add(1, 3, 0, 0, 200, 0);  // 単勝 in place of 馬連
    Kaime.Add(4, 1, 2, 0, 1000000, 0);
    // The last argument is the bet type the condition asked for, 4 or 馬連. The second ticket has
    // type 1, and that mismatch marks it: [*] in the file, [代] in the log.
    L.OutputKaimeList("05", 9, 3, 4);

    const std::vector<std::string> file = FileLines(L.KaimeListFile("05", 9, 3));
    ASSERT_EQ(file.size(), 12u);
    EXPECT_EQ(file[1], "東京9Rの買い目");
    EXPECT_EQ(file[7], "馬連   3-5       " "   1000円");
    EXPECT_EQ(file[8], "単勝   3         " "    200円[*]");
    EXPECT_EQ(file[9], "馬連   1-2       " "1000000円");
    EXPECT_EQ(file[11], "合計件数：3    購入金額：1001200円");
    EXPECT_EQ(L.RaceKaimeCount, 3);
    EXPECT_EQ(L.RaceKaimeAmount, 1001200);

    const std::string eq(40, '=');
    EXPECT_EQ(LogFrom(eq), (std::vector<std::string>{
                               eq, "東京9Rの買い目", eq, " 賭式   買い目         金額", std::string(28, '-'),
                               "          馬連   3-5          1000円 ",
                               "          単勝   3             200円 [代]",
                               "          馬連   1-2       1000000円 ", "投票結果 …… 正常",
                               "投票金額 = 1001200円"}));

    // A second condition of the race adds to the race listing under one header.
    Kaime.Clear();
    Kaime.Add(2, 7, 0, 0, 300, 0);
    L.OutputKaimeList("05", 9, 4, 2);
    // Four heading lines and three tickets stay from the first call, and the second adds just its
    // one ticket: 1001200 + 300 = 1001500 yen.
    EXPECT_EQ(L.RaceKaimeList.size(), 4u + 4u);
    EXPECT_EQ(L.RaceKaimeList.back(), "複勝   7         " "    300円");
    EXPECT_EQ(L.RaceKaimeCount, 4);
    EXPECT_EQ(L.RaceKaimeAmount, 1001500);
    L.ClearRaceKaimeList();
    EXPECT_TRUE(L.RaceKaimeList.empty());
    EXPECT_EQ(L.RaceKaimeAmount, 0);
}

TEST_F(ListingTest, MergedJraListingCountsPartnersAndFillsTheAmountWidth) {
    Config->IpatCodes[2].Name = "メイン口座";
    Kaime.InitMatomeList(4);
    // The first mask holds the axis and the third the partners, so 5 units on three partners cost
    // 500 x 3 = 1500 yen. With 1000000 for the second line and 100 x 2 for the third the total is
    // 1001700. The count is of merge lines, 3, not of the 6 combinations, and the unfilled fourth
    // slot adds nothing.
    Kaime.MatomeList[0] = JraLine(4, Mask({3}), Mask({}), Mask({5, 7, 9}), 5);
    Kaime.MatomeList[1] = JraLine(1, Mask({1}), Mask({}), Mask({}), 10000);
    Kaime.MatomeList[2] = JraLine(7, Mask({1}), Mask({2}), Mask({4, 6}), 1);
    L.AddDaiyo(4, 1);
    L.OutputMatomeList("05", 11, 2);

    const std::string path = L.MatomeListFile("05", 11, 2);
    EXPECT_EQ(path, Run->AutoFolder + "/Auto240602_東京11R_PatNo2_Nagashi.txt");
    const std::string eq(32, '=');
    EXPECT_EQ(FileLines(path),
              (std::vector<std::string>{eq, "東京11Rの買い目", eq, "",
                                        " 馬連  流し   500円 3-5,7,9  ",
                                        " 単勝   1         1000000円 ",
                                        " ３連複流し   100円 1-2-4,6  ",
                                        " 馬連→単勝 代用馬券適用買い目有り", "",
                                        "合計件数：3    購入金額：1001700円"}));
    const std::string eq40(40, '=');
    EXPECT_EQ(LogFrom(eq40)[1], "東京11Rの買い目　投票口座 メイン口座");
    EXPECT_TRUE(Tasks.Mails.empty());  // not in test mode
}

TEST_F(ListingTest, MergedNarListingNamesTheBankAndMailsInTestMode) {
    Config->IpatCodes[3].Name = "IPAT3";
    View.Test = true;
    Cfg->MailEnabled = true;
    Kaime.InitMatomeList(2);
    // 馬連 (regional 5) 2 to 4,6 and 2 units: partners in mask 2.
    std::string l(RakutenKaimeLineLength, '0');
    l.replace(9, 1, "5");
    l.replace(11, 24, Mask({2}, 24));
    l.replace(35, 24, Mask({4, 6}, 24));
    l.replace(83, 5, "00002");
    Kaime.MatomeList[0] = l;
    L.OutputMatomeList("44", 10, 3);

    const std::vector<std::string> file = FileLines(L.MatomeListFile("44", 10, 3));
    ASSERT_EQ(file.size(), 7u);
    EXPECT_EQ(file[4], " 馬連  流し   200円 2-4,6  ");
    EXPECT_EQ(file[6], "合計件数：1    購入金額：400円");
    // The heading names 楽天銀行 although the account's entry is called IPAT3, so this regional
    // listing does not take its name from IpatCodes.
    EXPECT_TRUE(MemoHas("大井10Rの買い目　投票口座 楽天銀行"));
    ASSERT_EQ(Tasks.Mails.size(), 1u);
    EXPECT_EQ(Tasks.Mails[0].Kind, 2);
    EXPECT_EQ(Tasks.Mails[0].Label, "大井10R_3");
    EXPECT_EQ(Tasks.Mails[0].Body, JoinLinesCrLf(file));
}

TEST_F(ListingTest, SubstitutePairsAreKeptOnceAndAtMostTen) {
    EXPECT_EQ(L.GetDaiyoText(), "");
    L.AddDaiyo(4, 1);
    L.AddDaiyo(4, 1);
    L.AddDaiyo(6, 2);
    EXPECT_EQ(L.GetDaiyoText(), "馬連→単勝 代用馬券適用買い目有り\r\n馬単→複勝 代用馬券適用買い目有り\r\n");
    // None of these repeats a held pair, so 2 + 8 fills the list and (8, 8) lands at index 9. (7,
    // 8) is among them, but the text searched for below has 7 on both sides and can come from the
    // eleventh pair alone.
    for (uint8_t a = 1; a <= 8; ++a) L.AddDaiyo(a, 8);  // 8 more: ten held
    L.AddDaiyo(7, 7);                                   // the eleventh
    EXPECT_EQ(L.DaiyoList[9], (std::array<uint8_t, 2>{8, 8}));
    EXPECT_EQ(L.GetDaiyoText().find("３連複→３連複"), std::string::npos);
    L.ClearDaiyoList();
    EXPECT_EQ(L.GetDaiyoText(), "");
}

TEST_F(ListingTest, HitInformationShowsTheFirstHitAndCountsEveryTicket) {
    // Pair numbers hold two digits a horse, so 0305 pays the ticket 3-5. Two place payouts, 150
    // and 230, let one race have two hits.
    AddPayoutRow({{"複勝払戻馬番1", "3"}, {"複勝払戻払戻金1", 150}, {"複勝払戻馬番2", "5"},
                  {"複勝払戻払戻金2", 230}, {"馬連払戻組番1", "0305"}, {"馬連払戻払戻金1", 1250}});
    L.TekichuJohoShutsuryoku = true;
    L.TekichuList = std::make_unique<std::vector<std::string>>();
    L.ClearTekichuStat();
    L.TekichuList->push_back("2024/06/02");
    TKonyuJokenState s;
    s.SisuText = "Valmor";
    s.Haibun = 0;
    s.KingakuText = "1200";
    s.SikiText = "標準";
    s.ChoseiOption = 2;
    s.ChoseiText2 = "1.2";
    s.TekichuRitsu = {"10", "", false};
    s.Odds = {"", "50.5", true};
    // A lower bound of 0 and an upper bound that is no number give no line, while 10 with an empty
    // upper bound gives 10％以上.
    s.Kitaichi = {"0", "abc", true};
    L.AddKonyuJokenHtml(s);
    L.TekichuList->push_back("<br />");
    L.AddHeaderHtml(s);

    Kaime.Add(2, 7, 0, 0, 100, 0);  // no hit
    Kaime.Add(2, 3, 0, 0, 100, 0);
    Kaime.Add(2, 5, 0, 0, 100, 0);  // a second hit: neither shown nor counted
    L.AddTekichuHtml("05", 11, 2);
    Kaime.Clear();
    Kaime.Add(4, 3, 5, 0, 200, 0);
    // Same race as the call before: the list gets the new ticket line but no second 東京11R.
    L.AddTekichuHtml("05", 11, 4);
    L.AddTekichuHtml("05", 12, 4);  // no payout row

    EXPECT_EQ(*L.TekichuList,
              (std::vector<std::string>{
                  "2024/06/02", "<div>購入条件</div>", "<div></div>", "<div>対象指数：Valmor</div>",
                  "<div>均等買い　単価1,200円</div>", "<div>単勝率計算式：標準</div>",
                  "<div>リアルオッズを使用</div>", "<div>的中率× 1.2を誤差補正した的中率として扱う</div>",
                  "<div>的中率：10％以上</div>", "<div>オッズ：50.5倍未満</div>", "<br />", "<br /><br />",
                  "東京11R", "<br />", "複勝3" + ZenkakuSpaces(6) + FormatHaitoHtml(2, 150), "<br />",
                  "馬連3-5" + ZenkakuSpaces(4) + FormatHaitoHtml(4, 1250)}));
    // Three tickets of 100 yen count as bought, but the return is 150, not 150 + 230.
    EXPECT_EQ(L.TekichuStat[2].Konyu, 300);
    EXPECT_EQ(L.TekichuStat[2].Haraimodoshi, 150);
    EXPECT_EQ(L.TekichuStat[2].RaceCount, 1);
    EXPECT_EQ(L.TekichuStat[2].TekichuCount, 1);
    EXPECT_EQ(L.TekichuStat[4].RaceCount, 1);

    // With the box clear nothing is added or counted.
    L.TekichuJohoShutsuryoku = false;
    L.AddTekichuHtml("05", 11, 4);
    EXPECT_EQ(L.TekichuStat[4].RaceCount, 1);
}

TEST_F(ListingTest, ClosingBlockWithoutARace) {
    L.TekichuList = std::make_unique<std::vector<std::string>>();
    L.ClearTekichuStat();
    L.AddClosingHtml();
    const std::vector<std::string>& t = *L.TekichuList;
    // Two opening lines, then a title, an amount and a rate line for each of seven bet types,
    // which puts the third type at index 8.
    ASSERT_EQ(t.size(), 2u + 7u * 3u);
    EXPECT_EQ(t[0], "<br />");
    EXPECT_EQ(t[2], "<div>・単勝</div>");
    EXPECT_EQ(t[3], "<div>　購入金額計" + ZenkakuSpaces(4) + "0円　払戻金額計" + ZenkakuSpaces(4) + "0円  </div>");
    // With no race and nothing bought both rates read 0.0, where a plain division would divide by
    // zero.
    EXPECT_EQ(t[4], "<div>　的中率 0.0％　回収率  0.0％</div>");
    EXPECT_EQ(t[5], "<div>・複勝</div>");
    EXPECT_EQ(t[8], "<div>・馬連</div>");  // 枠連 left out

    // With a race: 1 of 4 races hit, 12,345 paid on 1,000 bought.
    L.TekichuList->clear();
    L.TekichuStat[1] = {1000, 12345, 4, 1};
    L.AddClosingHtml();
    // Full-width spaces take two columns, so 4 before one character, 2 before five and 1 before
    // six keep the numbers about level. 12345 on 1000 is 1234.5 percent, and 1 of 4 races 25.0.
    EXPECT_EQ((*L.TekichuList)[3], "<div>　購入金額計" + ZenkakuSpaces(2) + "1,000円　払戻金額計" + ZenkakuSpaces(1) +
                                       "12,345円  </div>");
    EXPECT_EQ((*L.TekichuList)[4], "<div>　的中率25.0％　回収率" + FormatRitsuHtml(1234.5) + "</div>");
}

TEST_F(ListingTest, FinishingOrderText) {
    // The third argument limits the places listed: 3 gives three and 8 gives five.
    EXPECT_EQ(L.MakeChakujunText("05", 11, 3, EncodeDate(2024, 6, 2)), "[着順]\r\n1着 未確定\r\n2着 未確定\r\n3着 未確定");
    EXPECT_TRUE(MemoHas("開催年月日：2024/06/02"));
    EXPECT_TRUE(MemoHas("テーブル参照終了"));

    TStatement ins(Dm->conRacese,
                   "INSERT INTO 馬毎レース情報 (開催年月日, 競馬場コード, レース番号, 馬番, 馬名, 確定着順) VALUES "
                   "(:d, '05', 11, :u, :n, :c)");
    // Two horses share fifth place, one is sixth and one has 0. The text goes by finishing order
    // and prints both fifths, so it has six lines, and places 6 and 0 are left out.
    const struct {
        int Umaban, Chakujun;
        const char* Name;
    } rows[] = {{1, 5, "エー"}, {2, 1, "ビー"}, {3, 2, "シー"}, {4, 3, "ディー"}, {5, 4, "イー"},
                {6, 5, "エフ"}, {7, 6, "ジー"}, {8, 0, "エイチ"}};
    for (const auto& r : rows) {
        ins.SetParam("d", EncodeDate(2024, 6, 2));
        ins.SetParam("u", r.Umaban);
        ins.SetParam("n", r.Name);
        ins.SetParam("c", r.Chakujun);
        ins.ExecSQL();
    }
    EXPECT_EQ(L.MakeChakujunText("05", 11, 8, EncodeDate(2024, 6, 2)),
              "[着順]\r\n1着 ビー\r\n2着 シー\r\n3着 ディー\r\n4着 イー\r\n5着 エー\r\n5着 エフ");
    EXPECT_TRUE(MemoHas("6頭目 馬名：エフ"));
    EXPECT_EQ(L.MakeChakujunText("05", 11, 8, EncodeDate(2024, 6, 3)),
              "[着順]\r\n1着 未確定\r\n2着 未確定\r\n3着 未確定\r\n4着 未確定\r\n5着 未確定");

    // A failing query leaves the text empty and logs why.
    dmdQV = nullptr;
    EXPECT_EQ(L.MakeChakujunText("05", 11, 8, EncodeDate(2024, 6, 2)), "");
    const std::vector<std::string> log = LogTexts();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "テーブル参照終了");
    EXPECT_EQ(log.back().rfind("本文構成（着順情報）処理時エラー（", 0), 0u);
}

}  // namespace
