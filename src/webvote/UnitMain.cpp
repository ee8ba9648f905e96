#include "webvote/UnitMain.h"

#include <exception>
#include <utility>

#include "app/UnitGeneral.h"
#include "app/UnitVotingServices.h"
#include "platform/UiServices.h"
#include "voting/UnitKaimeLine.h"
#include "webvote/UnitIPAT.h"
#include "webvote/UnitIpatFunction.h"

TUmacaWebLibrary::TUmacaWebLibrary(std::string appDir, TTransportFactory makeTransport, std::string fallbackBaseUrl)
    : appDir_(std::move(appDir)), makeTransport_(std::move(makeTransport)), fallbackBaseUrl_(std::move(fallbackBaseUrl)) {}

std::unique_ptr<TIPAT> TUmacaWebLibrary::CreateEngine() {
    auto engine = std::make_unique<TIPAT>(appDir_, makeTransport_ ? makeTransport_() : nullptr);
    if (!fallbackBaseUrl_.empty()) {
        if (engine->UmacaBaseUrl.empty()) engine->UmacaBaseUrl = fallbackBaseUrl_;
        if (engine->OtherBaseUrl.empty()) engine->OtherBaseUrl = fallbackBaseUrl_;
    }
    if (OnEngine) OnEngine(*engine);
    return engine;
}

// ---- normal bets ----------------------------------------------------------

std::string TUmacaWebLibrary::KaimeSortKey(const std::string& line) {
    static constexpr char kRank[] = "987654321";  // bet types 1..8, then any other
    const char type = line.size() > 10 ? line[10] : ' ';
    const char digit = (type >= '1' && type <= '8') ? kRank[type - '1'] : '1';
    return std::string(1, digit) + (line.size() > 11 ? line.substr(11, 54) : std::string());
}

bool TUmacaWebLibrary::SortKaime(std::vector<std::string>& lines, std::vector<size_t>& order) {
    order.resize(lines.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    bool nagashi = false;
    for (const std::string& line : lines)
        if (line.size() > 9 && (line[9] == '3' || line[9] == '6')) nagashi = true;
    if (!nagashi) return false;
    std::vector<std::string> keys;
    keys.reserve(lines.size());
    for (const std::string& line : lines) keys.push_back(KaimeSortKey(line));
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (keys[i] < keys[j]) {
                std::swap(keys[i], keys[j]);
                std::swap(lines[i], lines[j]);
                std::swap(order[i], order[j]);
            }
    return true;
}

std::string TUmacaWebLibrary::FlagsInCallerOrder(const std::string& sentFlags, const std::vector<size_t>& order) {
    // No result page read: nothing counts as bought.
    if (sentFlags.size() != order.size()) return std::string(order.size(), '1');
    std::string flags(order.size(), '1');
    for (size_t k = 0; k < order.size(); ++k) flags.at(order[k]) = sentFlags[k];
    return flags;
}

int32_t TUmacaWebLibrary::UMACABet(THostWindow host, const std::string& cardNo, const std::string& birthday,
                                   const std::string& anshoNo, const std::string& bets, int32_t autoFlag,
                                   int32_t& bought, int32_t& count, int32_t& balance, std::string& flags) {
    flags.clear();
    const size_t n = bets.size() / IpatKaimeLineLength;
    if (n == 0 || n > MaxBetLines) return ipatBadParam;
    std::vector<std::string> lines;
    lines.reserve(n);
    for (size_t k = 0; k < n; ++k) lines.push_back(bets.substr(k * IpatKaimeLineLength, IpatKaimeLineLength));

    const bool automatic = autoFlag == 1;
    std::unique_ptr<TIPAT> engine = CreateEngine();
    std::vector<size_t> order;
    const bool sorted = SortKaime(lines, order);
    // The mode logged is the mode the engine runs in (flag 1 only is automatic).
    engine->AddLog("投票の種類：通常");
    engine->AddLog(std::string("投票の方式：") + (automatic ? "自動" : "手動"));
    engine->AddLog(std::string("買い目に流し：") + (sorted ? "あり" : "なし"));
    engine->AddLog("ソフトから受け取った買い目の数：" + std::to_string(n));
    bought = count = balance = 0;
    engine->SetAutoMode(automatic);
    engine->SetSiteByCourse(lines.front().substr(5, 2));

    std::string sentFlags;
    const int32_t code = engine->ExecBet(host, cardNo, birthday, anshoNo, lines, bought, count, balance, sentFlags);
    // Every caller reads flag k as its own line k.
    flags = FlagsInCallerOrder(sentFlags, order);
    engine->AddLog("UMACA通常投票結果：" + std::to_string(code));
    if (!automatic && code != 0)
        UiServices().MessageBox("通常投票が正常に終わりませんでした。\r\nエラーコード：" + std::to_string(code),
                                VotingCaption("ＵＭＡＣＡ投票"), TMsgIcon::Information, TMsgButtons::OK);
    return code;
}

// ---- WIN5 bets and balance ------------------------------------------------

int32_t TUmacaWebLibrary::UMACABetWin5(THostWindow, const std::string&, const std::string&, const std::string&,
                                       const std::vector<std::string>&, int32_t, int32_t, int32_t& bought,
                                       int32_t& count, int32_t& balance) {
    // The WIN5 dialogue is not available in this library yet: an honest failure.
    bought = count = balance = 0;
    return VotingServiceMissing;
}

int32_t TUmacaWebLibrary::UmacaGetZandaka(THostWindow, const std::string& cardNo, const std::string& birthday,
                                          const std::string& anshoNo, int32_t& limit, int32_t& purchases,
                                          int32_t& refunds, int32_t& count) {
    std::unique_ptr<TIPAT> engine = CreateEngine();
    limit = purchases = refunds = count = 0;
    const int32_t code = engine->GetZandaka(cardNo, birthday, anshoNo);
    if (code == 0) {
        limit = engine->KonyuGendogaku;
        purchases = engine->KonyuKingaku;
        refunds = engine->HaraimodoshiKingaku;
        count = engine->KonyuKanouKensu;
    }
    engine->AddLog("残高:" + FormatThousands(limit));
    return code;
}

void TUmacaWebLibrary::UmacaGetErrorInfo(std::string& text, int32_t code) {
    text = GetIpatErrorDetail(code);
}
