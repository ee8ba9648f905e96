/*
 * Connects the shared navigation core to the WIN5 race model and serves the payout panel, balance
 * inquiry, live-data requests and vote. Tohyo and NagashiTensu both let CheckTohyo turn the ticked
 * rows into a request and ask the Win5LineCount hook for its lines; only Tohyo goes on to
 * Win5Vote. The inquiry, the refreshes, the count and the vote share busy_ and refuse to start
 * while Busy() is true. A successful refresh marks races and grids as out of date, so they have to
 * be loaded and built again.
 */
#include "strategy/ClassBakenNaviWin5.h"

#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "import/LinkRequestHooks.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassRaceWin5.h"
#include "race/ClassSort.h"

namespace {

constexpr int32_t NaviFailed = -900;
constexpr int32_t NaviException = -999;

// Puts the busy flag and the window's controls back on every path.
struct TBusyRestore {
    // Held by reference, so the callback and the flag must outlive this guard.
    const std::function<void(bool)>& SetBusy;
    bool& Busy;
    ~TBusyRestore() {
        // The flag is cleared before the callback runs, so a window that asks Busy() while
        // restoring its controls no longer sees this operation.
        Busy = false;
        if (SetBusy) SetBusy(false);
    }
};

}  // namespace

// The WIN5 model as the navigation core asks it, with the hit-rate
// adjustment of the load inputs.
class TBakenNaviWin5::TModel : public TNaviLegsModel {
public:
    // Keeps references, so the race and the inputs must outlive the model; the adjustment settings
    // are read afresh on each rate.
    TModel(const TRaceWin5& race, const TWin5LoadInputs& inputs) : race_(race), inputs_(inputs) {}
    int Places() const override { return TRaceWin5::Legs; }
    bool IsValid(const TNaviHorses& h) const override { return race_.IsValidKaime(h[0], h[1], h[2], h[3], h[4]); }
    double Odds(const TNaviHorses& h) const override {
        // From tenths to odds: 1234 becomes 123.4.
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
        // The sort call needs a variable here; its value is not used afterwards.
        int32_t count = 0;
        sort.QuickSortAllWin5(count);
    }
    int32_t SortLength(const TSort& sort) const override { return sort.LengthWin5(); }
    TNaviHorses SortHorses(const TSort& sort, int32_t i) const override {
        const TSortRecWin5& r = sort.ItemWin5(i);
        // The horse array is shared with bets of six places, so it is zeroed first and the places
        // after the fifth stay 0.
        TNaviHorses h{};
        for (size_t k = 0; k < 5; ++k) h[k] = static_cast<uint8_t>(r.Horse[k]);
        return h;
    }

private:
    const TRaceWin5& race_;
    const TWin5LoadInputs& inputs_;
};

// Each leg has one place, unlike the two per race of the triple umatan, so a leg number serves
// directly as the core's place. The model is set in the body because Race() needs the day model
// already handed to the base. Loader captures this and so belongs to this very object.
TBakenNaviWin5::TBakenNaviWin5()
    : TBakenNaviDay({Caption, "voreWIN5", Legs, 1, NaviLegsMaxHorse, 100, 10000}, std::make_unique<TRaceWin5>(),
                    Inputs, CheckLegs.data()) {
    SetModel(std::make_unique<TModel>(Race(), Inputs));
    Loader = [this] { return LoadRaces(); };
}

TBakenNaviWin5::~TBakenNaviWin5() = default;

// The cast is unchecked and relies on the constructor having given the base a TRaceWin5.
TRaceWin5& TBakenNaviWin5::Race() { return static_cast<TRaceWin5&>(DayModel()); }

int32_t TBakenNaviWin5::LoadRaces() {
    // Inputs and day are read when the load runs, so changes made since construction count.
    return Race().LoadWin5Races(Inputs.SisuCode, Inputs.SisuKind, Day, Record, HoseiFlag(), RacesLoaded,
                                Inputs.Formulas);
}

std::string TBakenNaviWin5::KaimeText(const TNaviHorses& h) {
    std::string s;
    for (int k = 0; k < Legs; ++k) {
        char buf[8];
        // Numbers below 10 are padded with a blank to keep the columns aligned: 1, 12, 3, 4 and 5
        // give " 1>12> 3> 4> 5".
        std::snprintf(buf, sizeof buf, "%2d", h[static_cast<size_t>(k)]);
        if (k > 0) s += ">";
        s += buf;
    }
    return s;
}

