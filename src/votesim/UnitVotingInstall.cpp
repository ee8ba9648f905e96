#include "votesim/UnitVotingInstall.h"

#include <exception>

#include "app/ClassErrorLog.h"
#include "app/UnitVotingServices.h"

TVotingServiceSet::TVotingServiceSet(bool simulator, const std::string& appDir) {
    if (!simulator) return;
    try {
        sim_ = std::make_unique<TVoteSimulator>(TVoteSimulator::FileNameIn(appDir));
        ipat_ = std::make_unique<TIpatSimulator>(*sim_, appDir + "/TohyoLog");
        rakuten_ = std::make_unique<TRakutenSimulator>(*sim_);
        SetIpatLibrary(ipat_.get());
        SetRakutenService(rakuten_.get());
        umacaSite_ = std::make_unique<TSimVotingSite>();
    } catch (const std::exception& e) {
        rakuten_.reset();
        ipat_.reset();
        sim_.reset();
        umacaSite_.reset();
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "模擬投票 - 開始", TVoteSimulator::FileNameIn(appDir), e.what());
    }
}

TVotingServiceSet::~TVotingServiceSet() {
    if (ipat_) SetIpatLibrary(nullptr);
    if (rakuten_) SetRakutenService(nullptr);
}

std::unique_ptr<TWebTransport> TVotingServiceSet::MakeUmacaTransport() {
    if (!umacaSite_) return nullptr;
    auto transport = std::make_unique<TInProcessWebTransport>();
    umacaSite_->Attach(*transport);
    return transport;
}
