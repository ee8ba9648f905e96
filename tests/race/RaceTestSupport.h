#pragma once
// A race object over a catalogue of a chosen kind count, with the settings
// and log of a test program folder.
#include <memory>

#include "AppFixture.h"
#include "index/ClassSisu.h"
#include "race/ClassRace.h"

class TRaceFixture : public TAppFixture {
protected:
    explicit TRaceFixture(int32_t kinds = 5) {
        Sisu.Count = kinds;
        gSisu = &Sisu;
    }
    ~TRaceFixture() override {
        TRace::HoseiFileWriter = nullptr;
        gSisu = nullptr;
    }
    std::unique_ptr<TRace> NewRace(uint8_t mode = 0) { return std::make_unique<TRace>(mode); }
    // Runners 1..brackets.size() in the given brackets, all starting.
    static void SetRunners(TRace& race, const std::vector<uint8_t>& brackets) {
        race.TorokuTosu = static_cast<uint8_t>(brackets.size());
        for (size_t i = 0; i < brackets.size(); ++i) {
            race.Members[static_cast<int>(i + 1)].Wakuban = brackets[i];
            race.Members[static_cast<int>(i + 1)].ScratchFlag = 0;
        }
    }
    TSisu Sisu;
};
