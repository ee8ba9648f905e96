#include "strategy/ClassBakenNaviTripleUmatan.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "platform/GridCells.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassRaceTripleUmatan.h"
#include "race/ClassSort.h"
#include "strategy/ClassBakenNavi.h"

namespace {

constexpr int32_t NaviFailed = -900;
constexpr int32_t NaviException = -999;
constexpr const char* Operation = "voreトリプル馬単";

void Report(const std::string& step, const std::exception& e) {
    if (gErrorLog != nullptr) gErrorLog->Error(NaviException, std::string(Operation) + " - " + step, "", e.what());
}

// Record fields (offsets from 0).
constexpr size_t KindAt = 2, LastCarryAt = 136, NextCarryAt = 151, ItemAt = 166, ItemStep = 29;
constexpr int Items = 243;

std::string Part(const std::string& record, size_t at, size_t length) {
    return at < record.size() ? record.substr(at, length) : std::string();
}

// A field of digits, blanks around them allowed; false otherwise.
bool ReadDigits(const std::string& field, int64_t& value) {
    const std::string t = JTrim(field);
    value = 0;
    if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoll(t);
    return true;
}

std::string YenText(const std::string& field) {
    int64_t v = 0;
    return ReadDigits(field, v) ? FormatThousands(v) + "円" : std::string();
}

// The combination number of a payout item as six horse numbers; false for a
// damaged item (not hexadecimal, or not 11 or 12 decimal digits).
bool ReadKaime(const std::string& hex, std::array<int, 6>& horses) {
    std::string dec;
    try {
        dec = HexToDecString(hex);
    } catch (const std::exception&) {
        return false;
    }
    if (dec.size() == 11) dec = "0" + dec;
    if (dec.size() != 12) return false;
    for (size_t k = 0; k < 6; ++k) horses[k] = std::stoi(dec.substr(2 * k, 2));
    return true;
}

}  // namespace

// The triple-umatan model as the navigation core asks it, with the hit-rate
// adjustment of the load inputs. Rows keep the loop order: nothing is sorted.
class TBakenNaviTripleUmatan::TModel : public TNaviLegsModel {
public:
    TModel(const TRaceTripleUmatan& race, const TTripleUmatanLoadInputs& inputs) : race_(race), inputs_(inputs) {}
    int Places() const override { return 6; }
    bool IsValid(const TNaviHorses& h) const override {
        return race_.IsValidKaime(h[0], h[1], h[2], h[3], h[4], h[5]);
    }
    double Odds(const TNaviHorses& h) const override {
        return race_.GetSuiteiOdds(h[0], h[1], h[2], h[3], h[4], h[5]) / 10.0;
    }
    double TekichuRitsu(const TNaviHorses& h) const override {
        return race_.GetTekichuRitsu(h[0], h[1], h[2], h[3], h[4], h[5], inputs_.ChoseiOption, inputs_.GensanKeisu,
                                     inputs_.ChoseiKeisu);
    }
    double SortScore(const TNaviHorses& h) const override {
        return race_.GetSortTekichuRitsu(h[0], h[1], h[2], h[3], h[4], h[5]);
    }
    bool IsSisuAllZero() const override { return true; }
    double HeikinTekichuRitsu() const override { return race_.HeikinTekichuRitsu; }
    bool PrepareSort(TSort& sort) const override {
        sort.PrepareTripleUmatan();
        return sort.LengthTripleUmatan() > 0;
    }
    void AddSort(TSort& sort, const TNaviHorses& h, double score) const override {
        sort.AddTripleUmatan(h[0], h[1], h[2], h[3], h[4], h[5], score);
    }
    void SortAll(TSort&) const override {}
    int32_t SortLength(const TSort& sort) const override { return sort.LengthTripleUmatan(); }
    TNaviHorses SortHorses(const TSort& sort, int32_t i) const override {
        const TSortRecTripleUmatan& r = sort.ItemTripleUmatan(i);
        TNaviHorses h{};
        for (size_t k = 0; k < 6; ++k) h[k] = r.Horse[k];
        return h;
    }

private:
    const TRaceTripleUmatan& race_;
    const TTripleUmatanLoadInputs& inputs_;
};

