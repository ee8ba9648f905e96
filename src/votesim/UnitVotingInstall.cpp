/*
 * Builds the betting services and registers them with the program as plain pointers, while this
 * object keeps the ownership. UMACA is installed first in either mode; with the simulator on, its
 * library is then wrapped and the wrapper registered in its place. Registration has to end before
 * the owned objects go, which the destructor sees to.
 */
#include "votesim/UnitVotingInstall.h"

#include <exception>

#include "app/ClassErrorLog.h"
#include "app/UnitVotingServices.h"

namespace {
// The simulated site answers under any address; the engine needs one to start.
constexpr const char* kSimulatedSiteUrl = "http://127.0.0.1/sp/umaca/";
}  // namespace

TVotingServiceSet::TVotingServiceSet(bool simulator, const std::string& appDir) {
    InstallUmaca(appDir, simulator);
    if (!simulator) return;
    try {
        sim_ = std::make_unique<TVoteSimulator>(TVoteSimulator::FileNameIn(appDir));
        // Both simulators keep working on *sim_, so it has to exist before them.
        ipat_ = std::make_unique<TIpatSimulator>(*sim_, appDir + "/TohyoLog");
        rakuten_ = std::make_unique<TRakutenSimulator>(*sim_);
        SetIpatLibrary(ipat_.get());
        SetRakutenService(rakuten_.get());
        umacaSite_ = std::make_unique<TSimVotingSite>();
        umacaSite_->Accounts = sim_.get();
        umaca_->ExplainFailures = true;
        simUmaca_ = std::make_unique<TSimUmacaLibrary>(*umaca_, *umacaSite_);
        SetUmacaLibrary(simUmaca_.get());
    } catch (const std::exception& e) {
        // The wrapper goes first because it refers to the library that InstallUmaca replaces
        // below.
        simUmaca_.reset();
        rakuten_.reset();
        ipat_.reset();
        sim_.reset();
        umacaSite_.reset();
        // Builds the library again without the simulated address; with umacaSite_ now null it also
        // gets no in-process transport.
        InstallUmaca(appDir, false);
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "模擬投票 - 開始", TVoteSimulator::FileNameIn(appDir), e.what());
    }
}

TVotingServiceSet::~TVotingServiceSet() {
    if (ipat_) SetIpatLibrary(nullptr);
    if (rakuten_) SetRakutenService(nullptr);
    SetUmacaLibrary(nullptr);
}

void TVotingServiceSet::InstallUmaca(const std::string& appDir, bool simulated) {
    // The lambda looks at umacaSite_ when it is called, so the site can be created after the
    // library. It captures this, one reason the object must not be copied.
    umaca_ = std::make_unique<TUmacaWebLibrary>(appDir, [this] { return MakeUmacaTransport(); },
                                                simulated ? kSimulatedSiteUrl : "");
    SetUmacaLibrary(umaca_.get());
}

std::unique_ptr<TWebTransport> TVotingServiceSet::MakeUmacaTransport() {
    if (!umacaSite_) return nullptr;
    auto transport = std::make_unique<TInProcessWebTransport>();
    umacaSite_->Attach(*transport);
    return transport;
}
