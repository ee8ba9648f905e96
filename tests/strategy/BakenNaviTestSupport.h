/*
 * Lets the navigation's model be tested without a race card window: the fixture installs its fake
 * card in the global NaviRaceCard() slot, loaded on race 11, and empties the slot on teardown. A
 * test marks runners on the card's race, turns the marks into a bet list with MakeCheckKaime, runs
 * ExecNavi and reads the model's rows. A single race object is reloaded for each position, so
 * whatever R() returned earlier shows the new race after a load.
 */
#pragma once
// The navigation's fixture: races of the demo day in a fake race card that
// re-points one race object as the real card does.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../screens/ScreensTestSupport.h"
#include "app/UnitGeneral.h"
#include "import/LinkRequestHooks.h"
#include "race/ClassRace.h"
#include "strategy/ClassBakenNavi.h"


inline std::string Fixed1(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", x);
    return buf;
}

class TFakeCard : public TNaviRaceCard {
public:
    TFakeCard(std::vector<std::pair<std::string, uint8_t>> races, int32_t kind)
        : Races(std::move(races)), Kind(kind), Race(std::make_unique<TRace>(0)) {}
    TRace& CurrentRace() override { return *Race; }
    int32_t CurrentPosition() const override { return Position; }
    // Records only the moves asked for through the card's interface; a test that calls Load
    // directly leaves Shown untouched.
    void ShowRace(int32_t position) override {
        Shown.push_back(position);
        Load(position);
    }
    // The reads build on one another: runners before their figures, odds before the values worked
    // out from them. A failed ASSERT returns from Load alone, so the caller carries on with a
    // half-loaded race.
    void Load(int32_t position) {
        Position = position;
        const auto& [course, no] = Races.at(static_cast<size_t>(position));
        Race->SetRace(course, no, EncodeDate(2024, 6, 2), 1);
        ASSERT_EQ(Race->ReadRaceInfo(), 0);
        Race->DataKubun = "2";
        ASSERT_EQ(Race->ReadDenma(), 0);
        ASSERT_EQ(Race->ReadSisuFile(Kind, 0), 0);
        Race->CalcTekichuRitsuDenma(Kind);
        ASSERT_EQ(Race->ReadOddsJRA(0), 0);
        Race->CalcKitaichi(99);
        Race->CalcHyoukachi(99);
    }
    std::vector<std::pair<std::string, uint8_t>> Races;
    int32_t Kind;
    std::unique_ptr<TRace> Race;
    int32_t Position = 0;
    std::vector<int32_t> Shown;
};

class BakenNavi : public TScreensFixture {
protected:
    BakenNavi() {
        Config->TanshoRitsuSisuFile = true;
        Card = std::make_unique<TFakeCard>(std::vector<std::pair<std::string, uint8_t>>{{"05", 10}, {"05", 11}},
                                           Kind("VMRJRA"));
        Card->Load(1);
        NaviRaceCard() = Card.get();
    }
    ~BakenNavi() override {
        NaviRaceCard() = nullptr;
        JVSokuhoOddsRequest() = {};
    }
    TRace& R() { return *Card->Race; }
    // 馬連 formation: first column {1, 2}, second {1, 2, 3, 4}: 1-2 1-3 1-4 2-3 2-4.
    void MarkUmaren() {
        // Two by four marks give 8 pairs; 1-1 and 2-2 drop out and 2-1 repeats 1-2, which leaves
        // 5.
        for (int u : {1, 2}) R().Members[u].CheckMark[1] = 1;
        for (int u : {1, 2, 3, 4}) R().Members[u].CheckMark[2] = 1;
    }
    std::vector<std::string> Selected(const TBakenNavi& navi) {
        std::vector<std::string> out;
        for (const TNaviRow& r : navi.Rows)
            if (r[NcSelect] == "1") out.push_back(r[NcKaime]);
        return out;
    }
    // Number texts are passed as copies, so a test that checks how the model corrects them has to
    // call navi.Extract itself.
    int32_t Extract(TBakenNavi& navi, const TChushutsuJokenValues& v, std::string n1 = "", std::string n2 = "",
                    bool range = false) {
        TJokenField focus{};
        int numberFocus = 0;
        return navi.Extract(TChushutsuJoken(v), n1, n2, range, focus, numberFocus);
    }
    std::string LastBox() const { return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text; }
    std::unique_ptr<TFakeCard> Card;
};