TBakenNaviTripleUmatan::TBakenNaviTripleUmatan()
    : Navi(Caption, Operation, Races * 2, 10),
      race_(std::make_unique<TRaceTripleUmatan>()),
      sort_(std::make_unique<TSort>()),
      model_(std::make_unique<TModel>(*race_, Inputs)) {
    Loader = [this] { return LoadRaces(); };
}

TBakenNaviTripleUmatan::~TBakenNaviTripleUmatan() = default;

void TBakenNaviTripleUmatan::SetDay(const std::string& record, TDateTime date) {
    Record = record;
    Day = date;
    KeibajoCode = Part(record, 21, 2);
}

int32_t TBakenNaviTripleUmatan::LoadRaces() {
    // A correction product always reads its corrections.
    const bool hosei = Inputs.SisuCode.rfind("HOSEIO", 0) == 0 || Inputs.HoseiNyuryoku;
    return race_->LoadTripleUmatanRaces(Inputs.SisuCode, Inputs.SisuKind, Day, Record, hosei ? 1 : 0, RacesLoaded,
                                        Inputs.Formulas);
}

std::string TBakenNaviTripleUmatan::KaimeText(const TNaviHorses& h) {
    return FormatTripleUmatanKaime(h[0], h[1], h[2], h[3], h[4], h[5]);
}

// ---- Check grids ---------------------------------------------------------------------

int32_t TBakenNaviTripleUmatan::BuildCheckGrids() {
    GridsBuilt = false;
    try {
        Loader();  // the model reports its own failures; the grids show what it holds
        Navi.ClearTargets();
        for (int r = 0; r < Races; ++r) {
            TNaviCheckLeg& leg = CheckRaces[static_cast<size_t>(r)];
            leg = {};
            race_->GetKeibajoName(r, leg.Jomei);
            leg.RaceNo = std::to_string(race_->GetRaceNo(r));
            race_->GetRaceRyakusho(r, leg.RaceName);
            std::string hasso;
            race_->GetHassoJikoku(r, hasso);
            leg.HassoTime = "発走 " + hasso;
            const int runners = race_->GetTosu(r);
            for (int h = 1; h <= runners; ++h) {
                TNaviCheckRunner x;
                x.Umaban = static_cast<uint8_t>(h);
                x.Wakuban = race_->GetWakuBan(r, h);
                race_->GetCheckGridTexts(r, h, Inputs.SisuKind, x.Sisu, x.TanshoRitsu, x.RenshoRitsu, x.FukushoRitsu);
                x.Starts = x.Sisu != "取消" && x.Sisu != "除外" && !x.TanshoRitsu.empty();
                Navi.SetTarget(r * 2, h, x.Starts);
                Navi.SetTarget(r * 2 + 1, h, x.Starts);
                leg.Runners.push_back(std::move(x));
            }
        }
        GridsBuilt = true;
        return 0;
    } catch (const std::exception& e) {
        Report("チェックグリッド表示", e);
        return NaviException;
    }
}

bool TBakenNaviTripleUmatan::SetTarget(int race, int place, int horse, bool on) {
    if (Navi.Busy() || place < 0 || place > 1) return false;
    const auto& runners = CheckRaces.at(static_cast<size_t>(race)).Runners;
    if (horse < 1 || static_cast<size_t>(horse) > runners.size() || !runners[static_cast<size_t>(horse - 1)].Starts)
        return false;
    Navi.ClearKaime();
    Navi.SetTarget(race * 2 + place, horse, on);
    return true;
}

void TBakenNaviTripleUmatan::ToggleAllTargets(int race, int place) {
    if (Navi.Busy() || place < 0 || place > 1) return;
    const auto& runners = CheckRaces.at(static_cast<size_t>(race)).Runners;
    bool anyOff = false;
    for (const TNaviCheckRunner& r : runners)
        if (r.Starts && !Target(race, place, r.Umaban)) anyOff = true;
    Navi.ClearKaime();
    for (const TNaviCheckRunner& r : runners)
        if (r.Starts) Navi.SetTarget(race * 2 + place, r.Umaban, anyOff);
}

