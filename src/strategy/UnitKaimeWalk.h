#pragma once
// The combinations of a bet type over horse numbers 1..n, in the order they
// are handed to a check: every combination (通常), and the wheel (流し), box
// and formation walks over up to three sets of horses. Shared by the
// back-test and the automatic mode, which differ only in their checks.
//
// in(set, horse) tells whether the horse is in set 1, 2 or 3; check(a, b) or
// check(a, b, c) returns 0 or a code that ends the walk with it (the extra
// orders of マルチ excepted: their codes are dropped); sort() orders the
// candidates by horse numbers. Done tables cover numbers 1-24; a larger
// number fails the walk with ERangeError.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/Exceptions.h"

namespace KaimeWalk {

// Per-combination flags of one walk, numbers 0-24.
template <int Dims>
class TDone {
public:
    uint8_t& operator()(int a, int b, int c = 0) {
        if (a < 0 || a > 24 || b < 0 || b > 24 || c < 0 || c > 24) throw ERangeError("馬番が範囲外です");
        return flags_[static_cast<size_t>((a * 25 + b) * (Dims == 3 ? 25 : 1) + (Dims == 3 ? c : 0))];
    }

private:
    std::array<uint8_t, Dims == 3 ? 25 * 25 * 25 : 25 * 25> flags_{};
};

// ---- Every combination ------------------------------------------------------

// i < j.
template <typename Check>
int32_t Pairs(int n, Check&& check) {
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (const int32_t rc = check(i, j); rc != 0) return rc;
    return 0;
}

// (i, j), i different from j; i outer.
template <typename Check>
int32_t OrderedPairs(int n, Check&& check) {
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            if (i != j)
                if (const int32_t rc = check(i, j); rc != 0) return rc;
    return 0;
}

// i < j < k.
template <typename Check>
int32_t Triples(int n, Check&& check) {
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            for (int k = j + 1; k <= n; ++k)
                if (const int32_t rc = check(i, j, k); rc != 0) return rc;
    return 0;
}

// Three different numbers; first, second, third place nested in that order.
template <typename Check>
int32_t OrderedTriples(int n, Check&& check) {
    for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b)
            for (int c = 1; c <= n; ++c)
                if (a != b && a != c && b != c)
                    if (const int32_t rc = check(a, b, c); rc != 0) return rc;
    return 0;
}

// ---- 馬連 and ワイド ----------------------------------------------------------

// Every pair i < j of set 1.
template <typename In, typename Check>
int32_t PairsBox(int n, In&& in, Check&& check) {
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (in(1, i) && in(1, j))
                if (const int32_t rc = check(i, j); rc != 0) return rc;
    return 0;
}

// Every pair of a horse of set 1 and a different one of set 2, without
// order, each once: axis 3 with partner 5 and axis 5 with partner 3 are one
// pair. Collected first, then handed over in ascending order.
template <typename In, typename Check>
int32_t PairsNagashi(int n, In&& in, Check&& check) {
    TDone<2> pairs;
    for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b)
            if (a != b && in(1, a) && in(2, b)) pairs(a < b ? a : b, a < b ? b : a) = 1;
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (pairs(i, j) == 1)
                if (const int32_t rc = check(i, j); rc != 0) return rc;
    return 0;
}

// ---- 馬単 ----------------------------------------------------------------------

// For each axis a of set 1 and partner b of set 2: (a, b), with マルチ then
// (b, a); each order once. Sorted at the end with マルチ only.
template <typename In, typename Check, typename Sort>
int32_t UmatanNagashi(int n, In&& in, bool multi, Check&& check, Sort&& sort) {
    TDone<2> done;
    for (int a = 1; a <= n; ++a) {
        if (!in(1, a)) continue;
        for (int b = 1; b <= n; ++b) {
            if (b == a || !in(2, b)) continue;
            if (done(a, b) == 0) {
                if (const int32_t rc = check(a, b); rc != 0) return rc;
                done(a, b) = 1;
            }
            if (multi && done(b, a) == 0 && check(b, a) == 0) done(b, a) = 1;
        }
    }
    if (multi) sort();
    return 0;
}

// Every pair i < j of set 1: (i, j), then (j, i).
template <typename In, typename Check>
int32_t UmatanBox(int n, In&& in, Check&& check) {
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            if (!in(1, i) || !in(1, j)) continue;
            if (const int32_t rc = check(i, j); rc != 0) return rc;
            if (const int32_t rc = check(j, i); rc != 0) return rc;
        }
    return 0;
}

