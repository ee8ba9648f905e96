/*
 * Turns the condition page's input into an SQL text with bound parameters, or into a refusal with
 * a message and the control to focus. BuildJokenQuery first checks the fields and returns at the
 * first bad one. A TBuilder then collects the conditions together with their parameters, and the
 * payout table is joined only if a payout amount was given. Fill rate and going do not enter the
 * SQL; they leave in Filters, to be applied to the rows found. Typed values are bound as
 * parameters and not written into the SQL text.
 */
#include "screens/UnitRaceSearchQuery.h"

#include <cstdint>
#include <tuple>

#include "app/UnitGeneral.h"
#include "app/jString.h"

// The row order is the index into Haito1, Haito2 and HaitoRange. The last value is the number of
// columns searched: 複勝 with 5 covers 複勝払戻払戻金1 to 複勝払戻払戻金5.
const std::array<THaitoRow, kHaitoRows> kHaitoRowDefs = {{
    {"単勝", "edtTansho", "単勝払戻払戻金", "単勝", 3},
    {"複勝", "edtFukusho", "複勝払戻払戻金", "複勝", 5},
    {"枠連", "edtWakuren", "枠連払戻払戻金", "枠連", 3},
    {"馬連", "edtUmaren", "馬連払戻払戻金", "馬連", 3},
    {"ワイド", "edtWide", "ワイド払戻払戻金", "ワイド", 7},
    {"馬単", "edtUmatan", "馬単払戻払戻金", "馬単", 6},
    {"３連複", "edtSanrenpuku", "3連複払戻払戻金", "3連複", 3},
    {"３連単", "edtSanrentan", "3連単払戻払戻金", "3連単", 6},
}};

namespace {

// Blanks around the text are ignored, so a field of blanks or " * " counts as not given.
bool Given(const std::string& text) {
    const std::string t = JTrim(text);
    return !t.empty() && t != "*";
}

// A given field's whole number above 0; false when it is not one.
bool Positive(const std::string& text, int& value) {
    int32_t v = 0;
    // The caller's value is written only on success and keeps its old content otherwise.
    if (!TryStrToInt32(JTrim(text), v) || v <= 0) return false;
    value = v;
    return true;
}

// An empty field gives 0 (no value); -1 when the field holds no number above 0.
int PositiveOr0(const std::string& text) {
    // Keeps "nothing typed" apart from "typed wrongly": "" gives 0, "12" gives 12, while "0" and
    // "abc" give -1, which callers turn into a message.
    if (!Given(text)) return 0;
    int v = 0;
    return Positive(text, v) ? v : -1;
}

// A list code as the column stores it: a number for the integer columns.
TDbValue IntCode(const std::string& code) {
    int32_t v = 0;
    if (TryStrToInt32(JTrim(code), v)) return TDbValue(v);
    // A code that does not parse is bound unchanged as text instead of being dropped.
    return TDbValue(code);
}

// A column whose name begins with a digit must be quoted.
std::string Column(const std::string& name) {
    // This concerns the two rows whose columns start with 3: the result is H."3連複払戻払戻金1", against
    // H.単勝払戻払戻金1 for the others.
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') return "H.\"" + name + "\"";
    return "H." + name;
}

// Collects conditions, each with a leading AND, so Where can only follow an existing condition.
// The methods set AnyCondition; text added straight to Where does not. That difference decides
// whether the user has entered a condition at all.
struct TBuilder {
    TJokenQuery& Q;
    std::string Where;
    bool AnyCondition = false;

    void Equal(const char* column, const TDbValue& value) {
        // The column name serves as the parameter name too, so a column may be used in at most one
        // Equal per query.
        Where += std::string(" AND R.") + column + " = :" + column;
        Q.Params.emplace_back(column, value);
        AnyCondition = true;
    }
    void Between(const char* column, int first, int second) {
        const std::string p = column;
        // The suffixes keep the two bounds apart: 距離 gives :距離1 and :距離2.
        Where += " AND R." + p + " BETWEEN :" + p + "1 AND :" + p + "2";
        Q.Params.emplace_back(p + "1", TDbValue(first));
        Q.Params.emplace_back(p + "2", TDbValue(second));
        AnyCondition = true;
    }
    // A number field with its range box: equal to the first value, or
    // between first and second (empty fields low and high).
    void Number(const char* column, bool range, int first, int second, int low, int high) {
        if (range) {
            // One filled field is enough. For レース番号, blank and 8 give BETWEEN 0 AND 8, and 5 and
            // blank give BETWEEN 5 AND 99. With both blank there is no condition.
            if (first > 0 || second > 0) Between(column, first > 0 ? first : low, second > 0 ? second : high);
        } else if (first > 0) {
            Equal(column, TDbValue(first));
        }
    }
    void Text(const char* column, const std::string& code) {
        if (!code.empty()) Equal(column, TDbValue(code));
    }
    void Int(const char* column, const std::string& code) {
        if (!code.empty()) Equal(column, IntCode(code));
    }
    // The condition goes in as it stands and nothing is bound, so the caller must add any
    // parameter it names.
    void Raw(const std::string& condition) {
        Where += " AND " + condition;
        AnyCondition = true;
    }
};

}  // namespace

