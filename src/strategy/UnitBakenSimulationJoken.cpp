/*
 * Turns the typed and picked values of the back-test window into checked run conditions, and
 * supplies the text and refusal rules of its displays. A failed check names the field for the
 * cursor and returns false at once, so the order of the tests decides which mistake is reported
 * first. CheckKensakuJoken fills a working copy, lets CheckTenMAOdds write into it too, and hands
 * it over only when everything has passed. The period takes its own path through CheckDateJoken.
 * An exception inside a check is logged and returned as false, with no warning box.
 */
#include "strategy/UnitBakenSimulationJoken.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "index/ClassSisu.h"
#include "platform/UiServices.h"

namespace {

constexpr int CheckException = -999;

// The fields take digits only; a sign brought in by pasting makes no number of them.
bool FieldInt(const std::string& text, int32_t& value) {
    // The text is parsed into a local first, so the caller's value is untouched when the text is
    // refused.
    int32_t v = 0;
    if (!TryStrToInt32(text, v) || v < 0) return false;
    value = v;
    return true;
}

// Folds empty, non-numeric and negative text into 0, so "", "abc" and "-5" cannot be told apart
// here. Callers that must tell them apart test the text itself or call FieldInt.
int32_t IntOr0(const std::string& text) {
    int32_t v = 0;
    return FieldInt(text, v) ? v : 0;
}

// Warning texts of one ratio row: Value1 for a lower bound above 100, Value2 for an upper bound
// above 101, Range when the lower bound is not below the upper one.
struct TRitsuNames {
    const char* Value1;
    const char* Value2;
    const char* Range;
};
// Indexed by row number, so the entries must keep the order of TSimRitsu and of the bounds table
// in CheckKensakuJoken.
constexpr TRitsuNames RitsuNames[SimRitsuCount] = {
    {"充足率の値が不正です（100以下の整数を入力して下さい）", "充足率の値が不正です（101以下の整数を入力して下さい）",
     "充足率の範囲指定が不正です"},
    {"初出走頭数率の値が不正です（100以下の整数を入力して下さい）",
     "初出走頭数率の値が不正です（101以下の整数を入力して下さい）", "初出走頭数率の範囲指定が不正です"},
    {"休み明け頭数率の値が不正です（100以下の整数を入力して下さい）",
     "休み明け頭数率の値が不正です（101以下の整数を入力して下さい）", "休み明け頭数率の範囲指定が不正です"},
    {"初トラック頭数率の値が不正です（100以下の整数を入力して下さい）",
     "初トラック頭数率の値が不正です（101以下の整数を入力して下さい）", "初トラック頭数率の範囲指定が不正です"},
    {"初距離頭数率の値が不正です（100以下の整数を入力して下さい）",
     "初距離頭数率の値が不正です（101以下の整数を入力して下さい）", "初距離頭数率の範囲指定が不正です"},
    {"初コース頭数率の値が不正です（100以下の整数を入力して下さい）",
     "初コース頭数率の値が不正です（101以下の整数を入力して下さい）", "初コース頭数率の範囲指定が不正です"},
    {"初馬場状態率の値が不正です（100以下の整数を入力して下さい）",
     "初馬場状態率の値が不正です（101以下の整数を入力して下さい）", "初馬場状態率の範囲指定が不正です"},
};

// Returns false in every case so that a check can end with "return Fail(...)". The whole failure
// is overwritten, which also drops a frame field left from an earlier check. Only CheckSimValue
// passes clear as true: a bad value is emptied, while two values that merely contradict each other
// stay for correction.
bool Fail(TSimCheckFailure& failure, const std::string& message, TSimField focus, bool clear = false) {
    ShowSimWarning(message);
    failure = {focus, clear, TJokenField::None};
    return false;
}

void LogException(const char* operation, const std::exception& e) {
    if (gErrorLog) gErrorLog->Error(CheckException, operation, e.what(), "");
}

// A lower and upper field with its range box: one value without the box, the
// given bounds with it.
bool FillPair(const std::string& t1, const std::string& t2, bool range, int32_t& low, int32_t& high) {
    // low and high come in holding the defaults, and 0 means not given. With defaults 0 and 9999,
    // "1600" and "" give 1600 to 9999 with the box and 1600 to 1600 without it, where the second
    // text is ignored.
    const int32_t v1 = IntOr0(t1), v2 = IntOr0(t2);
    if (range) {
        if (v1 != 0) low = v1;
        if (v2 != 0) high = v2;
    } else if (v1 != 0) {
        low = high = v1;
    }
    // A single bound can fail against the default of the other: a head count from 120 with no
    // upper field meets the default 99 and is refused.
    return high >= low;
}

template <typename T>
T CodeAt(const std::vector<T>& codes, int item) {
    // at() throws when the list is shorter than its combo, and the handler in CheckKensakuJoken
    // turns that into a failed check instead of a read past the end.
    return codes.at(static_cast<size_t>(item));
}

}  // namespace