// ---- Combination grid -----------------------------------------------------------------

TWin5NaviRows::TWin5NaviRows(const TBakenNaviLegs& navi) : TNaviLegsRows(navi, &TBakenNaviWin5::KaimeText) {}

// ---- Payout and account panels ------------------------------------------------------------

namespace {

void Warn(const std::string& text) { UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK); }

void LogSave(const std::string& text) {
    if (gErrorLog != nullptr) gErrorLog->AddAndSave(text);
}

// The record's field as digits; a field that is missing or no number is 0.
int64_t Digits(const std::string& record, size_t at, size_t length) {
    // The whole field has to be there: a number cut off by the end of the record counts as 0, not
    // as its first digits.
    if (record.size() < at + length) return 0;
    const std::string f = JTrim(record.substr(at, length));
    // More than eighteen digits also give 0, since std::stoll could throw on them.
    if (f.empty() || f.size() > 18 || f.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoll(f);
}

std::string Yen(int64_t value) { return FormatThousands(value) + "円"; }

}  // namespace

// Needs nothing but the record. Without results it returns after the last carry-over, leaving the
// legs empty, their colours at -1 and the item list empty.
TWin5HaitoPanel TBakenNaviWin5::HaitoPanel(const std::string& record) {
    using R = TNaviDayRecord;
    TWin5HaitoPanel p;
    p.LastCarryOverTitle = "前回からのｷｬﾘｰｵｰﾊﾞｰ";
    p.LastCarryOver = Yen(Digits(record, R::LastCarryAt, R::CarryLength));
    p.Kakutei = R::Paid(record);
    if (!p.Kakutei) return p;
    // The legs' marks come from the record's course codes: a fourth course gets none.
    std::array<std::string, 3> slots;
    for (size_t m = 0; m < static_cast<size_t>(Legs); ++m) {
        // Each leg takes eight characters from position 21, with the course code in the first two
        // and the race number in the last two. The third leg (m = 2) starts at 37 and has its race
        // number at 43.
        const size_t at = 21 + 8 * m;
        // A record that ends inside the leg gives no course name, and Digits then returns 0 for
        // the race number, so the label is "0R".
        const std::string code = record.size() >= at + 8 ? record.substr(at, 2) : std::string();
        const std::string name = code.empty() ? std::string() : KeibajoName(code);
        p.Legs[m] = name + std::to_string(Digits(record, at + 6, 2)) + "R";
        p.LegColors[m] = NaviJoSlotColor(slots, name);
    }
    R::ForEachItem(record, [&](size_t at) {
        int n[5] = {};
        // The item starts with five numbers of two digits: 0312070114 gives horses 3, 12, 7, 1 and
        // 14. One that cannot be read becomes 0 and does not end the list, because the callback
        // returns true for each item.
        for (size_t k = 0; k < 5; ++k) n[k] = static_cast<int>(Digits(record, at + 2 * k, 2));
        p.Items.push_back({FormatWin5Kaime(n[0], n[1], n[2], n[3], n[4]),
                           NaviHaitoText(Digits(record, at + R::ItemYenAt, R::ItemYenLength))});
        return true;
    });
    p.NextCarryOverTitle = "次回へのｷｬﾘｰｵｰﾊﾞｰ";
    p.NextCarryOver = Yen(Digits(record, R::NextCarryAt, R::CarryLength));
    return p;
}

TNaviPatInfo TBakenNaviWin5::PatInfo() { return NaviIpatInfo(); }

int32_t TBakenNaviWin5::GetPatZandaka() {
    Log("「残高照会」ボタン");
    if (Busy()) return NaviFailed;
    // Set for the length of the inquiry, so that a vote, count or refresh started meanwhile is
    // refused.
    busy_ = true;
    // The hook asks the UMACA card for account 6 and the IPAT account otherwise.
    const int32_t rc = NaviZandaka(false, [this](const std::exception& e) { Report("残高照会", e); });
    busy_ = false;
    return rc;
}

// ---- Live data ------------------------------------------------------------------------------

