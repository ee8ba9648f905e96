#include "webvote/UnitIpatFunction.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/jString.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"

namespace {

bool Contains(const std::string& text, const std::string& marker) { return JFind(text, marker) != std::string::npos; }

// The number in characters [from, from + count) of s; 0 when not a number.
int PartOf(const std::string& s, size_t from, size_t count) {
    if (from + count > s.size()) return 0;
    int32_t v = 0;
    return TryStrToInt32(s.substr(from, count), v) ? v : 0;
}

std::string ScreenText(int screen, const std::string& digits) {
    switch (screen) {
    case 31: return "画面：買い目送信時";
    case 32: return "画面：合計金額送信時";
    case 33: return "画面：投票結果受信時";
    case 39: return "画面：その他";
    default: return "画面：(" + digits + ")";
    }
}

std::string StepText(int step, const std::string& digits) {
    switch (step) {
    case 1: return "処理：認証コードチェック";
    case 2: return "処理：投票パラメタ変換";
    case 3: return "処理：IEオブジェクト生成";
    case 11: return "処理：トップページへのアクセス";
    case 12: return "処理：ログイン";
    case 13: return "処理：お知らせページ通過";
    case 14: return "処理：メインメニュー";
    case 15: return "処理：投票";
    case 16: return "処理：合計金額";
    case 17: return "処理：投票結果";
    case 21: return "処理：照会ログイン";
    case 22: return "処理：照会";
    default: return "不明(" + digits + ")";
    }
}

std::string ReasonText(int reason, const std::string& digits) {
    switch (reason) {
    case 0: return "結果コード：正常";
    case 1: return "理由：パラメタにデータがありません";
    case 2: return "理由：通信タイムオーバーとなりました";
    case 3: return "理由：アクセスに失敗しました";
    case 4: return "理由：パラメタが不正です";
    case 5: return "理由：IPATサイトにアクセスできませんでした。有効な時刻かどうかをご確認下さい。";
    case 11: return "理由：ログインに失敗しました。アカウントをご確認いただくか、再試行して下さい。";
    case 803: return "理由：購入限度額を超過しました。購入限度額をご確認下さい。";
    case 804: return "理由：投票ベット数の上限を超過しました。残ベット数をご確認下さい。";
    case 805: return "理由：全件が締切でした。";
    case 891: return "理由：締切または取消により、投票は受け付けられませんでした。";
    case 899:
        return "理由：原因を特定できないエラーでお申し込みの投票は受け付けられませんでした。\r\n"
               "これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。";
    case 900: return "理由：エラー全般（原因が特定できません）";
    case 901: return "理由：キャンセルされました";
    case 999: return "理由：予期せぬエラーが発生しました";
    default: return "理由：不明(" + digits + ")";
    }
}

std::string SevenDigits(IpatRenkeiErrorCode code) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.7lld", std::llabs(static_cast<long long>(code)));
    return buf;
}

}  // namespace

TIpatCodeParts SplitIpatCode(IpatRenkeiErrorCode code) {
    std::string s = SevenDigits(code);
    return {PartOf(s, 0, 2), PartOf(s, 2, 2), PartOf(s, 4, 3)};
}

std::string GetIpatErrorDetail(IpatRenkeiErrorCode code) {
    if (code == 0) return {};
    std::string s = SevenDigits(code);
    TIpatCodeParts p = SplitIpatCode(code);
    std::string text = "IPAT連携エラー詳細";
    if (p.Screen != 0) text += "\r\n" + ScreenText(p.Screen, s.substr(0, 2));
    if (p.Step != 0) text += "\r\n" + StepText(p.Step, s.substr(2, 2));
    text += "\r\n" + ReasonText(p.Reason, s.substr(4, 3));
    return text;
}

IpatRenkeiErrorCode JudgeTohyoError(const std::string& page) {
    if (Contains(page, "購入限度額を超えました")) return ipatLimitOver;
    if (Contains(page, "お申し込み件数が上限になりましたので、受け付けはできません")) return ipatBetCountOver;
    if (Contains(page, "締&nbsp;&nbsp;切") && Contains(page, "投票する内容がありません。")) return ipatAllClosed;
    if (Contains(page, "取り消しまたは締め切りのため、全ての投票が受け付けられませんでした")) return ipatAllClosed;
    if (Contains(page, "お申し込みの投票は受け付けられませんでした。") &&
        Contains(page, "これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。"))
        return ipatNotAccepted;
    return ipatGeneral;
}

std::string TextToPostData(const std::string& text) { return text; }

std::string ExtractBetween(const std::string& text, const std::string& start, const std::string& end) {
    size_t s = JFind(text, start);
    if (s == std::string::npos) return {};
    size_t from = s + start.size();
    size_t e = JFind(text, end);
    if (e == std::string::npos || e < from) return {};
    return text.substr(from, e - from);
}

std::string ExtractBetweenAfter(const std::string& text, const std::string& start, const std::string& end) {
    size_t s = JFind(text, start);
    if (s == std::string::npos) return {};
    size_t from = s + start.size();
    size_t e = JFind(text, end, from);
    if (e == std::string::npos) return {};
    return text.substr(from, e - from);
}

int32_t DigitsToInt(const std::string& text) {
    int32_t v = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') v = CheckedAdd<int32_t>(CheckedMul<int32_t>(v, 10), c - '0');
    return v;
}

std::string RemoveComma(const std::string& text) {
    std::string out = text;
    std::erase(out, ',');
    return out;
}

void WaitByClock(int ms) {
    const TDateTime end = IncMilliSecond(Now(), std::max(ms, 0));
    for (;;) {
        UiServices().ProcessMessages();
        TDateTime now = Now();
        if (now >= end) return;
        Clock().Wait(10);
    }
}

uint32_t TicksSince(uint32_t start) { return static_cast<uint32_t>(Clock().TickCount()) - start; }

void WaitByTick(int ms) {
    const uint32_t start = static_cast<uint32_t>(Clock().TickCount());
    const uint32_t span = static_cast<uint32_t>(std::max(ms, 0));
    for (;;) {
        UiServices().ProcessMessages();
        if (TicksSince(start) >= span) return;
        Clock().Wait(10);
    }
}
