// Bet lists from the race card's check marks (1着, 2着, 3着, 消) and bracket
// checks. Each bet type and method code is one row of a table: up to three
// nested runner loops with their conditions, and the orders in which a found
// runner group is written.
#include <exception>
#include <initializer_list>
#include <string>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "race/ClassRace.h"
#include "race/RaceCellWalk.h"

namespace {

enum class TCond : uint8_t {
    None,      // loop not used
    Marked,    // check mark of the column set, not 消, not scratched
    Starting,  // check mark of the column set, not scratched (消 not tested)
    Free,      // not 消, not scratched
};

// A partner x is skipped when x < the runner at Pos and x is marked in Col:
// the loop of that runner meets the same group again.
struct TSkip {
    uint8_t Pos = 0;  // 1 = a, 2 = b; 0 no rule
    uint8_t Col = 0;
};

struct TLoop {
    TCond Cond = TCond::None;
    uint8_t Col = 0;       // mark column of Marked and Starting
    uint8_t NotCols = 0;   // bit k: must not carry mark k
    uint8_t Above = 0;     // must exceed the runner at this position (1 a, 2 b)
    bool BelowLast = false;  // runs to TorokuTosu - 1
    TSkip Skip1, Skip2;
};

enum class TForm : uint8_t { AsWritten, Pair, Triple };

struct TMethodRow {
    uint8_t Kakeshiki;
    int16_t Method;  // -1: any method
    TLoop Loops[3];
    uint8_t OrderCount;
    uint8_t Orders[6][3];  // positions 1..3 of the runners in each written entry
    TForm Form;
    bool Once = false;  // ３連複 formation: each sorted triple only once
};

constexpr uint8_t Bit(int col) { return static_cast<uint8_t>(1u << col); }

constexpr TLoop M(uint8_t col, TSkip s1 = {}, TSkip s2 = {}) { return {TCond::Marked, col, 0, 0, false, s1, s2}; }
constexpr TLoop S(uint8_t col) { return {TCond::Starting, col, 0, 0, false, {}, {}}; }
constexpr TLoop F(TSkip s1 = {}, TSkip s2 = {}) { return {TCond::Free, 0, 0, 0, false, s1, s2}; }
constexpr TLoop Last(TLoop l) {
    l.BelowLast = true;
    return l;
}
constexpr TLoop Above(uint8_t pos, TLoop l) {
    l.Above = pos;
    return l;
}
constexpr TLoop Neither(uint8_t cols, TLoop l) {
    l.NotCols = cols;
    return l;
}
constexpr TSkip A(uint8_t col) { return {1, col}; }
constexpr TSkip B(uint8_t col) { return {2, col}; }

#define SIX 6, {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}}

// Method 0 of ３連単 and ３連複 and the 単勝 and 複勝 lists take the marks as they
// stand but never a scratched runner, whose tickets could not be bought.
const TMethodRow kMethods[] = {
    {1, -1, {S(1)}, 1, {{1}}, TForm::AsWritten},
    {2, -1, {S(3)}, 1, {{1}}, TForm::AsWritten},

    {4, 0, {M(1), M(2, A(1))}, 1, {{1, 2}}, TForm::Pair},
    {4, 29, {M(2), F(A(2))}, 1, {{1, 2}}, TForm::Pair},

    {5, 12, {M(1), M(2, A(1))}, 1, {{1, 2}}, TForm::Pair},
    {5, 13, {M(1), M(3, A(1))}, 1, {{1, 2}}, TForm::Pair},
    {5, 23, {M(2), M(3, A(2))}, 1, {{1, 2}}, TForm::Pair},
    {5, 39, {M(3), F(A(3))}, 1, {{1, 2}}, TForm::Pair},

    {6, 0, {M(1), M(2)}, 1, {{1, 2}}, TForm::AsWritten},
    {6, 3, {M(1), M(2, A(1))}, 2, {{1, 2}, {2, 1}}, TForm::AsWritten},
    {6, 19, {M(1), F()}, 1, {{1, 2}}, TForm::AsWritten},
    {6, 29, {M(2), F()}, 1, {{2, 1}}, TForm::AsWritten},
    {6, 39, {M(2), F(A(2))}, 2, {{1, 2}, {2, 1}}, TForm::AsWritten},

    {7, 0, {S(1), S(2), S(3)}, 1, {{1, 2, 3}}, TForm::Triple, true},
    {7, 39, {M(3), Last(F(A(3))), Above(2, F(A(3)))}, 1, {{1, 2, 3}}, TForm::Triple},
    {7, 129, {M(1), M(2, A(1)), F(A(1), B(2))}, 1, {{1, 2, 3}}, TForm::Triple},
    {7, 139, {M(1), M(3, A(1)), F(A(1), B(3))}, 1, {{1, 2, 3}}, TForm::Triple},
    {7, 239, {M(2), M(3, A(2)), F(A(2), B(3))}, 1, {{1, 2, 3}}, TForm::Triple},

    {8, 0, {S(1), S(2), S(3)}, 1, {{1, 2, 3}}, TForm::AsWritten},
    {8, 9, {M(1), M(2, A(1)), M(3, A(1), B(2))}, SIX, TForm::AsWritten},
    {8, 12, {M(1), M(2, A(1)), F()}, 2, {{1, 2, 3}, {2, 1, 3}}, TForm::AsWritten},
    {8, 19, {M(1), F(), F()}, 1, {{1, 2, 3}}, TForm::AsWritten},
    {8, 29, {M(2), F(), F()}, 1, {{2, 1, 3}}, TForm::AsWritten},
    {8, 38, {M(3), Last(F(A(3))), Above(2, F(A(3)))}, SIX, TForm::AsWritten},
    {8, 39, {M(3), F(), F()}, 1, {{2, 3, 1}}, TForm::AsWritten},
    {8, 128, {Last(M(1)), Above(1, M(2)), Neither(Bit(1) | Bit(2), F())}, SIX, TForm::AsWritten},
    {8, 129, {M(1), M(2), F()}, 1, {{1, 2, 3}}, TForm::AsWritten},
    {8, 138, {Last(M(1)), Above(1, M(3)), Neither(Bit(1) | Bit(3), F())}, SIX, TForm::AsWritten},
    {8, 139, {M(1), M(3), F()}, 1, {{1, 3, 2}}, TForm::AsWritten},
    {8, 159, {M(1), S(2), F()}, 2, {{1, 2, 3}, {1, 3, 2}}, TForm::AsWritten},
    {8, 238, {Last(M(2)), Above(1, M(3)), Neither(Bit(2) | Bit(3), F())}, SIX, TForm::AsWritten},
    {8, 239, {M(2), M(3), F()}, 1, {{3, 1, 2}}, TForm::AsWritten},
};

#undef SIX

// The last index a builder resets, by bet type.
constexpr int32_t kResetIndex[9] = {0, 24, 24, 36, 153, 153, 306, 816, 4896};

// Writes one entry at index i with the odds and hit rates of its cells.
void WriteCheckEntry(TRace& race, int32_t i, uint8_t kakeshiki, uint8_t a, uint8_t b, uint8_t c) {
    TRaceKaimeEntry& e = race.Kaime[i];  // ERangeError beyond the list
    const TKumibanCell& market = KumibanCellOf(race.KumibanTable, kakeshiki, a, b, c);
    e.Selected = 1;
    e.Kakeshiki = kakeshiki;
    e.Uma[1] = a;
    e.Uma[2] = b;
    e.Uma[3] = c;
    e.Odds = market.Odds;
    e.TekichuRitsu = market.TekichuRitsu.ToDouble();
    // A value left from an earlier list would falsify the set's total.
    e.DenmaTekichuRitsu = KumibanCellOf(race.DenmaTable, kakeshiki, a, b, c).TekichuRitsu.ToDouble();
    e.Kingaku = 0;
}

class TCheckBuilder {
public:
    TCheckBuilder(TRace& race, const TMethodRow& row) : race_(race), row_(row) {}