void ShowSimWarning(const std::string& message) {
    UiServices().MessageBox(message, "警告", TMsgIcon::Warning, TMsgButtons::OK);
}

const char* SimValueCheckMessage(TSimField field, const std::string& text) {
    // Stands before the test for empty text because the amount is required, whereas the other
    // fields may be left blank.
    if (field == TSimField::HaibunKingaku) return IntOr0(text) == 0 ? "配分金額の値が不正です" : nullptr;
    if (text.empty()) return nullptr;
    int32_t v = 0;
    switch (field) {
        case TSimField::Kyori1:
        // Once text is typed it must give a positive number, so a 0 that reaches FillPair from
        // these fields can only mean a blank.
        case TSimField::Kyori2: return IntOr0(text) > 0 ? nullptr : "距離の値が不正です";
        case TSimField::Tosu1:
        case TSimField::Tosu2: return IntOr0(text) > 0 ? nullptr : "頭数の値が不正です";
        // No upper limit is needed here: 13 passes, then fails in FillPair because the last race
        // is at most 12.
        case TSimField::RaceNo1: return IntOr0(text) >= 1 ? nullptr : "レースの値が不正です";
        // FieldInt is called directly so that text without a number is refused. A typed 0 passes
        // and later counts as not given, which leaves 12.
        case TSimField::RaceNo2: return FieldInt(text, v) && v <= 12 ? nullptr : "レースの値が不正です";
        default: break;
    }
    // The lower and upper fields are two unbroken blocks of seven values, so subtracting the first
    // value of a block gives the row: Ritsu2First + 2 is row 2, Yasumiake.
    const int f = static_cast<int>(field);
    const int first1 = static_cast<int>(TSimField::Ritsu1First), first2 = static_cast<int>(TSimField::Ritsu2First);
    // A ratio that is not a whole number counts as 0.
    if (f >= first1 && f < first1 + SimRitsuCount) return IntOr0(text) <= 100 ? nullptr : RitsuNames[f - first1].Value1;
    // The limit is one above that of the lower field because the bounds must differ: a lower bound
    // of 100 still needs 101 above it.
    if (f >= first2 && f < first2 + SimRitsuCount) return IntOr0(text) <= 101 ? nullptr : RitsuNames[f - first2].Value2;
    return nullptr;
}

// failure is written only when the text is refused; a pass leaves it as it was.
bool CheckSimValue(TSimField field, const std::string& text, TSimCheckFailure& failure) {
    const char* message = SimValueCheckMessage(field, text);
    return message == nullptr || Fail(failure, message, field, true);
}

