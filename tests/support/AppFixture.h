#pragma once
// A program folder of the test's own: settings loaded from it, the log set
// up (not written at its end), scripted boxes and a fixed clock.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"

class TAppFixture : public TUiClockFixture {
protected:
    TAppFixture() {
        setenv("QVVALMOR_HOME", Home.Path().c_str(), 1);
        Config = std::make_unique<TConfig>();
        Config->Load();
        gConfig = Config.get();
        Log = std::make_unique<TErrorLog>();
        Log->SaveAtExit = false;
        gErrorLog = Log.get();
    }
    ~TAppFixture() override {
        gErrorLog = nullptr;
        gConfig = nullptr;
        unsetenv("QVVALMOR_HOME");
    }
    // The log's lines without their time stamps.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> out;
        for (const std::string& line : Log->Lines) {
            size_t at = line.find(' ', line.find(' ') + 1);  // after "yyyy/mm/dd h:nn:ss"
            out.push_back(at == std::string::npos ? line : line.substr(at + 1));
        }
        return out;
    }
    bool Logged(const std::string& text) const {
        for (const std::string& t : LogTexts())
            if (t == text) return true;
        return false;
    }
    TTempDir Home;
    std::unique_ptr<TConfig> Config;
    std::unique_ptr<TErrorLog> Log;
};