    int32_t Run() {
        race_.ClearKaime(kResetIndex[row_.Kakeshiki]);
        if (row_.Once)
            for (auto& plane : race_.SanrenpukuDone)
                for (auto& line : plane) line.Fill(0);
        Loop(0);
        return count_;
    }

private:
    bool Free(int x) const {
        const TMemberInfo& m = race_.Members[x];
        return m.ScratchFlag == 0 && m.CheckMark[4] == 0;
    }
    bool Marked(int x, uint8_t col) const { return race_.Members[x].CheckMark[col] == 1 && Free(x); }

    bool Accepts(const TLoop& l, int depth, int x) const {
        for (int d = 0; d < depth; ++d)
            if (runner_[d] == x) return false;
        const TMemberInfo& m = race_.Members[x];
        switch (l.Cond) {
            case TCond::Marked:
                if (!Marked(x, l.Col)) return false;
                break;
            case TCond::Starting:
                if (m.CheckMark[l.Col] != 1 || m.ScratchFlag != 0) return false;
                break;
            case TCond::Free:
                if (!Free(x)) return false;
                break;
            case TCond::None:
                return false;
        }
        for (int col = 1; col <= 4; ++col)
            if ((l.NotCols & Bit(col)) != 0 && m.CheckMark[col] == 1) return false;
        for (const TSkip& s : {l.Skip1, l.Skip2})
            if (s.Pos != 0 && x < runner_[s.Pos - 1] && Marked(x, s.Col)) return false;
        return true;
    }