// ---- Narrowing -------------------------------------------------------------------------

int32_t TBakenNaviTripleUmatan::NarrowTaishoBa(int place, int rateKind, const std::string& keisu,
                                              const std::string& from, const std::string& to) {
    if (Navi.Busy() || place < 0 || place > 1) return NaviFailed;
    if (!TBakenNaviLegs::CheckKitaichiRange(from, to)) return NaviFailed;
    try {
        Navi.ClearKaime();
        for (int r = 0; r < Races; ++r)
            for (int h = 1; h <= MaxHorse; ++h) Navi.SetTarget(r * 2 + place, h, false);
        for (int r = 0; r < Races; ++r) {
            const int runners = race_->GetTosu(r);
            for (int h = 1; h <= runners; ++h) {
                if (race_->GetIjoKubun(r, h) != 0) continue;
                const double rate = rateKind == 1   ? race_->GetRenshoRitsu(r, h)
                                    : rateKind == 2 ? race_->GetFukushoRitsu(r, h)
                                                    : race_->GetTanshoRitsu(r, h, Inputs.SisuKind);
                Navi.SetTarget(r * 2 + place, h,
                               race_->IsOverHeikinRitsu(r, keisu, rate) &&
                                   race_->IsTanshoKitaichiInRange(h, Inputs.SisuKind, from, to, r));
            }
        }
        return 0;
    } catch (const std::exception& e) {
        Report("対象馬絞込", e);
        return NaviException;
    }
}

// ---- Extraction ------------------------------------------------------------------------

int32_t TBakenNaviTripleUmatan::ExtractKaime(const TChushutsuJoken& joken, const std::string& limitText,
                                             TJokenField& focus) {
    auto report = [](const std::exception& e) { Report("買い目抽出", e); };
    return Navi.ExtractAfterLoad(joken, TBakenNaviLegs::ReadLimit(limitText, DefaultLimit), Loader, report, *model_, *sort_, focus);
}

void TBakenNaviTripleUmatan::ForEachKaime(const TChushutsuJoken& joken, const TBakenNaviLegs::TVisit& visit) const {
    Navi.ForEachKaime(joken, *model_, visit);
}

// ---- Vote button -----------------------------------------------------------------------

int32_t TBakenNaviTripleUmatan::CheckTohyoInputs(size_t& badRow) const {
    badRow = SIZE_MAX;
    auto warn = [](const char* text) {
        UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        return NaviFailed;
    };
    const TNaviLegsTotals& t = Navi.Totals;
    if (t.KonyuKingaku.empty() || t.KonyuKingaku == "0") return warn("購入金額の合計が0円です");
    if (t.Count == 0) return warn("有効な買い目がありません");
    for (size_t i = 0; i < Navi.Rows.size(); ++i) {
        const TNaviLegsRow& r = Navi.Rows[i];
        if (r.Selected && (!r.HasStake || r.Kingaku == 0)) {
            badRow = i;
            return warn("投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい");
        }
    }
    return 0;
}