// (a, b) for a of set 1 and a different b of set 2.
template <typename In, typename Check>
int32_t UmatanFormation(int n, In&& in, Check&& check) {
    for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b)
            if (a != b && in(1, a) && in(2, b))
                if (const int32_t rc = check(a, b); rc != 0) return rc;
    return 0;
}

// ---- ３連複 --------------------------------------------------------------------

// Every triple i < j < k of set 1.
template <typename In, typename Check>
int32_t SanrenpukuBox(int n, In&& in, Check&& check) {
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            for (int k = j + 1; k <= n; ++k)
                if (in(1, i) && in(1, j) && in(1, k))
                    if (const int32_t rc = check(i, j, k); rc != 0) return rc;
    return 0;
}

// Every triple of a in set 1, b in set 2, c in set 3, all different, without
// order, each once; collected first, handed over in ascending order.
template <typename In, typename Check>
int32_t SanrenpukuFormation(int n, In&& in, Check&& check) {
    TDone<3> triples;
    for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b)
            for (int c = 1; c <= n; ++c) {
                if (a == b || a == c || b == c || !in(1, a) || !in(2, b) || !in(3, c)) continue;
                int x = a, y = b, z = c;
                if (x > y) std::swap(x, y);
                if (y > z) std::swap(y, z);
                if (x > y) std::swap(x, y);
                triples(x, y, z) = 1;
            }
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            for (int k = j + 1; k <= n; ++k)
                if (triples(i, j, k) == 1)
                    if (const int32_t rc = check(i, j, k); rc != 0) return rc;
    return 0;
}

// ---- ３連単 --------------------------------------------------------------------

// The four extra orders of マルチ for axis a and partners b < c.
enum class TMultiOrder {
    ByAxisPlace,  // (b, a, c), (c, a, b), (b, c, a), (c, b, a): the back-test's
    ByFirst,      // (b, a, c), (b, c, a), (c, a, b), (c, b, a): the automatic mode's
};

// For each axis a of set 1 and partners b < c of set 2, both different from
// a: (a, b, c), (a, c, b), with マルチ then the four orders; each once. The
// candidates are always sorted at the end.
template <typename In, typename Check, typename Sort>
int32_t SanrentanNagashi(int n, In&& in, bool multi, TMultiOrder order, Check&& check, Sort&& sort) {
    TDone<3> done;
    auto tryOrder = [&](int x, int y, int z) -> int32_t {
        if (done(x, y, z) != 0) return 0;
        const int32_t rc = check(x, y, z);
        if (rc == 0) done(x, y, z) = 1;
        return rc;
    };
    for (int a = 1; a <= n; ++a) {
        if (!in(1, a)) continue;
        for (int b = 1; b <= n; ++b)
            for (int c = b + 1; c <= n; ++c) {
                if (b == a || c == a || !in(2, b) || !in(2, c)) continue;
                if (const int32_t rc = tryOrder(a, b, c); rc != 0) return rc;
                if (const int32_t rc = tryOrder(a, c, b); rc != 0) return rc;
                if (!multi) continue;
                tryOrder(b, a, c);
                if (order == TMultiOrder::ByAxisPlace) {
                    tryOrder(c, a, b);
                    tryOrder(b, c, a);
                } else {
                    tryOrder(b, c, a);
                    tryOrder(c, a, b);
                }
                tryOrder(c, b, a);
            }
    }
    sort();
    return 0;
}

// Every triple i < j < k of set 1 in its six orders.
template <typename In, typename Check>
int32_t SanrentanBox(int n, In&& in, Check&& check) {
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            for (int k = j + 1; k <= n; ++k) {
                if (!in(1, i) || !in(1, j) || !in(1, k)) continue;
                const int orders[6][3] = {{i, j, k}, {i, k, j}, {j, i, k}, {j, k, i}, {k, i, j}, {k, j, i}};
                for (const auto& o : orders)
                    if (const int32_t rc = check(o[0], o[1], o[2]); rc != 0) return rc;
            }
    return 0;
}

// (a, b, c) for a of set 1, b of set 2, c of set 3, all different.
template <typename In, typename Check>
int32_t SanrentanFormation(int n, In&& in, Check&& check) {
    for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b)
            for (int c = 1; c <= n; ++c)
                if (a != b && a != c && b != c && in(1, a) && in(2, b) && in(3, c))
                    if (const int32_t rc = check(a, b, c); rc != 0) return rc;
    return 0;
}

}  // namespace KaimeWalk
