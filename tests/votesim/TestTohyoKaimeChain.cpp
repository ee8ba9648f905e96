// From the ticket list to the settled bet history: tickets of the demo race
// day sent through the simulated IPAT library, written to the vote logs,
// sorted into the day file and settled against the demo payouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "../import/TablesTestSupport.h"
#include "app/UnitVotingServices.h"
#include "votesim/ClassVoteSimulator.h"
#include "votesim/UnitIpatSimulator.h"
#include "voting/ClassShushiKanri.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitTohyoLog.h"
#include "webvote/UnitIpatFunction.h"

namespace {

// Buys 60 win tickets through the simulator and follows them to settlement. The imported demo data
// supplies races and payouts, the scripted simulator refuses two tickets, DivideLog sorts the
// logged purchases into the day file, and TShushiKanri judges each line of it. The order is fixed,
// since each step reads what an earlier one left in the database or log folder.
class TohyoKaimeChain : public TTablesFixture {
protected:
    TohyoKaimeChain() : Sim(TVoteSimulator::FileNameIn(Config->AppDir)), Ipat(Sim, Config->AppDir + "/TohyoLog") {
        SetIpatLibrary(&Ipat);
        Config->SelectedIpat = {"QA7K2M9Z", "48215937", "6093", "7718"};
        Config->IpatSelectedSlot = 1;
    }
    // Unregisters the simulator while Ipat still exists: members are destroyed only after this
    // body has run.
    ~TohyoKaimeChain() override { SetIpatLibrary(nullptr); }
    // Must stay declared before Ipat, which is built from it, because members are initialised in
    // declaration order.
    TVoteSimulator Sim;
    TIpatSimulator Ipat;
};

TEST_F(TohyoKaimeChain, DemoDayTicketsAreBoughtLoggedAndSettled) {
    TJVTables jv(Connections());
    for (const auto& [name, records] : DemoFiles("JV")) ImportFile(jv, records);

    // The paid races of course 05 with their 単勝 winner and payout.
    std::map<int, std::pair<int, int>> winners;
    TQuery q(Race, "select \"レース番号\", \"単勝払戻馬番1\", \"単勝払戻払戻金1\" from \"払戻\" "
                   "where \"競馬場コード\" = '05' and \"開催年月日\" = :d order by \"レース番号\"");
    q.SetParam("d", TDbValue(EncodeDate(2024, 6, 2)));
    q.Open();
    for (; !q.Eof(); q.Next())
        winners[q.GetInteger("レース番号")] = {std::stoi(q.GetString("単勝払戻馬番1")), q.GetInteger("単勝払戻払戻金1")};
    ASSERT_GE(winners.size(), 6u);
    std::vector<int> races;
    for (const auto& [race, w] : winners) races.push_back(race);

    // 60 単勝 tickets: horses 1, 2, ... on each race in turn, 100 yen each.
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> tickets;  // race, horse
    for (int i = 0; i < 60; ++i) {
        const int race = races[static_cast<size_t>(i) % races.size()];
        // Moves on one horse after each round of the races: with 12 races, i = 13 gives races[1]
        // and horse 2.
        const int horse = 1 + i / static_cast<int>(races.size());
        tickets.emplace_back(race, horse);
        lines.push_back(MakeIpatKaimeLine(
            {6, 2, "05", race, 1, 0, {MakeUmabanFlag(static_cast<uint8_t>(horse)), MakeUmabanFlag(0),
                                      MakeUmabanFlag(0)}, 1, false}));
    }
    // Accepted positions count from zero within each send, 50 lines and then 10, so position 1 of
    // the second send is ticket 51. Two refusals leave 58 purchases, 5800 yen.
    std::vector<int> first(50), second(10);
    for (int i = 0; i < 50; ++i) first[static_cast<size_t>(i)] = i;
    for (int i = 0; i < 10; ++i) second[static_cast<size_t>(i)] = i;
    first.erase(first.begin() + 3);    // line 3
    second.erase(second.begin() + 1);  // line 51
    Sim.Script(TSimService::Ipat, {TSimScript::TKind::Accept, first});
    Sim.Script(TSimService::Ipat, {TSimScript::TKind::Accept, second});

    TTohyoKaime k;
    EXPECT_EQ(k.ExecIpatBet(lines, EncodeDate(2024, 6, 2)), ipatStepTohyo + ipatNotAccepted);
    EXPECT_EQ(k.Kekka[0].Konyu + k.Kekka[1].Konyu, 5800);
    // The later index goes first; erasing 3 first would shift ticket 51 to position 50.
    tickets.erase(tickets.begin() + 51);
    tickets.erase(tickets.begin() + 3);

    ASSERT_EQ(DivideLog(TohyoLogDir()), 0);
    std::string day;
    ASSERT_TRUE(ReadFileBytes(TohyoRirekiDayFile(TohyoLogDir(), "skjra", "20240602"), day));
    TShushiKanri s(Race);
    std::vector<std::pair<int, int>> settled;
    int hits = 0;
    for (const std::string& line : SplitLines(day)) {
        if (line.empty()) continue;
        const std::vector<std::string> f = SplitTohyoRecord(s.JudgeTekichu(line));
        ASSERT_EQ(f.size(), 24u) << line;
        const int race = std::stoi(f[7]);
        // A win ticket has one flag set, so "001..." is found at index 2 and gives horse 3.
        const int horse = static_cast<int>(f[10].find('1')) + 1;
        const auto [winner, pay] = winners.at(race);
        EXPECT_EQ(f[16], "100") << line;
        EXPECT_EQ(f[17], "1") << line;  // settled
        EXPECT_EQ(f[19], std::to_string(horse == winner ? pay : 0)) << line;
        settled.emplace_back(race, horse);
        hits += horse == winner;
    }
    // With no winner among the tickets, the loop would have compared nothing but zero payouts.
    EXPECT_GT(hits, 0);
    std::sort(tickets.begin(), tickets.end());
    std::sort(settled.begin(), settled.end());
    EXPECT_EQ(settled, tickets);
}

}  // namespace
