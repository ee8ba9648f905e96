#pragma once
// An index-download run against the loopback server: the program folder of
// TAppFixture, the data server at the loopback root, a log window that
// collects the engine's lines, and scripted dialogs.
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "LoopbackHttpServer.h"
#include "index/ClassDownload.h"
#include "index/UnitInetUtility.h"
#include "platform/Files.h"

class TDownloadFixture : public TAppFixture {
protected:
    TDownloadFixture() {
        gDataServerUrl = Server.Url("/");
        OpenDownloadLog("frmDownload", {[this](const std::string& line) { Memo.push_back(line); }, {}});
        Engine = std::make_unique<TDownload>();
    }
    ~TDownloadFixture() override {
        Engine.reset();
        CloseDownloadLog("frmDownload");
        DownloadDialogs() = TDownloadDialogs{};
        gDataServerUrl.clear();
    }
    bool InMemo(const std::string& line) const {
        for (const std::string& l : Memo)
            if (l == line) return true;
        return false;
    }
    // Lines of a file under the program folder; empty when it is missing.
    std::vector<std::string> FileLines(const std::string& relative) const {
        std::string bytes;
        if (!ReadFileBytes(Config->AppDir + "/" + relative, bytes)) return {};
        return SplitLines(bytes);
    }
    void WriteWork(const std::string& name, const std::vector<std::string>& lines) {
        WriteFileAtomic(Engine->TempFolder + "/" + name, JoinLinesCrLf(lines));
    }
    void WriteAppFile(const std::string& relative, const std::vector<std::string>& lines) {
        ForceDirectories(ExtractFilePath(Config->AppDir + "/" + relative));
        WriteFileAtomic(Config->AppDir + "/" + relative, JoinLinesCrLf(lines));
    }
    TLoopbackHttpServer Server;
    std::vector<std::string> Memo;
    std::unique_ptr<TDownload> Engine;
};

// A stored index record: data kind, race key, the given values for horses
// 1.., blank fill-rate information and win-rate groups.
inline std::string SisuLine(const std::string& raceKey, const std::vector<std::string>& values = {},
                            const std::string& jusoku = std::string(21, ' ')) {
    std::string s = "1" + raceKey;
    for (size_t h = 0; h < 18; ++h) s += h < values.size() ? values[h] : "    ";
    s += jusoku;
    s.resize(358, ' ');
    return s;
}
