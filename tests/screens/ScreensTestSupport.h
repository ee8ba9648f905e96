#pragma once
// The program folder of the race screens' tests: the two recorded demo days
// (JRA 2024-06-02, NAR 2024-06-03) imported into the databases (their odds
// into the odds day files, as the import writes them), the demo catalogue,
// and the index files of the demo data server downloaded. It is built once
// per test program and copied into each test's own folder; the settings,
// data module and catalogue are loaded from the copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "../import/TablesTestSupport.h"
#include "../race/RaceTestSupport.h"
#include "index/ClassDownload.h"
#include "index/UnitInetUtility.h"
#include "platform/Http.h"

// A GIF picture of w x h pixels in one colour (3-bit codes, the code table
// cleared every two pixels so the codes never widen).
inline std::string SolidGif(int w, int h) {
    std::string g = "GIF89a";
    auto word = [&](int v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>((v >> 8) & 0xFF);
    };
    word(w);
    word(h);
    g += "\x80";  // a global colour table of two entries
    g += std::string("\x00\x00", 2);
    g += std::string("\x20\x60\xA0\xFF\xFF\xFF", 6);
    g += "\x2C";
    word(0);
    word(0);
    word(w);
    word(h);
    g += std::string("\x00\x02", 2);  // no local table; minimum code size 2
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    auto code = [&](int c) {
        bits |= static_cast<uint32_t>(c) << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < w * h; ++i) {
        if (i % 2 == 0) code(4);  // clear
        code(0);
    }
    code(5);  // end
    if (count > 0) data += static_cast<char>(bits & 0xFF);
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        g += static_cast<char>(n);
        g += data.substr(at, n);
    }
    g += std::string("\x00\x3B", 2);
    return g;
}

class TScreensFixture : public TRaceFixture {
protected:
    TScreensFixture() {
        Log->SetShowDialog(false);
        gDataServerUrl = FileUrl(SourceDir() + "data/demo/dataserver/");
        std::filesystem::path& tmpl = TemplateFolder();
        if (tmpl.empty()) {
            BuildDemoFolder();
            tmpl = TemplateHolder().Path() / "app";
            std::filesystem::copy(Home.Path(), tmpl, std::filesystem::copy_options::recursive);
        } else {
            std::filesystem::copy(tmpl, Home.Path(),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
            Config->Load();
        }
        SetupDatabase();
        Sisu.LoadItemList();
    }
    ~TScreensFixture() override { gDataServerUrl.clear(); }

    // The index kind of a product code of the demo catalogue.
    int32_t Kind(const std::string& sisuCode) const { return Sisu.IndexOfSisuCode(sisuCode); }

    static constexpr const char* kJraProducts[] = {"VMRJRA"};
    static constexpr const char* kNarProducts[] = {"VMRNAN"};

private:
    static std::filesystem::path& TemplateFolder() {
        static std::filesystem::path path;
        return path;
    }
    static TTempDir& TemplateHolder() {
        static TTempDir dir;  // removed at the end of the test program
        return dir;
    }

    void BuildDemoFolder() {
        SetupDatabase();
        std::string items;
        ASSERT_TRUE(ReadFileBytes(SourceDir() + "data/demo/item.dat", items));
        LoadCatalogue(items);
        const TTablesConnections connections{&Dm->conHorse, &Dm->conRace, &Dm->conRacese, &Dm->conMaster,
                                             &Dm->conTrain};
        TJVTables jv(connections);
        for (const auto& [name, records] : DemoFiles("JV")) {
            if (!IsStoredRaceDataFile(name)) continue;
            for (int r : ImportFile(jv, records)) ASSERT_EQ(r, 0) << name;
        }
        TNVTables nv(connections);
        for (const auto& [name, records] : DemoFiles("NV")) {
            if (!IsStoredRaceDataFile(name)) continue;
            for (int r : ImportFile(nv, records)) ASSERT_EQ(r, 0) << name;
        }
        for (const char* code : {kJraProducts[0], kNarProducts[0]}) {
            TDownload download;
            download.SisuCode = code;
            download.Provider = "2";
            ASSERT_EQ(download.DownloadSisuFile(false), 0) << code;
            ASSERT_EQ(download.SplitSisuFile(), 0) << code;
        }
        // Closed, so the copies hold every page.
        dmdQV = nullptr;
        Dm.reset();
    }
};