int32_t TBakenNaviWin5::Refresh(const char* button, const char* step, const std::function<void(bool)>& setBusy,
                                const std::function<int32_t()>& request) {
    Log(std::string("「") + button + "」ボタン");
    if (Busy()) return NaviFailed;
    busy_ = true;
    // Made before setBusy(true), so the flag and the controls come back even if that call throws.
    // It stands outside the try block, so Report still runs with the controls disabled; the
    // cursor, declared later, ends before they return.
    TBusyRestore restore{setBusy, busy_};
    TBusyCursor cursor;
    if (setBusy) setBusy(true);
    try {
        const int32_t rc = request();
        // A failed request leaves the loaded races and the built grids in use.
        if (rc != 0) return rc;
        RacesLoaded = 0;
        GridsBuilt = false;
        return 0;
    } catch (const std::exception& e) {
        Report(step, e);
        return NaviException;
    }
}

int32_t TBakenNaviWin5::RequestSokuhoInfo(const std::function<void(bool)>& setBusy) {
    const TSokuhoOddsRequest& link = JVSokuhoOddsRequest();
    if (!link.RequestSokuhoInfo) {
        // Logged here because Refresh, which otherwise logs the button, is not reached.
        Log("「速報データ取得」ボタン");
        Warn("JV-Linkがインストールされていません");
        return NaviFailed;
    }
    return Refresh("速報データ取得", "速報データ取得", setBusy, [&] {
        // Runs inside Refresh before it returns, so capturing the locals by reference holds.
        const int32_t rc = link.RequestSokuhoInfo(Day);
        if (rc != 0)
            Warn("速報データを取得できませんでした\r\n\r\n内容 = " + (link.GetErrorText ? link.GetErrorText(rc) : ""));
        return rc;
    });
}

int32_t TBakenNaviWin5::ImportSokuhoOdds(const std::function<void(bool)>& setBusy) {
    // A failure is told by the model.
    return Refresh("対象ﾚｰｽｵｯｽﾞ取得", "対象ﾚｰｽｵｯｽﾞ取得", setBusy, [&] { return Race().ImportSokuhoOdds(Day); });
}

// ---- Vote --------------------------------------------------------------------------------

bool TBakenNaviWin5::CheckTohyo(bool pastDay, TNaviWin5VoteRequest& request, TWin5TohyoResult& r) {
    // Returns false each time, so a check can warn, fill the result and leave in one statement.
    const auto refuse = [&](const std::string& text) {
        Warn(text);
        r.GridFocus = true;
        r.Code = NaviFailed;
        return false;
    };
    // As the race navigation: a day that is over takes no vote.
    if (pastDay && Date() > DateOf(Day))
        return refuse("過去日付（" + FormatDateTime("yyyy/mm/dd", Day) + "）のレースは投票できません");
    if (Navi.Totals.KonyuKingaku.empty() || Navi.Totals.KonyuKingaku == "0") return refuse("購入金額の合計が0円です");
    if (Navi.Totals.Count == 0) return refuse("有効な買い目がありません");
    // Starts from an empty request, so no bet of an earlier use remains.
    request = TNaviWin5VoteRequest{};
    request.RaceDate = Day;
    for (size_t i = 0; i < Navi.Rows.size(); ++i) {
        const TNaviLegsRow& row = Navi.Rows[i];
        if (!row.Selected) continue;
        // A stake the line cannot carry whole stops the vote instead of a
        // row left out without a word, or a line the library stops at.
        if (!row.HasStake || row.Kingaku < 100 || row.Kingaku % 100 != 0) {
            // A stake of 150 ends here because 50 is left over from a multiple of 100, while 100
            // and 1200 pass.
            r.StakeRow = static_cast<int32_t>(i);
            return refuse("投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい");
        }
        // Only multiples of 100 get this far, so 999,900 is the last stake accepted and 1,000,000
        // the first refused.
        if (row.Kingaku > 999900) {
            r.StakeRow = static_cast<int32_t>(i);
            return refuse("1点の購入金額は999,900円までです");
        }
        TNaviWin5Bet bet;
        for (size_t m = 0; m < 5; ++m) bet.Uma[m] = row.Horse[m];
        bet.Kingaku = row.Kingaku;
        request.Bets.push_back(bet);
    }
    return true;
}

