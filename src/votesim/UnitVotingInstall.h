#pragma once
// The betting services of the program, chosen by the setting
// VotingSimulator and installed for the life of this object. On, the IPAT
// library and Rakuten's service are simulators over Data/VoteSimulator.ini;
// off, there is neither on this platform. UMACA is always the web-voting
// library: on, its pages come from the simulated site inside the process
// and its normal votes are confirmed like the simulated services' votes;
// off, from the site of the settings.
#include <memory>
#include <string>

#include "platform/WebView.h"
#include "votesim/ClassSimVotingSite.h"
#include "votesim/ClassVoteSimulator.h"
#include "votesim/UnitIpatSimulator.h"
#include "votesim/UnitRakutenSimulator.h"
#include "votesim/UnitSimUmacaLibrary.h"
#include "webvote/UnitMain.h"

class TVotingServiceSet {
public:
    // appDir: the program folder (settings, TohyoLog, Data). A simulator file
    // that cannot be read is reported and leaves the services absent.
    TVotingServiceSet(bool simulator, const std::string& appDir);
    ~TVotingServiceSet();
    TVotingServiceSet(const TVotingServiceSet&) = delete;
    TVotingServiceSet& operator=(const TVotingServiceSet&) = delete;

    // The simulated accounts; null while the simulator is off.
    TVoteSimulator* Simulator() { return sim_.get(); }
    TRakutenSimulator* Rakuten() { return rakuten_.get(); }
    TUmacaWebLibrary& Umaca() { return *umaca_; }
    // Where the web-voting engine's pages come from: while the simulator is
    // on, the simulated voting site inside the process (any well-formed card
    // logs in); else null, the real site.
    std::unique_ptr<TWebTransport> MakeUmacaTransport();

private:
    void InstallUmaca(const std::string& appDir, bool simulated);

    std::unique_ptr<TSimVotingSite> umacaSite_;
    std::unique_ptr<TVoteSimulator> sim_;
    std::unique_ptr<TIpatSimulator> ipat_;
    std::unique_ptr<TRakutenSimulator> rakuten_;
    std::unique_ptr<TUmacaWebLibrary> umaca_;
    std::unique_ptr<TSimUmacaLibrary> simUmaca_;
};