bool CheckKensakuJoken(const TBakenSimulationInput& in, const TSisu& sisu, TBakenSimulationRunJoken& out,
                       TSimCheckFailure& failure) {
    try {
        // Starts from out rather than from an empty value, so members not set here, such as the
        // dates, keep what the caller gave them. Until the last assignment all writes go to r, and
        // a failed check leaves out unchanged.
        TBakenSimulationRunJoken r = out;
        // A radio group without a selection has item -1, which would not fit the unsigned member;
        // it counts as item 0. The other option groups below are treated alike.
        r.Hoshiki = CheckedCast<uint8_t>(std::max(0, in.Hoshiki));

        if (!CheckSimValue(TSimField::Kyori1, in.Kyori1, failure) ||
            !CheckSimValue(TSimField::Kyori2, in.Kyori2, failure))
            return false;
        int32_t low = 0, high = 9999;
        if (!FillPair(in.Kyori1, in.Kyori2, in.KyoriRange, low, high))
            return Fail(failure, "距離の範囲指定が不正です", TSimField::Kyori1);
        r.Kyori1 = CheckedCast<int16_t>(low);
        r.Kyori2 = CheckedCast<int16_t>(high);

        // With all four boxes off, IsTaishoBabaJotai would turn away every race.
        if (!in.BabaJotai[0] && !in.BabaJotai[1] && !in.BabaJotai[2] && !in.BabaJotai[3])
            return Fail(failure, "対象となる馬場状態が一つも指定されていません", TSimField::BabaJotai1);
        r.BabaJotai = in.BabaJotai;

        if (!CheckSimValue(TSimField::Tosu1, in.Tosu1, failure) || !CheckSimValue(TSimField::Tosu2, in.Tosu2, failure))
            return false;
        low = 0, high = 99;
        if (!FillPair(in.Tosu1, in.Tosu2, in.TosuRange, low, high))
            return Fail(failure, "頭数の範囲指定が不正です", TSimField::Tosu1);
        r.Tosu1 = CheckedCast<uint8_t>(low);
        r.Tosu2 = CheckedCast<uint8_t>(high);

        if (!CheckSimValue(TSimField::RaceNo1, in.RaceNo1, failure) ||
            !CheckSimValue(TSimField::RaceNo2, in.RaceNo2, failure))
            return false;
        // No range box: each field counts when it is not 0.
        low = 0, high = 12;
        if (!FillPair(in.RaceNo1, in.RaceNo2, true, low, high))
            return Fail(failure, "レースの範囲指定が不正です", TSimField::RaceNo1);
        r.RaceNo1 = CheckedCast<uint8_t>(low);
        r.RaceNo2 = CheckedCast<uint8_t>(high);

        // Pointers into the working copy, in the row order of TSimRitsu, so that one loop serves
        // all seven rows.
        uint8_t* const bounds[SimRitsuCount][2] = {
            {&r.JusokuRitsu1, &r.JusokuRitsu2},         {&r.HatsuSyussoRitsu1, &r.HatsuSyussoRitsu2},
            {&r.YasumiakeRitsu1, &r.YasumiakeRitsu2},   {&r.HatsuTrackRitsu1, &r.HatsuTrackRitsu2},
            {&r.HatsuKyoriRitsu1, &r.HatsuKyoriRitsu2}, {&r.HatsuCourseRitsu1, &r.HatsuCourseRitsu2},
            {&r.HatsuBabaJotaiRitsu1, &r.HatsuBabaJotaiRitsu2}};
        for (int i = 0; i < SimRitsuCount; ++i) {
            const TSimRitsuRow& row = in.Ritsu[static_cast<size_t>(i)];
            const TSimRitsu which = static_cast<TSimRitsu>(i);
            if (!CheckSimValue(RitsuField(which, false), row.Lower, failure) ||
                !CheckSimValue(RitsuField(which, true), row.Upper, failure))
                return false;
            // Without the box only the lower bound counts.
            const int32_t lower = IntOr0(row.Lower);
            // 101 stands for no upper limit and is used without the box or with an empty upper
            // field: 80 and "" give 80 to 101.
            const int32_t upper = row.Range && !row.Upper.empty() ? IntOr0(row.Upper) : 101;
            // Equal bounds fail here, 50 to 50 for example, while FillPair accepts them. Without
            // the box the test is not needed, since the lower bound is at most 100 and the upper
            // one is 101.
            if (row.Range && lower >= upper) return Fail(failure, RitsuNames[i].Range, RitsuField(which, false));
            *bounds[i][0] = CheckedCast<uint8_t>(lower);
            *bounds[i][1] = CheckedCast<uint8_t>(upper);
        }

        TJokenField frameFocus = TJokenField::None;
        // The frame checks its own values and reports which of its fields failed. The failure is
        // built by hand because Fail would reset that field to None and show a box from here.
        if (TChushutsuJoken(in.Chushutsu).CheckRange(frameFocus) != 0) {
            failure = {TSimField::Frame, false, frameFocus};
            return false;
        }

        if (in.KakeshikiItem < 0) return Fail(failure, "馬券種類が選択されていません", TSimField::Kakeshiki);

        // The combo text is first resolved to an index code, because the catalogue judges the code
        // together with the area and place texts.
        const std::string sisuCode = sisu.GetSisuCodeByComboText(in.SisuComboText);
        if (!sisu.IsSisuForArea(in.TohyoAreaText, in.JomeiText, sisuCode))
            return Fail(failure, "選択されている指数が不正です", TSimField::SisuCode);

        if (!CheckSimValue(TSimField::HaibunKingaku, in.HaibunKingaku, failure)) return false;

        r.TekichuRitsuChoseiOption = CheckedCast<uint8_t>(std::max(0, in.TekichuRitsuChoseiOption));
        // A coefficient that cannot be read becomes zero and does not stop the run; the same holds
        // for the next one.
        if (!TryReadJokenFixed(in.TekichuRitsuGensanKeisu, true, r.TekichuRitsuGensanKeisu))
            r.TekichuRitsuGensanKeisu = Currency{};
        if (!TryReadJokenFixed(in.TekichuRitsuChoseiKeisu, true, r.TekichuRitsuChoseiKeisu))
            r.TekichuRitsuChoseiKeisu = Currency{};

        if (in.TanshoRitsuKeisanItem < 0)
            return Fail(failure, "単勝率計算式が選択されていません", TSimField::TanshoRitsuKeisan);
        r.TanshoRitsuKeisan = CheckedCast<uint8_t>(in.TanshoRitsuKeisanItem);
        r.OddsKubun = CheckedCast<uint8_t>(std::max(0, in.OddsKubun));

        // Gets r and not out, so whatever it has written before a failure is thrown away with the
        // copy.
        if (!CheckTenMAOdds(in, r, failure)) return false;

        // The combo counts from 0 and the bet types from 1. The negative item was refused above,
        // so the result is at least 1.
        r.Kakeshiki = CheckedCast<uint8_t>(in.KakeshikiItem + 1);
        r.HaibunKingaku = IntOr0(in.HaibunKingaku);
        r.ShukeiTanni = CheckedCast<uint8_t>(std::max(0, in.ShukeiTanni));
        r.HoseiNyuryoku = in.HoseiNyuryoku;
        r.KingakuHaibun = CheckedCast<uint8_t>(std::max(0, in.KingakuHaibun));

        // The rest of the window as the run reads it.
        r.TohyoArea = in.TohyoAreaItem;
        r.JomeiText = in.JomeiItem >= 0 ? in.JomeiText : std::string();
        // Item 0 keeps its text but yields no code. The code lists are indexed by the combo item
        // itself, so they need an entry at position 0 although it is not read.
        r.JomeiCode = in.JomeiItem > 0 && !in.JomeiText.empty() ? CodeAt(in.JomeiCodes, in.JomeiItem) : std::string();
        r.Track = in.TrackItem > 0 ? in.TrackItem : 0;
        // Item 0 and no selection both give -1, which no code from the unsigned list can equal.
        r.ShubetsuCode = in.ShubetsuItem > 0 ? CodeAt(in.ShubetsuCodes, in.ShubetsuItem) : -1;
        r.JokenCode = in.JokenItem > 0 ? CodeAt(in.JokenCodes, in.JokenItem) : -1;
        r.JuryoCode = in.JuryoItem > 0 ? CodeAt(in.JuryoCodes, in.JuryoItem) : -1;
        r.SisuComboText = in.SisuComboText;
        r.DaiyoEnabled = in.DaiyoEnabled;
        r.Chushutsu = in.Chushutsu;
        out = r;
        return true;
    } catch (const std::exception& e) {
        LogException("馬券購入シミュレーション - 検索条件チェック", e);
        return false;
    }
}

