#include "strategy/ClassBakenNaviWin5.h"

#include <cstdio>
#include <exception>

#include "app/ClassErrorLog.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassRaceWin5.h"
#include "race/ClassSort.h"

namespace {

constexpr int32_t NaviFailed = -900;
constexpr int32_t NaviException = -999;

void Report(const std::string& step, const std::exception& e) {
    if (gErrorLog != nullptr) gErrorLog->Error(NaviException, std::string("voreWIN5 - ") + step, "", e.what());
}

}  // namespace

// The WIN5 model as the navigation core asks it, with the hit-rate
// adjustment of the load inputs.
class TBakenNaviWin5::TModel : public TNaviLegsModel {
public:
    TModel(const TRaceWin5& race, const TWin5LoadInputs& inputs) : race_(race), inputs_(inputs) {}
    int Places() const override { return TRaceWin5::Legs; }
    bool IsValid(const TNaviHorses& h) const override { return race_.IsValidKaime(h[0], h[1], h[2], h[3], h[4]); }
    double Odds(const TNaviHorses& h) const override {
        return race_.GetSuiteiOdds(h[0], h[1], h[2], h[3], h[4]) / 10.0;
    }
    double TekichuRitsu(const TNaviHorses& h) const override {
        return race_.GetTekichuRitsu(h[0], h[1], h[2], h[3], h[4], inputs_.ChoseiOption, inputs_.GensanKeisu,
                                     inputs_.ChoseiKeisu);
    }
    double SortScore(const TNaviHorses& h) const override {
        return race_.GetSortTekichuRitsu(h[0], h[1], h[2], h[3], h[4]);
    }
    bool IsSisuAllZero() const override { return race_.IsSisuAllZero(); }
    double HeikinTekichuRitsu() const override { return race_.HeikinTekichuRitsu; }
    bool PrepareSort(TSort& sort) const override {
        sort.PrepareWin5();
        return sort.LengthWin5() > 0;
    }
    void AddSort(TSort& sort, const TNaviHorses& h, double score) const override {
        sort.AddWin5(h[0], h[1], h[2], h[3], h[4], score);
    }
    void SortAll(TSort& sort) const override {
        int32_t count = 0;
        sort.QuickSortAllWin5(count);
    }
    int32_t SortLength(const TSort& sort) const override { return sort.LengthWin5(); }
    TNaviHorses SortHorses(const TSort& sort, int32_t i) const override {
        const TSortRecWin5& r = sort.ItemWin5(i);
        TNaviHorses h{};
        for (size_t k = 0; k < 5; ++k) h[k] = static_cast<uint8_t>(r.Horse[k]);
        return h;
    }

private:
    const TRaceWin5& race_;
    const TWin5LoadInputs& inputs_;
};

TBakenNaviWin5::TBakenNaviWin5()
    : Navi(Caption, "voreWIN5", Legs, 100),
      race_(std::make_unique<TRaceWin5>()),
      sort_(std::make_unique<TSort>()),
      model_(std::make_unique<TModel>(*race_, Inputs)) {
    Loader = [this] { return LoadRaces(); };
}

TBakenNaviWin5::~TBakenNaviWin5() = default;

int32_t TBakenNaviWin5::LoadRaces() {
    // A correction product always reads its corrections.
    const bool hosei = Inputs.SisuCode.rfind("HOSEIO", 0) == 0 || Inputs.HoseiNyuryoku;
    return race_->LoadWin5Races(Inputs.SisuCode, Inputs.SisuKind, Day, Record, hosei ? 1 : 0, RacesLoaded,
                                Inputs.Formulas);
}

int64_t TBakenNaviWin5::KeisuX10000(const std::string& text) { return TBakenNaviLegs::KeisuX10000(text); }

std::string TBakenNaviWin5::KaimeText(const TNaviHorses& h) {
    std::string s;
    for (int k = 0; k < Legs; ++k) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%2d", h[static_cast<size_t>(k)]);
        if (k > 0) s += ">";
        s += buf;
    }
    return s;
}

// ---- Check grids ---------------------------------------------------------------------

