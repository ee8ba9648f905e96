#pragma once
// A program folder with the simulated IPAT library installed, an IPAT
// account selected in the settings and helpers that build bet lines.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

#include "AppFixture.h"
#include "app/UnitVotingServices.h"
#include "platform/Files.h"
#include "votesim/ClassVoteSimulator.h"
#include "votesim/UnitIpatSimulator.h"
#include "voting/UnitIpatUtility.h"
#include "voting/UnitKaimeLine.h"
#include "webvote/FormBrowse.h"

// A user who sends the vote page and closes its result page whenever the
// program lets events run.
class TVotingUserUi : public TScriptedUi {
public:
    void ProcessMessages() override {
        TScriptedUi::ProcessMessages();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<TfrmBrowse*>(w); b && b->isVisible()) {
                if (b->grpTohyo->isVisible() && b->btnSendTohyo->isEnabled() && !b->Sent)
                    b->btnSendTohyo->click();
                else if (b->btnClose->isEnabled() && b->Sent)
                    b->btnClose->click();
            }
        QCoreApplication::sendPostedEvents();
    }
};

inline std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
    return m;
}

// A JRA line for 06/02 Tokyo race 11.
inline std::string Line(int kakeshiki, int hoshiki, const std::array<std::string, 3>& masks, int units,
                        bool multi = false) {
    return MakeIpatKaimeLine({6, 2, "05", 11, kakeshiki, hoshiki, masks, units, multi});
}
inline std::string Tansho(int horse, int units) { return Line(1, 0, {Mask({horse}), Mask({}), Mask({})}, units); }

// A WIN5 line for 06/02 with the given first-leg horses.
inline std::string Win5Line(std::initializer_list<int> leg1, int units) {
    return MakeWin5KaimeLine({6, 2, {Mask(leg1), Mask({2}), Mask({3}), Mask({4}), Mask({5})}, units});
}

// Credentials the tests look for in every log and file.
inline constexpr const char* kInetID = "QA7K2M9Z";
inline constexpr const char* kKanyushaNo = "48215937";
inline constexpr const char* kAnshoNo = "6093";
inline constexpr const char* kParsNo = "7718";
inline constexpr const char* kCardNo = "604812337519";
inline constexpr const char* kBirthday = "19800314";
inline constexpr const char* kCardPin = "2751";

// The UMACA library as far as a manual vote needs it: every line bought.
class TUmacaFake : public TUmacaLibrary {
public:
    std::vector<std::string> Bets;  // the card number and lines of each call
    int32_t UMACABet(THostWindow, const std::string& cardNo, const std::string&, const std::string&,
                     const std::string& bets, int32_t, int32_t& bought, int32_t& count, int32_t& balance,
                     std::string& flags) override {
        Bets.push_back(cardNo + ":" + bets);
        flags.assign(bets.size() / IpatKaimeLineLength, '0');
        bought = 1200;
        count = 100;
        balance = 50000;
        return 0;
    }
    int32_t UMACABetWin5(THostWindow, const std::string&, const std::string&, const std::string&,
                         const std::vector<std::string>&, int32_t, int32_t, int32_t&, int32_t&, int32_t&) override {
        return -1;
    }
    int32_t UmacaGetZandaka(THostWindow, const std::string&, const std::string&, const std::string&, int32_t& limit,
                            int32_t& purchases, int32_t& refunds, int32_t& count) override {
        limit = 48000;
        purchases = 2000;
        refunds = 0;
        count = 90;
        return 0;
    }
    void UmacaGetErrorInfo(std::string& text, int32_t) override { text.clear(); }
};

class TVoteSimFixture : public TAppFixture {
protected:
    TVoteSimFixture() {
        // Saturday 2024-06-01 10:00 (the fixture's clock).
        Sim = std::make_unique<TVoteSimulator>(TVoteSimulator::FileNameIn(Config->AppDir));
        Ipat = std::make_unique<TIpatSimulator>(*Sim, Config->AppDir + "/TohyoLog");
        SetIpatLibrary(Ipat.get());
        Config->SelectedIpat = {kInetID, kKanyushaNo, kAnshoNo, kParsNo};
        Config->IpatSelectedSlot = 1;
    }
    ~TVoteSimFixture() override {
        SetIpatLibrary(nullptr);
        IpatUtilityHooks() = {};
    }
    std::string SimFileText() const { return ReadFileBytes(Home.Path() / "Data" / "VoteSimulator.ini"); }

    std::unique_ptr<TVoteSimulator> Sim;
    std::unique_ptr<TIpatSimulator> Ipat;
};