bool CheckDateJoken(const TBakenSimulationInput& in, TDateTime& from, TDateTime& to, TSimCheckFailure& failure) {
    return CheckDateRows(in.Date1, in.Date2, from, to, failure, "馬券購入シミュレーション - 日付条件チェック");
}

// Both rows go through the same rules, and from and to are written only after the whole period has
// passed.
bool CheckDateRows(const std::array<std::string, 3>& row1, const std::array<std::string, 3>& row2, TDateTime& from,
                   TDateTime& to, TSimCheckFailure& failure, const char* operation) {
    try {
        struct TDate {
            const std::array<std::string, 3>& Text;
            TSimField Year, Month, Day;
            int32_t Value[3] = {0, 0, 0};
        };
        TDate dates[2] = {{row1, TSimField::YY1, TSimField::MM1, TSimField::DD1},
                          {row2, TSimField::YY2, TSimField::MM2, TSimField::DD2}};
        // 0 not given (empty or "*"), 1 given, -1 given wrongly (a text whose value is 0).
        auto part = [](const std::string& text, int32_t& value) {
            if (text.empty() || text == "*") return 0;
            value = IntOr0(text);
            return value != 0 ? 1 : -1;
        };
        // Parts are tested from year to day, and a part needs the larger ones before it. Year
        // "2020", month "*" and day "5" give 1, 0 and 1, so the cursor goes to the month. Parts
        // not given stay 0 and are handed on as 0.
        for (TDate& d : dates) {
            const int y = part(d.Text[0], d.Value[0]);
            const int m = part(d.Text[1], d.Value[1]);
            const int day = part(d.Text[2], d.Value[2]);
            if (y < 0) return Fail(failure, "年を正しく指定して下さい", d.Year);
            if (m < 0) return Fail(failure, "月を正しく指定して下さい", d.Month);
            if (m > 0 && y == 0) return Fail(failure, "月を指定する場合は年の指定も必要です", d.Year);
            if (day < 0) return Fail(failure, "日を正しく指定して下さい", d.Day);
            if (day > 0 && y == 0) return Fail(failure, "日を指定する場合は年の指定も必要です", d.Year);
            if (day > 0 && m == 0) return Fail(failure, "日を指定する場合は月の指定も必要です", d.Month);
            for (int32_t& v : d.Value)
                if (v < 0) v = 0;
        }
        TDateTime start{}, end{};
        // The parts were acceptable one by one, so a date refused as a whole sends the cursor to
        // the year of its row.
        if (!StartDateOf(dates[0].Value[0], dates[0].Value[1], dates[0].Value[2], start))
            return Fail(failure, "日付の値が不正です", TSimField::YY1);
        if (!EndDateOf(dates[1].Value[0], dates[1].Value[1], dates[1].Value[2], end))
            return Fail(failure, "日付の値が不正です", TSimField::YY2);
        // A period that ends before it starts finds no race: say so of the
        // dates rather than of the races.
        if (end < start) return Fail(failure, "日付の範囲指定が不正です", TSimField::YY1);
        from = start;
        to = end;
        return true;
    } catch (const std::exception& e) {
        LogException(operation, e);
        return false;
    }
}

