#pragma once
// External-index imports: the download fixture with a catalogue holding the
// ten correction slots, a folder picker answered by the test, a counted
// data-import broadcast, and a row source of the 馬王Ｚ reader served from memory.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "DownloadTestSupport.h"
#include "import/LinkWindowHooks.h"
#include "index/ClassBao.h"
#include "index/ClassGaibuSisu.h"
#include "index/ClassSisu.h"

class TGaibuSisuFixture : public TDownloadFixture {
protected:
    TGaibuSisuFixture() {
        WriteAppFile("Data/item.dat", {"外部指数,GS1JRA,0,,0,,外部"});
        Sisu.LoadItemList();
        gSisu = &Sisu;
        GaibuSisuDialogs().SelectFolder = [this](const std::string& caption, std::string& folder) {
            Pickers.push_back(caption);
            if (Picked.empty()) return false;
            folder = Picked.front();
            Picked.pop_front();
            return true;
        };
        LinkWindowHooks().BroadcastDataImport = [this] { ++Broadcasts; };
    }
    ~TGaibuSisuFixture() override {
        LinkWindowHooks().BroadcastDataImport = nullptr;
        GaibuSisuDialogs() = TGaibuSisuDialogs{};
        gSisu = nullptr;
    }
    // A fill-rate line of a race: its key and 21 characters of information.
    static std::string JusokuOf(const std::string& raceKey, const std::string& info) { return raceKey + info + "tail"; }
    // A correction record: key, the values (each 5 characters; "" blank) and the information.
    static std::string Hosei(const std::string& key, const std::vector<std::string>& values,
                             const std::string& info = std::string(21, '0')) {
        std::string s = key;
        for (size_t h = 0; h < 18; ++h) s += h < values.size() && !values[h].empty() ? values[h] : "     ";
        return s + info;
    }

    // An error entry of the log with this operation.
    bool ErrorLogged(const std::string& operation) const {
        return JoinLinesCrLf(Log->Lines).find("処理 : " + operation + "\r\n") != std::string::npos;
    }

    TSisu Sisu;
    std::deque<std::string> Picked;     // folders the picker answers, in order; empty: left without one
    std::vector<std::string> Pickers;  // captions of the pickers shown
    int Broadcasts = 0;
};

// 出走馬T in memory. The database files need only exist; a path listed in
// Unreadable fails its probe as a file without the table does.
class TFakeBaoSource : public TBaoRowSource {
public:
    std::vector<TBaoRow> Rows;  // already in race-code and horse-number order
    std::vector<std::string> Unreadable;
    std::vector<std::string> Connected;
    std::string Column, First, Last;
    bool Disconnected = false;

    void Connect(const std::string& path) override {
        Connected.push_back(path);
        Disconnected = false;
    }
    void Disconnect() override { Disconnected = true; }
    int64_t CountRows(const std::string&, const std::string&) override {
        for (const std::string& p : Unreadable)
            if (!Connected.empty() && Connected.back() == p) throw EInOutError("no table 出走馬T");
        return static_cast<int64_t>(Rows.size());
    }
    void Open(const std::string& column, const std::string& first, const std::string& last) override {
        Column = column, First = first, Last = last;
        next_ = 0;
    }
    bool Next(TBaoRow& row) override {
        if (next_ >= Rows.size()) return false;
        row = Rows[next_++];
        return true;
    }
    void Close() override {}

private:
    size_t next_ = 0;
};