int32_t TBakenNaviWin5::BuildCheckGrids() {
    GridsBuilt = false;
    try {
        Loader();  // the model reports its own failures; the grids show what it holds
        Navi.ClearTargets();
        for (int m = 0; m < Legs; ++m) {
            TWin5CheckLeg& leg = CheckLegs[static_cast<size_t>(m)];
            leg = {};
            race_->GetKeibajoName(m, leg.Jomei);
            leg.RaceNo = std::to_string(race_->GetRaceNo(m));
            race_->GetRaceRyakusho(m, leg.RaceName);
            std::string hasso;
            race_->GetHassoJikoku(m, hasso);
            leg.HassoTime = "発走 " + hasso;
            const int runners = race_->GetTosu(m);
            for (int h = 1; h <= runners; ++h) {
                TWin5CheckRunner r;
                r.Umaban = static_cast<uint8_t>(h);
                r.Wakuban = race_->GetWakuBan(m, h);
                race_->GetCheckGridTexts(m, h, Inputs.SisuKind, r.Sisu, r.TanshoRitsu, r.RenshoRitsu, r.FukushoRitsu);
                r.Starts = r.Sisu != "取消" && r.Sisu != "除外" && !r.TanshoRitsu.empty();
                Navi.SetTarget(m, h, r.Starts);
                leg.Runners.push_back(std::move(r));
            }
        }
        GridsBuilt = true;
        return 0;
    } catch (const std::exception& e) {
        Report("チェックグリッド表示", e);
        return NaviException;
    }
}

bool TBakenNaviWin5::SetTarget(int leg, int horse, bool on) {
    if (Navi.Busy()) return false;
    const auto& runners = CheckLegs.at(static_cast<size_t>(leg)).Runners;
    if (horse < 1 || static_cast<size_t>(horse) > runners.size() || !runners[static_cast<size_t>(horse - 1)].Starts)
        return false;
    Navi.ClearKaime();
    Navi.SetTarget(leg, horse, on);
    return true;
}

void TBakenNaviWin5::ToggleAllTargets(int leg) {
    if (Navi.Busy()) return;
    const auto& runners = CheckLegs.at(static_cast<size_t>(leg)).Runners;
    bool anyOff = false;
    for (const TWin5CheckRunner& r : runners)
        if (r.Starts && !Navi.Target(leg, r.Umaban)) anyOff = true;
    Navi.ClearKaime();
    for (const TWin5CheckRunner& r : runners)
        if (r.Starts) Navi.SetTarget(leg, r.Umaban, anyOff);
}

// ---- Narrowing -------------------------------------------------------------------------

bool TBakenNaviWin5::CheckKitaichiRange(const std::string& from, const std::string& to) {
    return TBakenNaviLegs::CheckKitaichiRange(from, to);
}

int32_t TBakenNaviWin5::NarrowTaishoBa(int rateKind, const std::string& keisu, const std::string& from,
                                       const std::string& to) {
    if (Navi.Busy()) return NaviFailed;
    if (!CheckKitaichiRange(from, to)) return NaviFailed;
    try {
        Navi.ClearKaime();
        Navi.ClearTargets();
        for (int m = 0; m < Legs; ++m) {
            const int runners = race_->GetTosu(m);
            for (int h = 1; h <= runners; ++h) {
                if (race_->GetIjoKubun(m, h) != 0) continue;
                const double rate = rateKind == 1   ? race_->GetRenshoRitsu(m, h)
                                    : rateKind == 2 ? race_->GetFukushoRitsu(m, h)
                                                    : race_->GetTanshoRitsu(m, h, Inputs.SisuKind);
                Navi.SetTarget(m, h,
                               race_->IsOverHeikinRitsu(m, keisu, rate) &&
                                   race_->IsTanshoKitaichiInRange(h, Inputs.SisuKind, from, to, m));
            }
        }
        return 0;
    } catch (const std::exception& e) {
        Report("対象馬絞込", e);
        return NaviException;
    }
}

// ---- Extraction ------------------------------------------------------------------------

int32_t TBakenNaviWin5::ExtractKaime(const TChushutsuJoken& joken, const std::string& limitText,
                                     TJokenField& focus) {
    focus = TJokenField::None;
    if (Navi.Busy()) return NaviFailed;
    Navi.ClearKaime();
    Navi.OverLimit = false;
    Navi.HaibunDone = false;
    if (joken.CheckRange(focus) != 0) return NaviFailed;
    try {
        if (Loader() != 0) return NaviFailed;
    } catch (const std::exception& e) {
        Report("買い目抽出", e);
        return NaviException;
    }
    return Navi.Extract(joken, TBakenNaviLegs::ReadLimit(limitText), *model_, *sort_, focus);
}

void TBakenNaviWin5::ForEachKaime(const TChushutsuJoken& joken, const TBakenNaviLegs::TVisit& visit) const {
    Navi.ForEachKaime(joken, *model_, visit);
}