int32_t TBakenNaviTripleUmatan::Tohyo(bool nagashi, const std::function<void()>& confirm, size_t& badRow) {
    if (gErrorLog != nullptr) gErrorLog->AddTagged(Caption, "「投票」ボタン");
    if (Navi.Busy() || CheckTohyoInputs(badRow) != 0) return NaviFailed;
    if (!nagashi && Navi.Totals.Count >= 9001) {
        UiServices().MessageBox("買い目が9000点を超えています", "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        return NaviFailed;
    }
    const auto& ensure = NaviTohyoHooks().EnsureAccount;
    if (!ensure || !ensure()) return NaviFailed;
    // No betting service takes these tickets: no line is made and nothing is sent.
    if (!nagashi && Navi.Totals.Count > 50 && confirm) confirm();
    if (gConfig != nullptr) gConfig->CheckIpatAccountChange();
    return 0;
}

int32_t TBakenNaviTripleUmatan::NagashiTensu(size_t& badRow) {
    if (gErrorLog != nullptr) gErrorLog->AddTagged(Caption, "「流し変換点数」ボタン");
    if (Navi.Busy() || CheckTohyoInputs(badRow) != 0) return NaviFailed;
    UiServices().MessageBox("0点", "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
    return 0;
}

// ---- Panels ----------------------------------------------------------------------------

TTripleUmatanHaito TBakenNaviTripleUmatan::Haito() const {
    TTripleUmatanHaito out;
    out.LastCarryOver = YenText(Part(Record, LastCarryAt, 15));
    const std::string kind = Part(Record, KindAt, 1);
    if (kind != "3" && kind != "7") return out;
    out.Paid = true;
    for (int i = 0; i < Items; ++i) {
        const size_t at = ItemAt + ItemStep * static_cast<size_t>(i);
        const std::string hex = JTrim(Part(Record, at, 10));
        if (hex.empty()) break;
        std::array<int, 6> h{};
        int64_t yen = 0;
        // A damaged item ends the list as a blank one does.
        if (!ReadKaime(hex, h) || !ReadDigits(Part(Record, at + 10, 9), yen)) break;
        TTripleUmatanHaitoItem item;
        item.Kaime = FormatTripleUmatanKaime(h[0], h[1], h[2], h[3], h[4], h[5]);
        const std::string amount = yen == 0 ? std::string("-") : FormatThousands(yen) + "円";
        char buf[64];
        std::snprintf(buf, sizeof buf, "%20s", amount.c_str());
        item.Haito = buf;
        out.Items.push_back(std::move(item));
    }
    out.NextCarryOver = YenText(Part(Record, NextCarryAt, 15));
    return out;
}

std::array<TNaviJoColor, TBakenNaviTripleUmatan::Races> TBakenNaviTripleUmatan::JoColors() const {
    static constexpr int32_t Colors[3] = {0xFF0000, 0x008000, 0xFF00FF};  // blue, green, fuchsia
    std::array<std::string, 3> slots;
    std::array<TNaviJoColor, Races> out;
    for (int r = 0; r < Races; ++r) {
        TNaviJoColor& c = out[static_cast<size_t>(r)];
        race_->GetKeibajoName(r, c.Jomei);
        c.Label = c.Jomei + std::to_string(race_->GetRaceNo(r)) + "R";
        c.Color = clDefault;
        for (size_t s = 0; s < slots.size(); ++s) {
            if (slots[s].empty()) slots[s] = c.Jomei;
            if (slots[s] == c.Jomei) {
                c.Color = Colors[s];
                break;
            }
        }
    }
    return out;
}

TTripleUmatanPatInfo TBakenNaviTripleUmatan::PatInfo() {
    TTripleUmatanPatInfo p;
    p.Caption = "PAT情報";
    if (gConfig == nullptr) return p;
    const TConfig& c = *gConfig;
    p.Kaishi = FormatThousands(c.IpatLatestKaishiKingaku);
    p.Konyu = FormatThousands(c.IpatLatestKonyuKingaku);
    p.Haraimodoshi = FormatThousands(c.IpatLatestHaraimodoshiKingaku);
    p.Gendogaku = FormatThousands(c.IpatLatestGendogaku);
    p.KanouKensu = FormatThousands(c.IpatLatestKonyuKanouKensu);
    if (!c.IpatLatestUpdateTime.empty()) p.Caption += " (" + c.IpatLatestUpdateTime + ")";
    return p;
}

int32_t TBakenNaviTripleUmatan::GetPatZandaka() {
    if (gErrorLog != nullptr) gErrorLog->AddTagged(Caption, "「残高照会」ボタン");
    int32_t rc = NaviException;
    {
        TBusyCursor cursor;
        try {
            const auto& inquiry = NaviTohyoHooks().GetIpatZandaka;
            if (!inquiry) throw Exception("voting is not installed");
            int32_t limit = 0, purchases = 0, payouts = 0, count = 0;
            rc = inquiry(limit, purchases, payouts, count);
            if (rc == 0 && gConfig != nullptr) gConfig->SetIpatZandaka(purchases, payouts, limit, count);
        } catch (const std::exception& e) {
            Report("残高照会", e);
            rc = NaviException;
        }
    }
    if (rc != 0)
        UiServices().MessageBox("投票口座残高を照会できませんでした", "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
    return rc;
}
