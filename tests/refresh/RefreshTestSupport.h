/*
 * Stands in for the real link control, so a refresh can run without it and be checked call by
 * call. The fixture's factory hands out a new control for each request, and all of them work on
 * the fixture's one script. Counters and the log therefore run on across controls, while the open
 * kind and its place in the status list belong to a single control. A test fills in the script
 * before it starts the run.
 */
#pragma once
// A scripted JV-Link for the refresh tests: every call goes to one log, the
// answers of each data kind come from a script.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/LinkControl.h"

// The defaults describe a kind with nothing to fetch, so a test sets only the kinds it cares
// about.
struct TKindScript {
    int OpenResult = LinkResult::NoData;
    int DownloadCount = 0;
    bool OpenThrows = false;
    // Answers of the status calls; the last one repeats.
    std::vector<int> Statuses;
};

struct TLinkScript {
    bool CreationFails = false;
    int InitThrowsAt = 0;  // the n-th Init raises (0: none)
    std::map<std::string, TKindScript> Kinds;
    int Creations = 0;
    int Inits = 0;
    std::vector<std::string> SoftwareIds;
    std::vector<std::string> Log;
};

class TScriptedLink : public TLinkControl {
public:
    explicit TScriptedLink(TLinkScript& s) : s_(s) {}
    TLinkKind Kind() const override { return TLinkKind::JV; }
    int Init(const std::string& softwareId) override {
        s_.Log.push_back("Init");
        s_.SoftwareIds.push_back(softwareId);
        // Counted before the comparison, so the first Init is 1 and a setting of 0 never matches.
        // The call is already logged when it raises.
        if (++s_.Inits == s_.InitThrowsAt) throw ELinkError("init");
        return 0;
    }
    int Open(const std::string& dataSpec, const std::string& fromTime, int option, int& readCount,
             int& downloadCount, std::string& lastFileTimestamp) override {
        s_.Log.push_back("Open " + dataSpec + " " + fromTime + " " + std::to_string(option));
        // A kind without a script is added here with the defaults. The pointer stays valid when
        // more kinds are added, since a std::map does not move its elements.
        kind_ = &s_.Kinds[dataSpec];
        statusAt_ = 0;
        if (kind_->OpenThrows) throw ELinkError("open");
        readCount = kind_->DownloadCount;
        downloadCount = kind_->DownloadCount;
        lastFileTimestamp = "20261218000000";
        return kind_->OpenResult;
    }
    int Status() override {
        const std::vector<int>& st = kind_->Statuses;
        // Statuses {1, 2} answer 1, 2, 2 and so on. With an empty list the index wraps round and
        // at() throws, so a kind that gets polled needs at least one status. Open must come first,
        // as it sets kind_.
        int v = st.at(statusAt_ < st.size() ? statusAt_++ : st.size() - 1);
        s_.Log.push_back("Status " + std::to_string(v));
        return v;
    }
    int Close() override {
        s_.Log.push_back("Close");
        return 0;
    }
    // Not called by the refresh.
    int RTOpen(const std::string&, const std::string&) override { return Unused(); }
    void Cancel() override { Unused(); }
    int Read(std::string&, int&, std::string&) override { return Unused(); }
    void Skip() override { Unused(); }
    int MoviePlay(const std::string&) override { return Unused(); }
    int MovieCheck(const std::string&) override { return Unused(); }
    int SilksFile(const std::string&, const std::string&) override { return Unused(); }
    int CourseFile(const std::string&, std::string&, std::string&) override { return Unused(); }
    int CourseFileSave(const std::string&, const std::string&) override { return Unused(); }
    int ShowSettingsDialog() override { return Unused(); }
    std::string SavePath() override { return std::to_string(Unused()); }
    std::string Version() override { return std::to_string(Unused()); }
    int TotalReadFileSize() override { return Unused(); }
    int CurrentReadFileSize() override { return Unused(); }
    void SetParentWindow(std::intptr_t) override { Unused(); }

private:
    // The extra log entry makes a test that compares the whole log fail, while the run itself goes
    // on.
    int Unused() {
        s_.Log.push_back("unexpected call");
        return 0;
    }
    // Not owned: the script must outlive every control made from it.
    TLinkScript& s_;
    TKindScript* kind_ = nullptr;
    size_t statusAt_ = 0;
};

// A program folder, the scripted control in the factory and the fixed clock.
class TRefreshFixture : public TUiClockFixture {
protected:
    TRefreshFixture() {
        setenv("QVVALMOR_HOME", Home.Path().c_str(), 1);
        SetLinkControlFactory([this](TLinkKind) -> std::unique_ptr<TLinkControl> {
            // Counted before the failure, so Creations holds attempts, not controls.
            ++Script.Creations;
            if (Script.CreationFails) throw ELinkUnavailable("JV-Link is not installed");
            return std::make_unique<TScriptedLink>(Script);
        });
    }
    ~TRefreshFixture() override {
        // The factory holds a pointer to this fixture and must be gone before Script is destroyed.
        SetLinkControlFactory({});
        unsetenv("QVVALMOR_HOME");
    }
    TTempDir Home;
    TLinkScript Script;
};