    void Loop(int depth) {
        if (depth == 3 || row_.Loops[depth].Cond == TCond::None) {
            Write(depth);
            return;
        }
        const TLoop& l = row_.Loops[depth];
        const int first = l.Above != 0 ? runner_[l.Above - 1] + 1 : 1;
        const int last = l.BelowLast ? race_.TorokuTosu - 1 : race_.TorokuTosu;
        for (int x = first; x <= last; ++x) {
            if (!Accepts(l, depth, x)) continue;
            runner_[depth] = x;
            Loop(depth + 1);
        }
    }

    void Write(int used) {
        for (int o = 0; o < row_.OrderCount; ++o) {
            uint8_t n[3] = {0, 0, 0};
            for (int k = 0; k < used; ++k) n[k] = static_cast<uint8_t>(runner_[row_.Orders[o][k] - 1]);
            if (row_.Form == TForm::Pair) OrderPair(n[0], n[1], n[0], n[1]);
            if (row_.Form == TForm::Triple) OrderTriple(n[0], n[1], n[2], n[0], n[1], n[2]);
            if (row_.Once) {
                uint8_t& done = race_.SanrenpukuDone[n[0]][n[1]][n[2]];
                if (done == 1) continue;
                done = 1;
            }
            WriteCheckEntry(race_, count_++, row_.Kakeshiki, n[0], n[1], n[2]);
        }
    }

private:
    TRace& race_;
    const TMethodRow& row_;
    int runner_[3] = {0, 0, 0};
    int32_t count_ = 0;
};

// 枠連 from the runners' marks, by bracket counts.
int32_t MakeCheckKaimeWakuren(TRace& race, uint8_t method) {
    race.ClearKaime(kResetIndex[3]);
    if (method != 0 && method != 29) return 0;
    int active[9] = {}, m1[9] = {}, m2[9] = {};
    for (int x = 1; x <= race.TorokuTosu; ++x) {
        const TMemberInfo& m = race.Members[x];
        if (m.ScratchFlag != 0 || m.CheckMark[4] != 0) continue;
        const int k = m.Wakuban;
        if (k < 1 || k > 8) ThrowIndexError(k, 1, 8);
        ++active[k];
        if (m.CheckMark[1] == 1) ++m1[k];
        if (m.CheckMark[2] == 1) ++m2[k];
    }
    // Method 0: a 1着 bracket with a 2着 bracket; 29: a 2着 bracket with any.
    const int* axis = method == 0 ? m1 : m2;
    const int* partner = method == 0 ? m2 : active;
    int32_t n = 0;
    for (int a = 1; a <= 8; ++a) {
        if (axis[a] == 0) continue;
        for (int b = 1; b <= 8; ++b) {
            if (partner[b] == 0 || (b < a && axis[b] > 0)) continue;
            // A same-bracket pair needs two runners; three or four marked
            // runners allow it just as well.
            if (b == a && !(method == 0 ? (m1[a] >= 2 || m2[a] >= 2) : active[a] >= 2)) continue;
            uint8_t lo = 0, hi = 0;
            OrderPair(static_cast<uint8_t>(a), static_cast<uint8_t>(b), lo, hi);
            WriteCheckEntry(race, n++, 3, lo, hi, 0);
        }
    }
    return n;
}

}  // namespace

