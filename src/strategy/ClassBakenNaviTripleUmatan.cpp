/*
 * Connects the shared navigation core to the triple-umatan race model and serves the day's vote
 * checks, payout list, course marks and balance inquiry. The constructor hands the core a TModel,
 * through which it asks for odds, rates and combinations, and a loader that calls LoadRaces.
 * SetDay has to come first, because LoadRaces and Haito both read the record it stores. Tohyo and
 * NagashiTensu go through CheckTohyoInputs before anything else of theirs happens, and report a
 * refusal as -900.
 */
#include "strategy/ClassBakenNaviTripleUmatan.h"

#include <cstdint>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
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

// A start at or past the end gives an empty string where substr would throw; a field cut off by
// the end of the record comes back shorter.
std::string Part(const std::string& record, size_t at, size_t length) {
    return at < record.size() ? record.substr(at, length) : std::string();
}

// A field of digits, blanks around them allowed; false otherwise.
bool ReadDigits(const std::string& field, int64_t& value) {
    const std::string t = JTrim(field);
    value = 0;
    // Eighteen digits at most keep std::stoll inside int64_t, whose largest value has nineteen. A
    // sign or a decimal point fails as well, and value is then 0.
    if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoll(t);
    return true;
}

// A field that is no number gives empty text, not a zero amount.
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
    // The decimal form drops the leading zero of a first horse below 10: 10203040506 has 11
    // digits, becomes 010203040506 and reads as horses 1, 2, 3, 4, 5 and 6.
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
    // Both arguments are kept as references, so they must outlive the model; a later change to the
    // inputs shows in the next rate without building a new model.
    TModel(const TRaceTripleUmatan& race, const TTripleUmatanLoadInputs& inputs) : race_(race), inputs_(inputs) {}
    int Places() const override { return 6; }
    bool IsValid(const TNaviHorses& h) const override {
        return race_.IsValidKaime(h[0], h[1], h[2], h[3], h[4], h[5]);
    }
    double Odds(const TNaviHorses& h) const override {
        // The race model counts odds in tenths: 1234 becomes 123.4.
        return race_.GetSuiteiOdds(h[0], h[1], h[2], h[3], h[4], h[5]) / 10.0;
    }
    double TekichuRitsu(const TNaviHorses& h) const override {
        return race_.GetTekichuRitsu(h[0], h[1], h[2], h[3], h[4], h[5], inputs_.ChoseiOption, inputs_.GensanKeisu,
                                     inputs_.ChoseiKeisu);
    }
    double SortScore(const TNaviHorses& h) const override {
        return race_.GetSortTekichuRitsu(h[0], h[1], h[2], h[3], h[4], h[5]);
    }
    // A fixed answer: the race model is not asked.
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

// The base is constructed before Inputs and CheckRaces, so at that moment it can only take note of
// where they are. The model is set in the body because Race() needs the day model that the base
// has received by then. Loader captures this, which ties it to this very object.
TBakenNaviTripleUmatan::TBakenNaviTripleUmatan()
    : TBakenNaviDay({Caption, Operation, Races, 2, MaxHorse, 10, DefaultLimit}, std::make_unique<TRaceTripleUmatan>(),
                    Inputs, CheckRaces.data()) {
    SetModel(std::make_unique<TModel>(Race(), Inputs));
    Loader = [this] { return LoadRaces(); };
}

TBakenNaviTripleUmatan::~TBakenNaviTripleUmatan() = default;

// The cast is unchecked and relies on the constructor having given the base a TRaceTripleUmatan.
TRaceTripleUmatan& TBakenNaviTripleUmatan::Race() { return static_cast<TRaceTripleUmatan&>(DayModel()); }

// Loads nothing and leaves RacesLoaded as it is. A record too short to hold the course gives an
// empty code, for which SisuListKind returns 3.
void TBakenNaviTripleUmatan::SetDay(const std::string& record, TDateTime date) {
    Record = record;
    Day = date;
    KeibajoCode = Part(record, 21, 2);
}

