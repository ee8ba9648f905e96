#pragma once
// A program folder ready for start-up (catalogue file present) and link
// controls from a factory of the test: replay controls with their faults, or
// none at all.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "AppFixture.h"
#include "platform/Files.h"
#include "platform/LinkReplay.h"

struct TFakeLink {
    bool Available = true;
    std::string Version;
    std::string SavePath;
    TLinkReplayFaults Faults;
};

class TShellFixture : public TAppFixture {
protected:
    TShellFixture() {
        std::filesystem::create_directories(Home.Path() / "Data");
        WriteFileBytes(Home.Path() / "Data" / "item.dat", "");
        std::filesystem::create_directories(Home.Path() / "replay");
        WriteFileBytes(Home.Path() / "replay" / "index.txt", "");
        Links[TLinkKind::JV] = TFakeLink{true, "0490", "", {}};
        Links[TLinkKind::NV] = TFakeLink{true, "0330", "", {}};
        SetLinkControlFactory([this](TLinkKind kind) -> std::unique_ptr<TLinkControl> {
            const TFakeLink& link = Links[kind];
            if (!link.Available) throw ELinkUnavailable("not installed");
            TLinkReplaySettings s{PathToString(Home.Path() / "replay"), link.SavePath, link.Version};
            auto control = std::make_unique<TLinkReplay>(kind, s);
            control->Faults() = link.Faults;
            return control;
        });
    }
    ~TShellFixture() override { SetLinkControlFactory({}); }

    // The settings file of the folder, as the next start reads it.
    void WriteIni(const std::string& cp932Text) { WriteFileBytes(Home.Path() / "qvvalmor.ini", cp932Text); }
    std::string IniText() const { return ReadFileBytes(Home.Path() / "qvvalmor.ini"); }
    // The log file of the fixed day.
    std::string LogFileText(const std::string& yyyymmdd) const {
        return ReadFileBytes(Home.Path() / "Log" / ("Log" + yyyymmdd + ".txt"));
    }
    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    std::map<TLinkKind, TFakeLink> Links;
};