int32_t TRace::MakeCheckKaime(uint8_t kakeshiki, uint8_t method) {
    if (kakeshiki < 1 || kakeshiki > 8 || !IsHatsubai(kakeshiki)) return 0;
    int32_t n = 0;
    if (kakeshiki == 3) {
        n = MakeCheckKaimeWakuren(*this, method);
    } else {
        const TMethodRow* found = nullptr;
        for (const TMethodRow& row : kMethods)
            if (row.Kakeshiki == kakeshiki && (row.Method == -1 || row.Method == method)) {
                found = &row;
                break;
            }
        if (found != nullptr)
            n = TCheckBuilder(*this, *found).Run();
        else
            ClearKaime(kResetIndex[kakeshiki]);  // an unknown method writes nothing
    }
    KaimeCount = n;
    return n;
}

int32_t TRace::CalcCheckKitaichi(uint8_t kakeshiki, uint8_t method, int32_t& count, double& kitaichi) {
    count = 0;
    kitaichi = 0;
    try {
        KaimeCount = MakeCheckKaime(kakeshiki, method);
        if (KaimeCount == 0) return RaceNoData;
        CalcKaimeKitaichi();
        kitaichi = KaimeKitaichi;
        count = KaimeCount;
        return RaceOk;
    } catch (const std::exception& ex) {
        count = 0;
        kitaichi = 0;
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, "RaceClass - チェック期待値算出", ex.what(),
                             RaceDetailText() + "\r\n賭式 = " + BetTypeName(kakeshiki) +
                                 "\r\n方式 = " + std::to_string(method));
        return RaceFailed;
    }
}

int32_t TRace::MakeWakuCheckKaime(uint8_t zorome) {
    KaimeCount = 0;
    if (!IsHatsubai(3)) return 0;
    ClearKaime(kResetIndex[3]);
    int w[9] = {};
    for (int x = 1; x <= TorokuTosu; ++x) {
        const TMemberInfo& m = Members[x];
        if (m.ScratchFlag != 0) continue;
        const int k = m.Wakuban;
        if (k < 1 || k > 8) ThrowIndexError(k, 1, 8);
        w[k] += m.CheckMark[4] == 1 ? -2 : 1;
    }
    auto takesPart = [&](int k) { return WakuCheck[k] > 0 && w[k] > 0; };
    int j = 0;
    for (int k = 1; k <= 8; ++k)
        if (takesPart(k)) ++j;
    if (j == 0) return 0;

    auto add = [&](int a, int b) {
        uint8_t lo = 0, hi = 0;
        OrderPair(static_cast<uint8_t>(a), static_cast<uint8_t>(b), lo, hi);
        WriteCheckEntry(*this, KaimeCount, 3, lo, hi, 0);
        ++KaimeCount;
    };
    auto zoromeAllowed = [&](int a) { return WakuCheck[a] >= 2 && w[a] >= 2; };
    if (j >= 2) {
        for (int a = 1; a <= 8; ++a) {
            if (!takesPart(a)) continue;
            for (int b = a; b <= 8; ++b)
                if (WakuCheck[b] > 0 && w[b] >= 1 && (b != a || zoromeAllowed(a))) add(a, b);
        }
    } else if (zorome == 1) {
        for (int a = 1; a <= 8; ++a)
            if (WakuCheck[a] > 1 && w[a] > 1) {
                add(a, a);
                break;
            }
    } else {
        for (int a = 1; a <= 8; ++a) {
            if (!takesPart(a)) continue;
            for (int b = 1; b <= 8; ++b)
                if (w[b] >= 1 && (b != a || zoromeAllowed(a))) add(a, b);
        }
    }
    return KaimeCount;
}

void TRace::ToggleWakuCheck(uint8_t waku, uint8_t mode) {
    uint8_t& state = WakuCheck[waku];
    const uint8_t active = WakuInfo[waku].ActiveCount;
    if (active == 0) {
        state = 0;
    } else if (mode == 1) {
        if (state == 0)
            state = 1;
        else if (state == 1)
            state = active == 1 ? 0 : 2;
        else if (state == 2)
            state = 0;
    } else {
        state = state == 0 ? 1 : 0;
    }
}

void TRace::ClearCheckMarks() {
    WakuCheck.Fill(0);
    for (int x = 1; x <= TorokuTosu; ++x) Members[x].CheckMark.Fill(0);
}
