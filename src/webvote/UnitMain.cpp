#include "webvote/UnitMain.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/UnitGeneral.h"
#include "app/UnitVotingServices.h"
#include "platform/Numeric.h"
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
    if (!automatic && code != 0) {
        std::string text = "通常投票が正常に終わりませんでした。\r\nエラーコード：" + std::to_string(code);
        if (ExplainFailures) text += "\r\n" + GetIpatErrorDetail(code);
        if (IsVoteResultUnknown(code, bought)) text += std::string("\r\n") + VoteResultUnknownText;
        UiServices().MessageBox(text, VotingCaption("ＵＭＡＣＡ投票"), TMsgIcon::Information, TMsgButtons::OK);
    }
    return code;
}

// ---- WIN5 bets and balance ------------------------------------------------

bool TUmacaWebLibrary::SortKaimeWin5(std::vector<std::string>& lines) {
    bool wheel = false;
    for (const std::string& line : lines)
        if (std::count(line.begin() + 83, line.begin() + 101, '1') > 1) wheel = true;
    if (!wheel) return false;
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (lines[i] < lines[j]) std::swap(lines[i], lines[j]);
    return true;
}

int32_t TUmacaWebLibrary::UMACABetWin5(THostWindow host, const std::string& cardNo, const std::string& birthday,
                                       const std::string& anshoNo, const std::vector<std::string>& lines,
                                       int32_t autoFlag, int32_t retry, int32_t& bought, int32_t& count,
                                       int32_t& balance) {
    bought = count = balance = 0;
    std::vector<std::string> valid;
    for (const std::string& line : lines) {
        if (line.size() != Win5KaimeLineLength) break;
        valid.push_back(line);
    }
    // More lines than the groups hold: refused before anything is sent.
    if (valid.size() > MaxWin5Lines) return ipatBadParam;

    std::unique_ptr<TIPAT> engine = CreateEngine();
    const bool sorted = SortKaimeWin5(valid);
    const size_t groups = (valid.size() + Win5GroupLines - 1) / Win5GroupLines;
    engine->AddLog("UMACABetWin5[START]");
    const bool automatic = autoFlag != 0;
    const std::string mode = automatic ? "自動" : "手動";
    engine->SetAutoMode(automatic);
    engine->AddLog("投票の種類：ＷＩＮ５");
    engine->AddLog("投票の方式：" + mode);
    engine->AddLog(std::string("買い目に流し：") + (sorted ? "あり" : "なし"));
    engine->AddLog("ソフトから受け取った買い目の数：" + std::to_string(valid.size()));
    engine->AddLog("投票する回数（１回５０件まで）：" + std::to_string(groups));
    engine->RetryLimitFlag = false;

    int32_t code = 0, sum = 0, lastCount = 0, lastBalance = 0;
    auto box = [&](const std::string& text, TMsgButtons buttons) {
        return UiServices().MessageBox(text, VotingCaption("ＷＩＮ５投票"), TMsgIcon::Information, buttons);
    };
    for (size_t k = 1; k <= groups; ++k) {
        const auto first = valid.begin() + static_cast<std::ptrdiff_t>((k - 1) * Win5GroupLines);
        const auto last = valid.begin() + static_cast<std::ptrdiff_t>(std::min(k * Win5GroupLines, valid.size()));
        int32_t groupBought = 0, groupCount = 0, groupBalance = 0;
        code = engine->ExecBetWin5(host, cardNo, birthday, anshoNo, std::vector<std::string>(first, last), retry,
                                   groupBought, groupCount, groupBalance);
        WaitByClock(2000);
        engine->AddLog("ＷＩＮ５" + mode + "投票（" + std::to_string(k) +
                       "）回目の投票処理が終わりました。リターンコード：" + std::to_string(code));
        if (code != 0) {
            engine->AddLog("ＷＩＮ５" + mode + "投票で全件投票処理が正常に終わらなかった。");
            std::string text =
                engine->RetryLimitFlag
                    ? "投票が正常に終わらずリトライもしましたが、投票できなかった買い目があります。\r\nエラーコード：" +
                          std::to_string(code)
                    : "投票が正常に終わらなかったので\r\nこれで処理を終了いたします。\r\nエラーコード：" +
                          std::to_string(code);
            // The group may have been bought: it is not sent again.
            if (IsVoteResultUnknown(code, 0)) text += std::string("\r\n") + VoteResultUnknownText;
            // Automatic runs ask nothing; the entry stands for the box.
            if (automatic)
                engine->AddLog(text);
            else
                box(text, TMsgButtons::OK);
            break;
        }
        engine->AddLog("ＷＩＮ５投票（" + std::to_string(k) + "）回目の処理　正常");
        sum = CheckedAdd<int32_t>(sum, groupBought);
        lastCount = groupCount;
        lastBalance = groupBalance;
        if (!automatic) {
            if (k < groups) {
                if (box(std::to_string(k) + "回目の投票が終わりました" + "\r\n" + "残りの投票を続けますか？",
                        TMsgButtons::YesNo) != TMsgResult::Yes) {
                    engine->AddLog("残りの投票しないで抜ける");
                    break;
                }
            } else {
                engine->AddLog("ＷＩＮ５" + mode + "投票で全件投票処理が終わった");
                box("投票処理が終わりました。\r\n結果はＪＲＡネット投票サイトでご確認ください。", TMsgButtons::OK);
            }
        }
        engine->AddLog("", true);
    }
    bought = sum;
    count = lastCount;
    balance = lastBalance;
    engine->AddLog("UMACABetWin5[END]");
    return code;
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