std::string ContainsPattern(const std::string& text) {
    std::string out = "%";
    for (size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        // The second byte of a double-byte character can equal "_", so the test is made at
        // character starts only; CopyChar moves pos past the whole character. For example, 50%_A
        // becomes %50!%!_A%.
        if (!IsLeadByteAt(text, pos) && (c == '%' || c == '_' || c == '!')) out += '!';
        CopyChar(out, text, pos);
    }
    return out + "%";
}

TJokenQuery BuildJokenQuery(const TRaceSearchJoken& j) {
    TJokenQuery q;
    auto fail = [&q](const char* message, const std::string& focus) {
        // Sql is still empty on every refusal, because it is written after the last check. Params
        // is cleared so that no half-built list goes out with the message.
        q.Result = -900;
        q.Message = message;
        q.Focus = focus;
        q.Params.clear();
        return q;
    };

    // 回次 and 日次: any whole number but 0.
    int kaiji = 0, nichiji = 0;
    for (auto [text, value, message, focus] :
         {std::tuple{&j.Kaiji, &kaiji, "回次の値が不正です", "edtKaiji"},
          std::tuple{&j.Nichiji, &nichiji, "日次の値が不正です", "edtNichiji"}}) {
        if (!Given(*text)) continue;
        int32_t v = 0;
        // 0 has to be refused here, because further down it stands for "no condition".
        if (!TryStrToInt32(JTrim(*text), v) || v == 0) return fail(message, focus);
        *value = v;
    }

    const int raceNo1 = PositiveOr0(j.RaceNo1);
    if (raceNo1 < 0) return fail("レース番号を正しく指定して下さい", "edtRaceNo1");
    // The second field counts only while its range box is ticked. A leftover text in it cannot
    // refuse the search otherwise.
    const int raceNo2 = j.RaceNoRange ? PositiveOr0(j.RaceNo2) : 0;
    if (raceNo2 < 0) return fail("レース番号を正しく指定して下さい", "edtRaceNo2");

    // Dates: each row's parts, then the period from the first row's start to
    // the end of the first row's period or of the second row's.
    int ymd[2][3] = {};
    bool anyDate = false;
    const std::string* rows[2][3] = {{&j.YY1, &j.MM1, &j.DD1}, {&j.YY2, &j.MM2, &j.DD2}};
    for (int r = 0; r < (j.YMDRange ? 2 : 1); ++r) {
        const std::string n = std::to_string(r + 1);
        const char* names[3] = {"edtYY", "edtMM", "edtDD"};
        const char* messages[3] = {"年を正しく指定して下さい", "月を正しく指定して下さい", "日を正しく指定して下さい"};
        for (int k = 0; k < 3; ++k) {
            ymd[r][k] = PositiveOr0(*rows[r][k]);
            // The focus name is put together from part and row: a bad month in the second row
            // gives "edtMM2".
            if (ymd[r][k] < 0) return fail(messages[k], names[k] + n);
            anyDate = anyDate || ymd[r][k] > 0;
        }
        const int y = ymd[r][0], m = ymd[r][1], d = ymd[r][2];
        // A month needs its year and a day needs both. Year 0 is tested first, so a lone day sends
        // the focus to the year field, and a year with a day to the month field.
        if (m > 0 && y == 0) return fail("月を指定する場合は年の指定も必要です", "edtYY" + n);
        if (d > 0 && y == 0) return fail("日を指定する場合は年の指定も必要です", "edtYY" + n);
        if (d > 0 && m == 0) return fail("日を指定する場合は月の指定も必要です", "edtMM" + n);
    }
    // Also called with 0, 0, 0 when no date was typed, since the SQL always limits 開催年月日 by both
    // dates.
    if (!StartDateOf(ymd[0][0], ymd[0][1], ymd[0][2], q.FirstDate)) return fail("日付の値が不正です", "edtYY1");
    const int e = j.YMDRange ? 1 : 0;
    if (!EndDateOf(ymd[e][0], ymd[e][1], ymd[e][2], q.LastDate))
        return fail("日付の値が不正です", e == 1 ? "edtYY2" : "edtYY1");

    const int kyori1 = PositiveOr0(j.Kyori1);
    if (kyori1 < 0) return fail("距離を正しく指定して下さい", "edtKyori1");
    const int kyori2 = j.KyoriRange ? PositiveOr0(j.Kyori2) : 0;
    if (kyori2 < 0) return fail("距離を正しく指定して下さい", "edtKyori2");
    const int tosu1 = PositiveOr0(j.Tosu1);
    if (tosu1 < 0) return fail("頭数を正しく指定して下さい", "edtTosu1");
    const int tosu2 = j.TosuRange ? PositiveOr0(j.Tosu2) : 0;
    if (tosu2 < 0) return fail("頭数を正しく指定して下さい", "edtTosu2");

    // Fill rate: lower <= rate < upper, applied by the run.
    const int jusoku1 = PositiveOr0(j.JusokuRitsu1);
    if (jusoku1 < 0) return fail("充足率を正しく指定して下さい", "edtJusokuRitsu1");
    // The upper bound is taken as typed (0 leads to the range message); only
    // a text that is no number at all (a hand-edited settings file) is refused.
    const bool upperGiven = j.JusokuRitsuRange && Given(j.JusokuRitsu2);
    // The upper bound is exclusive, so 101 lets a rate of 100 pass when none is typed.
    int32_t jusoku2 = 101;
    if (upperGiven && !TryStrToInt32(JTrim(j.JusokuRitsu2), jusoku2))
        return fail("充足率を正しく指定して下さい", "edtJusokuRitsu2");
    TSearchFilters& f = q.Filters;
    f.JusokuLower = jusoku1;
    f.JusokuUpper = jusoku2;
    // Equal bounds are refused as well, since no rate can satisfy 80 <= rate < 80.
    if (f.JusokuLower >= f.JusokuUpper) return fail("充足率範囲の指定が不正です", "edtJusokuRitsu1");
    // Without a typed bound the filter stays off, instead of running with 0 to 101.
    f.JusokuActive = jusoku1 > 0 || upperGiven;
    int32_t baba = 0;
    if (TryStrToInt32(JTrim(j.Baba), baba)) f.Baba = baba;

    // Payouts: an interval per bet type.
    struct TInterval {
        bool Used = false;
        int Lower = 0, Upper = 0;
    };
    std::array<TInterval, kHaitoRows> haito{};
    for (int k = 0; k < kHaitoRows; ++k) {
        const std::string field = kHaitoRowDefs[static_cast<size_t>(k)].Field;
        const int v1 = PositiveOr0(j.Haito1[static_cast<size_t>(k)]);
        if (v1 < 0) return fail("金額を正しく指定して下さい", field + "1");
        const bool range = j.HaitoRange[static_cast<size_t>(k)];
        const int v2 = range ? PositiveOr0(j.Haito2[static_cast<size_t>(k)]) : 0;
        if (v2 < 0) return fail("金額を正しく指定して下さい", field + "2");
        TInterval& h = haito[static_cast<size_t>(k)];
        if (range) {
            // A blank lower bound becomes 1, so a column holding 0 does not match. Blank and 500
            // give 1 to 500.
            h = {v1 > 0 || v2 > 0, v1 > 0 ? v1 : 1, v2 > 0 ? v2 : 999999999};
        } else if (v1 > 0) {
            // A single amount is an interval with equal ends, so one form of SQL serves both
            // cases.
            h = {true, v1, v1};
        }
    }

    TBuilder b{q, "", false};
    // Written straight to Where, so that a scope box alone does not count as a search condition.
    if (j.ChuoOnly && !j.ChihoOnly)
        b.Where += " AND R.競馬場コード <= '10'";
    else if (j.ChihoOnly && !j.ChuoOnly)
        b.Where += " AND R.競馬場コード BETWEEN '11' AND '84'";
    else
        b.Where += " AND R.競馬場コード <= '84'";
    b.Text("競馬場コード", j.Jomei);
    if (kaiji != 0) b.Equal("開催回", TDbValue(kaiji));
    if (nichiji != 0) b.Equal("開催日目", TDbValue(nichiji));
    b.Number("レース番号", j.RaceNoRange, raceNo1, raceNo2, 0, 99);
    // Unlike the number fields the name is not trimmed, so blanks in it are part of the search.
    if (!j.Kyosomei.empty() && j.Kyosomei != "*") {
        if (j.KyosomeiKanzenIcchi) {
            b.Equal("競走名本題", TDbValue(j.Kyosomei));
        } else {
            // The escape character must be the one ContainsPattern inserts. Raw binds nothing, so
            // the parameter is added right below.
            b.Raw("R.競走名本題 LIKE :競走名本題 ESCAPE '!'");
            q.Params.emplace_back("競走名本題", TDbValue(ContainsPattern(j.Kyosomei)));
        }
    }
    b.Text("グレードコード", j.Grade);
    b.Int("重量種別コード", j.Juryo);
    b.Int("競走種別コード", j.Shubetsu);
    b.Int("競走条件コード最若年条件", j.Joken);
    b.Text("競走記号コード", j.Kigo);
    if (j.TrackDetail) {
        b.Int("トラックコード", j.Track);
    } else {
        // The numbers are positions in the plain track list. Codes 27 and 28 fall under none of
        // the three kinds.
        switch (j.TrackKind) {
            case 1: b.Raw("R.トラックコード BETWEEN 10 AND 22"); break;
            case 2: b.Raw("R.トラックコード IN (23, 24, 25, 26, 29)"); break;
            case 3: b.Raw("R.トラックコード >= 51"); break;
            default: break;
        }
    }
    b.Number("距離", j.KyoriRange, kyori1, kyori2, 0, 9999);
    b.Int("天候コード", j.Weather);
    b.Number("登録頭数", j.TosuRange, tosu1, tosu2, 0, 99);

    bool anyHaito = false;
    for (int k = 0; k < kHaitoRows; ++k) {
        const TInterval& h = haito[static_cast<size_t>(k)];
        if (!h.Used) continue;
        anyHaito = true;
        const THaitoRow& row = kHaitoRowDefs[static_cast<size_t>(k)];
        std::string any;
        for (int n = 1; n <= row.Columns; ++n) {
            const std::string no = std::to_string(n);
            const std::string lower = std::string(row.Param) + "下限" + no, upper = std::string(row.Param) + "上限" + no;
            // The bounds get their own parameters for each column, so 単勝 adds six. The race
            // matches if one of the columns lies within them.
            any += (n > 1 ? " OR " : "") + Column(row.Column + no) + " BETWEEN :" + lower + " AND :" + upper;
            q.Params.emplace_back(lower, TDbValue(h.Lower));
            q.Params.emplace_back(upper, TDbValue(h.Upper));
        }
        // The parentheses are needed because AND binds more tightly than OR; without them one
        // matching payout would bypass the other conditions.
        b.Where += " AND (" + any + ")";
    }

    // Comes after the field checks, so a mistyped field is reported first. Fill rate and going are
    // not enough on their own, as they merely filter what the query returns.
    if (!anyDate && !b.AnyCondition && !anyHaito) return fail("検索条件を入力して下さい", "");

    q.Sql = "SELECT R.* FROM レース詳細 R";
    // An inner join drops races without a 払戻 row, so it is added only when payouts are asked for.
    if (anyHaito)
        q.Sql += " INNER JOIN 払戻 H ON H.開催年月日 = R.開催年月日 AND H.競馬場コード = R.競馬場コード"
                 " AND H.レース番号 = R.レース番号";
    q.Sql += " WHERE R.データ区分 NOT IN ('0', '9') AND R.開催年月日 BETWEEN :開催年月日1 AND :開催年月日2" + b.Where +
             " ORDER BY R.開催年月日, R.競馬場コード, R.レース番号";
    // Put at the front to keep the parameters in the order in which the SQL text names them.
    q.Params.insert(q.Params.begin(), {{"開催年月日1", TDbValue(q.FirstDate)}, {"開催年月日2", TDbValue(q.LastDate)}});
    return q;
}