TWin5TohyoResult TBakenNaviWin5::Tohyo(bool matome, const std::string& retryText, const TWin5TohyoUi& ui) {
    Log("「投票」ボタン");
    TWin5TohyoResult r;
    if (Busy()) {
        r.Code = NaviFailed;
        return r;
    }
    try {
        TNaviWin5VoteRequest request;
        if (!CheckTohyo(true, request, r)) return r;
        request.Matome = matome;
        int32_t retry = 0;
        // Only a positive number counts: "3" gives 3, while empty text, "abc" and "-1" give 0.
        request.RetryCount = !retryText.empty() && TryStrToInt32(retryText, retry) && retry > 0 ? retry : 0;
        const std::string method =
            matome ? "TfrmBakenNaviWin5.btnTohyoClickWin5Nagashi" : "TfrmBakenNaviWin5.btnTohyoClickWin5";
        LogSave(method + "#開始");
        LogSave(method + "#IpatUsingNo:" + std::to_string(gConfig != nullptr ? gConfig->IpatSelectedSlot : 0));
        const std::string tooMany = "買い目が" + std::to_string(MaxLines) + "点を超えています";
        // On the plain path too many ticked rows are refused before the account dialog. With
        // matome the rows may merge into fewer lines, so only the line count further down decides.
        if (!matome && request.Bets.size() > static_cast<size_t>(MaxLines)) {
            Warn(tooMany);
            r.GridFocus = true;
            r.Code = NaviFailed;
            return r;
        }
        const TNaviTohyoHooks& hooks = NaviTohyoHooks();
        // All three hooks are tested before the account is asked for, so the dialog does not open
        // for a vote that could not go on. The exception is caught below and gives -999.
        if (!hooks.Win5Vote || !hooks.Win5LineCount || !hooks.EnsureAccount)
            throw Exception("voting is not installed");
        if (!hooks.EnsureAccount()) {
            r.Code = NaviFailed;
            return r;
        }
        UiServices().ProcessMessages();
        busy_ = true;
        // Lives inside the try block, so after an exception the flag and the controls are already
        // back when Report runs.
        TBusyRestore restore{ui.SetBusy, busy_};
        if (ui.SetBusy) ui.SetBusy(true);
        TBusyCursor cursor;
        r.Lines = hooks.Win5LineCount(request);
        // A negative count is an error code and is passed on as the result.
        if (r.Lines < 0) {
            r.Code = r.Lines;
            return r;
        }
        if (r.Lines > MaxLines) {
            Warn(tooMany);
            r.GridFocus = true;
            r.Code = NaviFailed;
            return r;
        }
        if (r.Lines > 50) {
            // Asked from 51 lines upwards. Without a callback the answer is Cancel, so a long vote
            // is not sent unasked.
            const TMsgResult answer = ui.AskAutomatic ? ui.AskAutomatic() : TMsgResult::Cancel;
            if (answer != TMsgResult::Yes && answer != TMsgResult::No) {
                // A code of its own, which tells the user's cancelling apart from a refusal with
                // -900.
                r.Code = -901;
                return r;
            }
            request.Automatic = answer == TMsgResult::Yes;
        }
        // Set before the call, so it stays true when the hook throws and the code becomes -999.
        r.Called = true;
        r.Code = hooks.Win5Vote(request);
    } catch (const std::exception& e) {
        Report("「投票」ボタン", e);
        r.Code = NaviException;
    }
    return r;
}

// Shares the checks and the line count with Tohyo but needs no account and sends nothing. Code
// stays 0 once the count has been shown.
TWin5TohyoResult TBakenNaviWin5::NagashiTensu(const std::function<void(bool)>& setBusy) {
    Log("「流し変換点数」ボタン");
    TWin5TohyoResult r;
    if (Busy()) {
        r.Code = NaviFailed;
        return r;
    }
    try {
        TNaviWin5VoteRequest request;
        if (!CheckTohyo(false, request, r)) return r;
        // The count is for merged lines, whatever the user would choose for the vote.
        request.Matome = true;
        const TNaviTohyoHooks& hooks = NaviTohyoHooks();
        if (!hooks.Win5LineCount) throw Exception("voting is not installed");
        busy_ = true;
        TBusyRestore restore{setBusy, busy_};
        if (setBusy) setBusy(true);
        TBusyCursor cursor;
        r.Lines = hooks.Win5LineCount(request);
        if (r.Lines < 0) {
            r.Code = r.Lines;
            return r;
        }
        // Shown with the guard still alive, so the controls stay disabled until the box returns.
        UiServices().MessageBox(std::to_string(r.Lines) + "点", "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
    } catch (const std::exception& e) {
        Report("流し変換点数", e);
        r.Code = NaviException;
    }
    return r;
}