// On false, out may already hold the kind and its figures, since they are written before the
// sample odds are tested. A caller should pass a value it can discard.
bool CheckTenMAOdds(const TBakenSimulationInput& in, TBakenSimulationRunJoken& out, TSimCheckFailure& failure) {
    try {
        switch (in.TenMAOddsKubun) {
            case 0:
                // This kind uses no sample odds, so it returns before they are required.
                out.TenMAOddsKubun = 0;
                return true;
            case 1: {
                if (in.TenMAOddsNperDown.empty())
                    return Fail(failure, "10分前予想オッズ（ｎ％下落）が入力されていません", TSimField::TenMAOddsNperDown);
                Currency n{};
                // Text without a number counts as 0 percent; from 100 percent on nothing would be
                // left of the odds.
                if (!TryReadJokenFixed(in.TenMAOddsNperDown, false, n)) n = Currency{};
                if (n >= Currency::FromInt(100))
                    return Fail(failure, "10分前予想オッズ（ｎ％下落）の値が不正です", TSimField::TenMAOddsNperDown);
                out.TenMAOddsKubun = 1;
                out.TenMAOddsNperDown = n;
                break;
            }
            case 2: {
                if (in.TenMAOddsVirHyoALL.empty())
                    return Fail(failure, "総票数が入力されていません", TSimField::TenMAOddsVirHyoALL);
                if (in.TenMAOddsVirHyoVMR.empty())
                    return Fail(failure, "購入票数が入力されていません", TSimField::TenMAOddsVirHyoVMR);
                const int32_t all = IntOr0(in.TenMAOddsVirHyoALL), vmr = IntOr0(in.TenMAOddsVirHyoVMR);
                // Neither count can be negative here, so passing this test also proves that the
                // total is at least 1: 0 and 0 are refused.
                if (vmr >= all)
                    return Fail(failure, "購入票数は総票数より小さくしてください", TSimField::TenMAOddsVirHyoVMR);
                out.TenMAOddsKubun = 2;
                out.TenMAOddsVirHyoALL = all;
                out.TenMAOddsVirHyoVMR = vmr;
                break;
            }
            default: break;
        }
        if (in.TenMAOdds[0].empty() && in.TenMAOdds[1].empty() && in.TenMAOdds[2].empty())
            return Fail(failure, "いずれかのオッズを入力してください", TSimField::TenMAOdds1);
        Currency* const samples[3] = {&out.TenMAOdds1, &out.TenMAOdds2, &out.TenMAOdds3};
        const TSimField fields[3] = {TSimField::TenMAOdds1, TSimField::TenMAOdds2, TSimField::TenMAOdds3};
        // The odds are collected here first, so the three members are set together or not at all.
        Currency values[3];
        for (size_t i = 0; i < 3; ++i) {
            // An empty box, or one without a number, counts as 1.0.
            if (!TryReadJokenFixed(in.TenMAOdds[i], false, values[i])) values[i] = Currency::FromInt(1);
            // The limit itself is allowed: 1.0 passes, while 0.9 puts the cursor in its own box.
            if (values[i] < Currency::FromInt(1)) return Fail(failure, "オッズの値が不正です", fields[i]);
        }
        for (size_t i = 0; i < 3; ++i) *samples[i] = values[i];
        return true;
    } catch (const std::exception& e) {
        LogException("馬券購入シミュレーション - 10分前予想オッズチェック", e);
        return false;
    }
}

