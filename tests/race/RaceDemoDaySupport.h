#pragma once
// The recorded JRA demo day (2024-06-02), or the regional one (2024-06-03,
// 大井), set up as the program has it: the
// stored record streams imported into fresh databases (with the odds day
// files and the WIN5 file the import writes), the day's live records in their
// files, and the demo index fetched by the download engine from the shipped
// data server. Then each race loads in the race card's order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../import/TablesTestSupport.h"
#include "RaceDemoSupport.h"
#include "RaceTestSupport.h"
#include "app/ClassConfig.h"
#include "index/ClassDownload.h"
#include "index/UnitInetUtility.h"
#include "platform/Http.h"

class TRaceDemoDayFixture : public TRaceFixture {
protected:
    ~TRaceDemoDayFixture() override { gDataServerUrl.clear(); }

    // link "JV": the JRA day with its VMRJRA index; "NV": the regional day
    // with the 南関東 index VMRNAN.
    void SetUpDemoDay(const std::string& link = "JV") {
        const bool jra = link == "JV";
        SetupDatabase();
        Log->SetShowDialog(false);
        std::string items;
        ASSERT_TRUE(ReadFileBytes(SourceDir() + "data/demo/item.dat", items));
        LoadCatalogue(items);
        const TTablesConnections connections{&Dm->conHorse, &Dm->conRace, &Dm->conRacese, &Dm->conMaster,
                                                    &Dm->conTrain};
        TJVTables jv(connections);
        TNVTables nv(connections);
        for (const auto& [name, records] : DemoFiles(link)) {
            if (!IsStoredRaceDataFile(name)) continue;
            for (int r : jra ? ImportFile(jv, records) : ImportFile(nv, records)) ASSERT_EQ(r, 0) << name;
        }
        ASSERT_NO_FATAL_FAILURE(WriteLiveFiles(link));
        gDataServerUrl = FileUrl(SourceDir() + "data/demo/dataserver/");
        const std::string code = jra ? "VMRJRA" : "VMRNAN";
        TDownload download;
        download.SisuCode = code;
        download.Provider = "2";
        ASSERT_EQ(download.DownloadSisuFile(false), 0);
        ASSERT_EQ(download.SplitSisuFile(), 0);
        Kind = Sisu.IndexOfSisuCode(code);
        ASSERT_GE(Kind, 0);
        Config->TanshoRitsuSisuFile = true;
    }

    // The day's races as (course, race number), in course and race order.
    static std::vector<std::pair<std::string, uint8_t>> DemoRaces() {
        std::map<std::string, std::pair<std::string, uint8_t>> races;
        for (const std::string& ra : DemoRecords("RA"))
            races[ra.substr(19, 8)] = {ra.substr(19, 2), static_cast<uint8_t>(std::stoi(ra.substr(25, 2)))};
        std::vector<std::pair<std::string, uint8_t>> out;
        for (const auto& [key, race] : races) out.push_back(race);
        return out;
    }

    // The race card's loading and computation of one race; live data is read
    // as for a race before its result (the demo races hold results).
    void LoadRace(TRace& race, const std::string& course, uint8_t raceNo) {
        race.SetRace(course, raceNo, EncodeDate(2024, 6, 2), 1);
        ASSERT_EQ(race.ReadRaceInfo(), 0);
        race.DataKubun = "2";
        ASSERT_EQ(race.ReadSokuhoTenkoBaba(), 0);
        ASSERT_EQ(race.ReadDenma(), 0);
        ASSERT_EQ(race.ReadSokuhoUmagoto(), 0);
        race.TanshoRitsuGensanKeisu = Config->TanshoRitsuGensanKeisu;
        ASSERT_EQ(race.ReadSisuFile(Kind, 0), 0);
        race.CalcTekichuRitsuDenma(Kind);
        ASSERT_EQ(race.ReadOddsJRA(static_cast<uint8_t>(Config->DisplayOddsKubun)), 0);
        race.CalcKitaichi(99);
        race.CalcHyoukachi(99);
    }

    // The day's live records in their files, named as the realtime import
    // names them (WE per course, the others per course and race).
    void WriteLiveFiles(const std::string& link = "JV") {
        const bool jra = link == "JV";
        std::map<std::string, std::vector<std::string>> files;
        for (const char* id : {"WE", "AV", "WH", "JC"}) {
            if (!jra && std::string(id) == "AV") continue;  // the regional day has none
            for (const std::string& r : DemoRecords(id, link)) {
                const std::string name = id + r.substr(19, 2) + (std::string(id) == "WE" ? "" : r.substr(25, 2));
                files[name + ".dat"].push_back(r.substr(0, r.find("\r\n")));
            }
        }
        const std::string folder = Config->AppDir + "/Sokuho/" + (jra ? "20240602" : "20240603") + "/";
        ASSERT_TRUE(ForceDirectories(folder));
        for (const auto& [name, lines] : files) WriteFileAtomic(folder + name, JoinLinesCrLf(lines));
    }

    int32_t Kind = -1;
};
