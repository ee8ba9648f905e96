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
#include "index/SisuRecords.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "race/ClassRace.h"

// Win-rate routines for the loaders' tests, recording what they were asked;
// a runner's rate is its text's value + the formula (0 for an empty text).
struct TWinRateCalls {
    std::vector<std::vector<std::string>> Texts;
    std::vector<int> Formulas;
    std::vector<std::string> Calls;
};
inline TWinRateCalls gCalls;

inline void FillRates(TRace& r, const std::vector<std::string>& texts, double plus) {
    r.JidoTanshoRitsu.Resize(r.TorokuTosu);
    for (int i = 0; i < r.TorokuTosu; ++i) {
        double v = 0;
        r.JidoTanshoRitsu[i] =
            i < static_cast<int>(texts.size()) && TIniFile::TryStrToFloat(texts[static_cast<size_t>(i)], v) ? v + plus : 0;
    }
}

inline std::vector<std::string> LineTexts(const std::string& line, size_t from, size_t step, int n) {
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) texts.push_back(line.substr(from + step * static_cast<size_t>(i), 4));
    return texts;
}

inline void InstallFakeRates() {
    gCalls = {};
    TRace::WinRate.CalcTanshoRitsuJido = [](TRace& r, const std::vector<std::string>& texts, uint8_t f) {
        gCalls.Calls.push_back("Jido");
        gCalls.Texts.push_back(texts);
        gCalls.Formulas.push_back(f);
        FillRates(r, texts, f);
        return int32_t{0};
    };
    TRace::WinRate.CalcTanshoRitsuJidoSort = [](TRace& r, const std::vector<std::string>& texts) {
        gCalls.Calls.push_back("Sort");
        r.JidoSortTanshoRitsu.Resize(r.TorokuTosu);
        for (int i = 0; i < r.TorokuTosu; ++i) r.JidoSortTanshoRitsu[i] = 0.5 * (i + 1);
        return int32_t{0};
    };
    TRace::WinRate.CalcTanshoRitsuSisuLine = [](TRace& r, const std::string& line, uint8_t f) {
        gCalls.Calls.push_back("SisuLine");
        gCalls.Formulas.push_back(f);
        FillRates(r, LineTexts(line, SisuRecord::Values, 4, r.TorokuTosu), f);
        return int32_t{0};
    };
    TRace::WinRate.ReadTanshoRitsuSisuLine = [](TRace& r, const std::string& line) {
        gCalls.Calls.push_back("FileRates");
        FillRates(r, LineTexts(line, SisuRecord::Groups, SisuRecord::GroupWidth, r.TorokuTosu), 0);
    };
    TRace::WinRate.CalcTokeiHensokuTanshoRitsu = [](TRace&, int32_t) { gCalls.Calls.push_back("Tokei"); };
    TRace::WinRate.ChoseiTanshoRitsu = [](TRace& r, int32_t kind) {
        gCalls.Calls.push_back("Chosei");
        for (int i = 1; i <= r.TorokuTosu; ++i) {
            r.Members[i].RawTanshoRitsu[kind] = Currency::FromDouble(r.JidoTanshoRitsu[i - 1]);
            r.Members[i].TanshoRitsu[kind] = Currency::FromDouble(r.JidoTanshoRitsu[i - 1] / 2);
        }
    };
}

class TRaceFixture : public TAppFixture {
protected:
    explicit TRaceFixture(int32_t kinds = 5) {
        Sisu.Count = kinds;
        gSisu = &Sisu;
    }
    ~TRaceFixture() override {
        TRace::WinRate = TWinRateRoutines{};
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