bool IsTaishoBabaJotai(const std::array<bool, 4>& babaJotai, uint8_t code) {
    // Codes start at 1 and the array at 0. The range is tested first so that the index stays
    // within the four boxes.
    return code >= 1 && code <= 4 && babaJotai[code - 1];
}

std::string FormatOddsText(int decimals, double value) {
    if (value >= 1000 || value < 0) {
        // A whole number beyond 64 bits (a nearly exhausted vote count) is still shown.
        const double whole = std::floor(value);
        // The limit lies just under the largest 64-bit integer, so the cast is always defined.
        // Larger values and infinity go to snprintf, and 400 characters hold even the 309 digits
        // of the largest double.
        if (std::fabs(whole) < 9.0e18) return std::to_string(static_cast<int64_t>(whole));
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", whole);
        return text;
    }
    return FormatFloatTrunc(decimals, value);
}

// Method 0 suits every bet type. Types 1 to 3 take none of the methods 1 to 3, while type 7
// refuses only method 1.
const char* HoshikiRefusal(uint8_t kakeshiki, uint8_t hoshiki) {
    const bool tanFukuWaku = kakeshiki >= 1 && kakeshiki <= 3;
    if (hoshiki == 1 && (tanFukuWaku || kakeshiki == 7)) return "この賭式で流しは指定できません";
    if (hoshiki == 2 && tanFukuWaku) return "この賭式でボックスは指定できません";
    if (hoshiki == 3 && tanFukuWaku) return "この賭式でフォーメーションは指定できません";
    return nullptr;
}

