#include "voting/UnitNaviTohyo.h"

#include "app/ClassConfig.h"
#include "import/UnitRakutenVote.h"
#include "platform/UiServices.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "voting/UnitKaimeLine.h"

namespace {

constexpr int32_t Refused = -900;
constexpr size_t JraSendLines = static_cast<size_t>(TTohyoKaime::BatchLines) * TTohyoKaime::IpatBatches;

bool UmacaSelected() { return gConfig != nullptr && gConfig->IpatSelectedSlot == 6; }

// The account dialog when the selected account has no id to vote with.
bool EnsureAccount() {
    if (gConfig == nullptr) return false;
    const bool missing =
        UmacaSelected() ? gConfig->SelectedUmaca.UmacaCardNo.empty() : gConfig->SelectedIpat.InetID.empty();
    if (!missing) return true;
    const auto& show = IpatUtilityHooks().ShowIpatNinshoCode;
    return show && show();
}

int32_t GetZandaka(bool nar, int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count) {
    if (nar) return RakutenGetZandaka(limit, purchases, payouts, count);
    if (UmacaSelected()) return CallUmacaGetZandaka(limit, purchases, payouts, count);
    int32_t fourth = 0;
    return CallIPATGetZandaka(limit, purchases, payouts, fourth, count);
}

int32_t GetIpatZandaka(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count) {
    int32_t fourth = 0;
    return CallIPATGetZandaka(limit, purchases, payouts, fourth, count);
}

}  // namespace

std::vector<std::string> NaviKaimeLines(const TNaviVoteRequest& request) {
    std::vector<std::string> lines(request.Nar ? TBakenNavi::NarLineSlots : TBakenNavi::JraLineSlots);
    int year = 0, month = 0, day = 0;
    DecodeDate(request.RaceDate, year, month, day);
    size_t n = 0;
    for (const TNaviBet& b : request.Bets) {
        const int units = b.Kingaku / 100;
        if (units < 1) continue;
        TKaimeLine k;
        k.Month = month;
        k.Day = day;
        k.Course = request.KeibajoCode;
        k.RaceNo = request.RaceNo;
        k.Kakeshiki = b.Kakeshiki;
        k.Hoshiki = 0;
        k.Masks = {MakeUmabanFlag(b.Uma1), MakeUmabanFlag(b.Uma2), MakeUmabanFlag(b.Uma3)};
        k.Units = units;
        lines.at(n++) = request.Nar ? MakeRakutenKaimeLine(k) : MakeIpatKaimeLine(k);
    }
    return lines;
}

int32_t NaviVote(const TNaviVoteRequest& request) {
    std::vector<std::string> lines = NaviKaimeLines(request);
    TTohyoKaime tohyo;
    if (request.Matome) {
        tohyo.InitMatomeList(static_cast<int>(lines.size()));
        for (const std::string& line : lines) {
            if (line.empty()) break;
            const int32_t rc = request.Nar ? tohyo.AddMatomeLineNAR(line) : tohyo.AddMatomeLineJRA(line);
            if (rc != 0) return rc;  // logged by the ticket list; nothing is sent
        }
        lines = tohyo.MatomeList;
    }
    size_t count = 0;
    for (const std::string& line : lines)
        if (!line.empty()) ++count;
    // More lines than one send takes would leave some unsent.
    if (!request.Nar && count > JraSendLines) {
        UiServices().MessageBox(std::to_string(JraSendLines) + "点を超える投票はできません", "QVVALMOR",
                                TMsgIcon::Warning, TMsgButtons::OK);
        return Refused;
    }
    if (request.Nar) return tohyo.ExecRakutenBet(lines, request.RaceDate);
    return UmacaSelected() ? tohyo.ExecUmacaBet(lines, request.RaceDate) : tohyo.ExecIpatBet(lines, request.RaceDate);
}

void InstallNaviTohyo() {
    TNaviTohyoHooks& h = NaviTohyoHooks();
    h.EnsureAccount = EnsureAccount;
    h.Vote = NaviVote;
    h.GetZandaka = GetZandaka;
    h.IsAnshoNoRefused = IsAnshoNoRefused;
    h.GetIpatZandaka = GetIpatZandaka;
}

void RemoveNaviTohyo() { NaviTohyoHooks() = {}; }
