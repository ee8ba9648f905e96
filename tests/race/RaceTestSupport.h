#pragma once
// A race object over a catalogue of a chosen kind count, with the settings
// and log of a test program folder.
#include <memory>
#include <string>
#include <vector>

#include "../platform/DatabaseTestSupport.h"
#include "AppFixture.h"
#include "app/DataModuleQV.h"
#include "index/ClassSisu.h"
#include "platform/Files.h"
#include "race/ClassRace.h"

class TRaceFixture : public TAppFixture {
protected:
    explicit TRaceFixture(int32_t kinds = 5) {
        Sisu.Count = kinds;
        gSisu = &Sisu;
    }
    ~TRaceFixture() override {
        gSisu = nullptr;
        dmdQV = nullptr;
        Dm.reset();
    }
    // The database files of the real schema and the data module on them, as
    // the program sets them up before any race window opens.
    TdmdQV& SetupDatabase() {
        CreateMissingDatabases(Config->DbDir, SchemaDir());
        TConfig* config = gConfig;
        gConfig = nullptr;  // the data module exists before the settings
        Dm = std::make_unique<TdmdQV>();
        gConfig = config;
        EXPECT_EQ(Dm->SetupDatabase(Config->DbDir), 0);
        dmdQV = Dm.get();
        return *Dm;
    }
    std::unique_ptr<TRace> NewRace(uint8_t mode = 0) { return std::make_unique<TRace>(mode); }
    // The catalogue from an item list written into the program folder: its
    // products at 0.., then the two data-mining kinds and the ten correction
    // slots (HOSEIO01 at products + 2).
    void LoadCatalogue(const std::string& items = "Valmor「中央」,VMRJRA,101,200101,1,VMR101,Valmor\r\n"
                                                  "Tarn「中央」,QTPJRA,101,200801,1,QTP101,Tarn\r\n"
                                                  "QLL「中央」,QLLJRA,101,200701,1,QLL101,QLL\r\n") {
        ForceDirectories(Config->AppDir + "/Data");
        WriteFileAtomic(Config->AppDir + "/Data/item.dat", items);
        Sisu.LoadItemList();
    }
    // Runners 1..brackets.size() in the given brackets, all starting.
    static void SetRunners(TRace& race, const std::vector<uint8_t>& brackets) {
        race.TorokuTosu = static_cast<uint8_t>(brackets.size());
        for (size_t i = 0; i < brackets.size(); ++i) {
            race.Members[static_cast<int>(i + 1)].Wakuban = brackets[i];
            race.Members[static_cast<int>(i + 1)].ScratchFlag = 0;
        }
    }
    // Whether some line of the log holds the text.
    bool LogContains(const std::string& text) const {
        for (const std::string& l : Log->Lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    TSisu Sisu;
    std::unique_ptr<TdmdQV> Dm;
};

// The odds of one market cell of a bet type (numbers as the table stores them).
inline int32_t& CellOdds(TRace& race, uint8_t k, int a, int b, int c) {
    TKumibanSet& t = race.KumibanTable;
    switch (k) {
        case 1:
            return t.Tansho[a].Odds;
        case 2:
            return t.Fukusho[a].Odds;
        case 3:
            return t.Wakuren[a][b].Odds;
        case 4:
            return t.Umaren[a][b].Odds;
        case 5:
            return t.Wide[a][b].Odds;
        case 6:
            return t.Umatan[a][b].Odds;
        case 7:
            return t.Sanrenpuku[a][b][c].Odds;
        default:
            return t.Sanrentan[a][b][c].Odds;
    }
}