int32_t TBakenNaviTripleUmatan::LoadRaces() {
    return Race().LoadTripleUmatanRaces(Inputs.SisuCode, Inputs.SisuKind, Day, Record, HoseiFlag(), RacesLoaded,
                                        Inputs.Formulas);
}

std::string TBakenNaviTripleUmatan::KaimeText(const TNaviHorses& h) {
    return FormatTripleUmatanKaime(h[0], h[1], h[2], h[3], h[4], h[5]);
}

// ---- Vote button -----------------------------------------------------------------------

int32_t TBakenNaviTripleUmatan::CheckTohyoInputs(size_t& badRow) const {
    badRow = SIZE_MAX;
    auto warn = [](const char* text) {
        UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        return NaviFailed;
    };
    const TNaviLegsTotals& t = Navi.Totals;
    // The total is text, so both an empty string and "0" mean that nothing is staked.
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
    // While the core is busy the second test is skipped: no warning appears and badRow keeps what
    // the caller put there.
    if (Navi.Busy() || CheckTohyoInputs(badRow) != 0) return NaviFailed;
    // 9000 rows pass and 9001 are refused; the nagashi path has no such limit here.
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
    using R = TNaviDayRecord;
    TTripleUmatanHaito out;
    // Filled before the paid test, so the carry-over into this day shows even while there are no
    // results yet.
    out.LastCarryOver = YenText(Part(Record, R::LastCarryAt, R::CarryLength));
    if (!R::Paid(Record)) return out;
    out.Paid = true;
    R::ForEachItem(Record, [&](size_t at) {
        std::array<int, 6> h{};
        int64_t yen = 0;
        // A damaged item ends the list as a blank one does.
        if (!ReadKaime(JTrim(Part(Record, at, R::ItemCodeLength)), h) ||
            !ReadDigits(Part(Record, at + R::ItemYenAt, R::ItemYenLength), yen))
            return false;
        // Items read before a damaged one stay in the list.
        out.Items.push_back({FormatTripleUmatanKaime(h[0], h[1], h[2], h[3], h[4], h[5]), NaviHaitoText(yen)});
        return true;
    });
    out.NextCarryOver = YenText(Part(Record, R::NextCarryAt, R::CarryLength));
    return out;
}

std::array<TNaviJoColor, TBakenNaviTripleUmatan::Races> TBakenNaviTripleUmatan::JoColors() const {
    // Declared outside the loop so that the names met so far carry over from race to race; that is
    // how two races at one course get the same colour.
    std::array<std::string, 3> slots;
    std::array<TNaviJoColor, Races> out;
    for (int r = 0; r < Races; ++r) {
        TNaviJoColor& c = out[static_cast<size_t>(r)];
        // The name has to be fetched first, as the label and the colour are both made from it.
        DayModel().GetKeibajoName(r, c.Jomei);
        c.Label = c.Jomei + std::to_string(DayModel().GetRaceNo(r)) + "R";
        c.Color = NaviJoSlotColor(slots, c.Jomei);
    }
    return out;
}

TTripleUmatanPatInfo TBakenNaviTripleUmatan::PatInfo() { return NaviIpatInfo(); }

int32_t TBakenNaviTripleUmatan::GetPatZandaka() {
    if (gErrorLog != nullptr) gErrorLog->AddTagged(Caption, "「残高照会」ボタン");
    int32_t rc = NaviException;
    {
        // The inner block ends the busy cursor before the failure box opens.
        TBusyCursor cursor;
        try {
            const auto& inquiry = NaviTohyoHooks().GetIpatZandaka;
            // Thrown into the catch below, so an absent hook is reported and returns -999 like a
            // failed inquiry.
            if (!inquiry) throw Exception("voting is not installed");
            int32_t limit = 0, purchases = 0, payouts = 0, count = 0;
            rc = inquiry(limit, purchases, payouts, count);
            // The order of the figures differs between the two calls: the hook fills the limit
            // first, while SetIpatZandaka takes it third. Only a zero code stores them.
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
