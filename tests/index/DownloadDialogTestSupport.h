/*
 * Lets a dialog test run the start logic without real downloads or file splitting. The fake steps
 * return scripted codes, 0 by default, and prompts and downloads append to one list, so a test can
 * check their order as well as their presence. The fixture publishes its own index object and a
 * broadcast counter through globals, and takes both back on teardown.
 */
#pragma once
// The download dialogs' logic over fake engine steps: the program folder of
// TAppFixture with the shipped catalogue, and steps that record what a start
// asks of the engine.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "index/ClassDownloadSisu.h"
#include "index/ClassSisu.h"
#include "import/LinkWindowHooks.h"
#include "platform/Cp932.h"
#include "platform/Files.h"

class TFakeSteps : public TDownloadSteps {
public:
    std::vector<std::string> Calls;
    std::vector<std::string> Imports;  // external-index imports, "kind>slot"
    bool Account = true;
    // Shared by the account and membership prompts, so one code gets the same answer from both.
    std::map<std::string, int32_t> PromptResults;  // by index code; others 0
    std::map<std::string, int32_t> TodayResults;   // by index code; others 0
    std::function<void(TDownload&)> DuringDownload;
    std::vector<std::string> NoProvider;  // products left without a provider

    int32_t ResolveDataProvider(TDownload& e, bool) override {
        for (const std::string& p : NoProvider)
            if (e.Product() == p) return 0;
        // A provider already set is kept. Product MIN and those in NoProvider are left as they
        // are, and since the result is 0 either way, a caller sees the lack only in the Provider
        // field.
        if (e.Provider.empty() && e.Product() != "MIN") e.Provider = "2";
        return 0;
    }
    bool HasAccount(TDownload&) override { return Account; }
    int32_t PromptAccount(TDownload& e) override { return Prompt("account", e); }
    int32_t PromptMembership(TDownload& e, bool past) override {
        return Prompt(past ? "membership1" : "membership0", e);
    }
    int32_t DownloadSisuFile(TDownload& e, bool) override {
        Calls.push_back("today:" + e.SisuCode);
        // Runs after the call is recorded but before the result is looked up, so a TodayResults
        // entry the hook adds, or a SisuCode it changes, still decides the return value.
        if (DuringDownload) DuringDownload(e);
        auto it = TodayResults.find(e.SisuCode);
        return it == TodayResults.end() ? 0 : it->second;
    }
    int32_t DownloadBachuFile(TDownload& e) override { return Record("bachu:" + e.SisuCode); }
    int32_t ImportTargetGaibuSisu(TDownload&, const std::string& kind, const std::string& slot) override {
        Imports.push_back(kind + ">" + slot);
        return 0;
    }
    int32_t DownloadKakoSisuFile(TDownload& e, int span, int year, int month) override {
        return Record("kako:" + e.SisuCode + ":" + std::to_string(span) + "/" + std::to_string(year) + "/" +
                      std::to_string(month));
    }
    int32_t DownloadKakoBachuFile(TDownload& e, int, int year) override {
        return Record("kakobachu:" + e.SisuCode + ":" + std::to_string(year));
    }
    int32_t SplitSisuFile(TDownload&, const TSplitProgress&) override { return 0; }
    int32_t SplitBachuFile(TDownload&, const TSplitProgress&) override { return 0; }
    int32_t DownloadJusokuFile(TDownload&, const std::string& folder, const std::string& file) override {
        return Record("jusoku:" + folder + "/" + file);
    }

private:
    int32_t Record(const std::string& call) {
        Calls.push_back(call);
        return 0;
    }
    int32_t Prompt(const char* kind, TDownload& e) {
        Calls.push_back(std::string(kind) + ":" + e.SisuCode);
        auto it = PromptResults.find(e.SisuCode);
        return it == PromptResults.end() ? 0 : it->second;
    }
};

class TDownloadDialogFixture : public TAppFixture {
protected:
    TDownloadDialogFixture() {
        const char* src = std::getenv("QV_SOURCE_DIR");
        std::string items;
        // Without the variable or a readable catalogue the fixture goes on with no item.dat. Sisu
        // is already constructed by now, so this only puts the file in place.
        if (src && ReadFileBytes(Utf8ToCp932(src) + "/data/demo/item.dat", items)) {
            ForceDirectories(Config->AppDir + "/Data");
            WriteFileAtomic(Config->AppDir + "/Data/item.dat", items);
        }
        gSisu = &Sisu;
        LinkWindowHooks().BroadcastDataImport = [this] { ++Broadcasts; };
    }
    ~TDownloadDialogFixture() override {
        // The hook captures this and gSisu points at a member, so both are cleared before the
        // members are destroyed.
        LinkWindowHooks().BroadcastDataImport = nullptr;
        gSisu = nullptr;
    }
    // Only the engine downloads of the calls ("today:", "kako:", ...).
    std::vector<std::string> Downloads(const std::string& prefix) const {
        // Prefix "kako:" turns "kako:VMRJRA:1/2020/3" into "VMRJRA:1/2020/3"; the colon keeps
        // "kakobachu:" calls out.
        std::vector<std::string> out;
        for (const std::string& c : Steps.Calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c.substr(prefix.size()));
        return out;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    TSisu Sisu;
    TFakeSteps Steps;
    int Broadcasts = 0;
};