const char* SettingRefusal(int kakeshikiItem, int hoshiki) {
    // Item -1 becomes 0, which lies in neither range below and is therefore not refused. Type 3
    // lies in both, so it is refused whatever the method.
    const int kakeshiki = kakeshikiItem + 1;
    if (hoshiki != 0 && kakeshiki >= 1 && kakeshiki <= 3) return "馬連・ワイド・馬単・３連複・３連単のいずれかで使用可能です";
    if (hoshiki == 0 && kakeshiki >= 3 && kakeshiki <= 8) return "単勝・複勝のいずれかで使用可能です";
    return nullptr;
}

bool IsHoseiNyuryokuSisu(const std::string& comboText) {
    // Both texts are cut to 8 bytes, which leaves out the number at the end, so entries that
    // differ only there match alike. A shorter text is not an error for substr and simply does not
    // match.
    return comboText.substr(0, 8) == std::string("補正入力1").substr(0, 8);
}

bool IsKeikenRitsuSisu(const std::string& comboText) { return comboText.find("新ＷＸ値") != std::string::npos; }

// The label follows a fixed precedence: statistics file, then irregular rate, then index as rate.
// The first that applies hides the combo; if none does, the combo stays visible and the label
// empty.
TTanshoRitsuKeisanDisplay TanshoRitsuKeisanDisplay(const TConfig& c, const std::string& code) {
    TTanshoRitsuKeisanDisplay d;
    // Products whose files carry their own win rates.
    bool statFile = false;
    // rfind from position 0 can match only at the start, so this is a prefix test and whatever
    // follows the three letters is ignored.
    for (const char* p : {"VMR", "VM2", "VM3", "QTP", "KWX"}) statFile = statFile || code.rfind(p, 0) == 0;
    if (c.TanshoRitsuSisuFile && statFile) {
        d.ComboVisible = false;
        d.Label = c.TanshoRitsuSisuFileHensoku ? "統計単勝率（変則）を使用" : "統計単勝率を使用";
    } else if (c.TanshoRitsuHensoku) {
        d.ComboVisible = false;
        d.Label = "変則単勝率を使用";
    } else if (c.UseSisuAsTanshoritsu) {
        d.ComboVisible = false;
        d.Label = "指数を単勝率として使用";
    }
    // Decided apart from the label: either irregular setting hides the indicator, even for a code
    // that is not in the list above.
    if (!c.TanshoRitsuSisuFileHensoku && !c.TanshoRitsuHensoku) {
        if (c.TanshoRitsuChoseiOption == 1)
            d.Indicator = "平均的中率×" + c.TanshoRitsuGensanKeisu.ToString() + "減算中";
        else if (c.TanshoRitsuChoseiOption == 2)
            d.Indicator = "的中率×" + c.TanshoRitsuGosaHosei.ToString() + "を補正中";
    }
    return d;
}
