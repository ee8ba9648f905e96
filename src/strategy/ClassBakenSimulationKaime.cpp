#include "strategy/ClassBakenSimulationKaime.h"

#include <array>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"
#include "race/ClassTohyoKaimeList.h"
#include "race/RaceCellWalk.h"

namespace {

// Done tables of the builders, [a][b] and [a][b][c] for numbers 1-24.
using TDone2 = std::array<uint8_t, 25 * 25>;
using TDone3 = std::array<uint8_t, 25 * 25 * 25>;
size_t At(int a, int b) { return static_cast<size_t>(a * 25 + b); }
size_t At(int a, int b, int c) { return static_cast<size_t>((a * 25 + b) * 25 + c); }
uint8_t U8(int v) { return static_cast<uint8_t>(v); }

}  // namespace

TBakenSimulationKaime::TBakenSimulationKaime(TRace& race, TTempKaime& temp, TTohyoKaimeList& tohyo)
    : race_(race), temp_(temp), tohyo_(tohyo) {}

void TBakenSimulationKaime::SetJoken(const TBakenSimulationRunJoken& joken) {
    joken_ = joken;
    chushutsu_ = TChushutsuJoken(joken.Chushutsu);
}

// ---- Rates, usable and target marks ----------------------------------------

void TBakenSimulationKaime::CalcRitsu(uint8_t option) {
    const bool tanFuku = joken_.Kakeshiki == 1 || joken_.Kakeshiki == 2;
    const bool all = joken_.Hoshiki != 0 || (joken_.DaiyoEnabled && joken_.OddsKubun == 0) || tanFuku;
    const uint8_t k = all ? 99 : joken_.Kakeshiki;
    race_.CalcTekichuRitsu(SisuIndex, k, option, joken_.TekichuRitsuGensanKeisu, joken_.TekichuRitsuChoseiKeisu);
    race_.CalcKitaichi(k);
    race_.CalcHyoukachi(k);
    // Ranks, 連勝率 and 複勝率 for the target-horse rules.
    if (joken_.Hoshiki != 0 || tanFuku) {
        race_.CalcSisuRanking(SisuIndex);
        race_.CalcRentaiRitsu();
    }
}

void TBakenSimulationKaime::CheckYukoUmaban() { YukoUmaban.Fill(1); }

void TBakenSimulationKaime::SetTaishoBa() {
    TaishoBa = ::SetTaishoBa(race_, SisuIndex, joken_.Taisho, joken_.Hoshiki, joken_.Kakeshiki);
}

// ---- Construction ------------------------------------------------------------

int32_t TBakenSimulationKaime::MakeKaime(uint8_t kakeshiki) {
    temp_.Clear();
    int32_t rc;
    switch (kakeshiki) {
        case 1: rc = MakeKaimeTansho(); break;
        case 2: rc = MakeKaimeFukusho(); break;
        case 3: rc = MakeKaimeWakuren(); break;
        case 4: rc = MakeKaimeUmaren(); break;
        case 5: rc = MakeKaimeWide(); break;
        case 6: rc = MakeKaimeUmatan(); break;
        case 7: rc = MakeKaimeSanrenpuku(); break;
        case 8: rc = MakeKaimeSanrentan(); break;
        default: return BadKakeshiki;
    }
    if (rc != 0) return rc;
    if (joken_.KingakuHaibun == 2) {
        if (const int32_t r = temp_.KingakuHaibun(2, joken_.HaibunKingaku); r != 0) return r;
    }
    return DecideKonyuKaime(kakeshiki);
}

int32_t TBakenSimulationKaime::Stake(double tekichuRitsu) const {
    const int rounding = gConfig != nullptr ? gConfig->HaibunTekichuRitsuKubun : 2;
    return RoundStake100(joken_.KingakuHaibun, joken_.HaibunKingaku, rounding, tekichuRitsu);
}

bool TBakenSimulationKaime::DaiyoPasses() const {
    const TDaiyoResult& d = race_.DaiyoResult[1];
    return d.Better == 1 && d.Kakeshiki != 0 && chushutsu_.MatchKitaichi(d.Kitaichi) &&
           chushutsu_.MatchOdds(d.GoseiOdds) && chushutsu_.MatchHyoukachi(d.Hyoukachi);
}

int32_t TBakenSimulationKaime::Verify(uint8_t k, uint8_t n1, uint8_t n2, uint8_t n3, const TKumibanCell& cell,
                                      bool yuko) {
    if (yuko)
        for (uint8_t n : {n1, n2, n3})
            if (n != 0 && YukoUmaban[n] != 1) return 0;
    if (!race_.IsValidKaime(k, n1, n2, n3)) return 0;
    if (k <= 2 && TaishoBa[n1][1] != 1) return 0;
    const double rate = cell.TekichuRitsu.ToDouble();
    const bool rateOk = joken_.Chushutsu.HeikinTekichuRitsuEnabled
                            ? chushutsu_.MatchHeikinTekichuRitsu(race_.HeikinTekichuRitsu[k], rate)
                            : chushutsu_.MatchTekichuRitsu(rate);
    if (!rateOk) return 0;
    const int32_t stake = Stake(rate);
    // A ticket of no stake buys nothing; equal-payout stakes come later.
    if (stake == 0 && joken_.KingakuHaibun != 2) return 0;
    if (joken_.DaiyoEnabled && joken_.OddsKubun == 0 && joken_.KingakuHaibun != 2) {
        if (k <= 2 && joken_.TekichuRitsuChoseiOption == 1)
            race_.SelectDaiyoBakenGensan(k, n1, n2, n3, stake, 0);
        else
            race_.SelectDaiyoBaken(k, n1, n2, n3, stake, 0);
        if (DaiyoPasses()) {
            const TDaiyoResult& d = race_.DaiyoResult[1];
            return temp_.AddKaime(1, d.Kakeshiki, n1, n2, n3, d.TekichuRitsu, 0, stake);
        }
    }
    if (!chushutsu_.MatchKitaichi(cell.Kitaichi.ToDouble()) ||
        !chushutsu_.MatchOdds(static_cast<double>(cell.Odds) / 10) ||
        !chushutsu_.MatchHyoukachi(cell.Hyoukachi.ToDouble()))
        return 0;
    return temp_.AddKaime(0, k, n1, n2, n3, rate, cell.Odds, stake);
}

int32_t TBakenSimulationKaime::VerifyLogged(const char* name, uint8_t k, uint8_t n1, uint8_t n2, uint8_t n3) {
    if (k == 4 || k == 5) OrderPair(n1, n2, n1, n2);
    if (k == 7) OrderTriple(n1, n2, n3, n1, n2, n3);
    try {
        return Verify(k, n1, n2, n3, KumibanCellOf(race_.KumibanTable, k, n1, n2, n3), true);
    } catch (const std::exception& e) {
        std::string numbers = std::to_string(n1) + "-" + std::to_string(n2);
        if (k >= 7) numbers += "-" + std::to_string(n3);
        const std::string operation = std::string("馬券シミュレーション - ") + name + "買い目検証\r\n" +
                                      FormatDateTime("yy/mm/dd", race_.KaisaiDate) + "\r\n" +
                                      KeibajoName(race_.KeibajoCode) + "\r\n" + std::to_string(race_.RaceNo) +
                                      "R\r\n" + numbers;
        if (gErrorLog) gErrorLog->Error(Exception, operation, e.what(), "");
        return Exception;
    }
}

int32_t TBakenSimulationKaime::CheckKaimeUmaren(uint8_t a, uint8_t b) { return VerifyLogged("馬連", 4, a, b, 0); }
int32_t TBakenSimulationKaime::CheckKaimeWide(uint8_t a, uint8_t b) { return VerifyLogged("ワイド", 5, a, b, 0); }
int32_t TBakenSimulationKaime::CheckKaimeUmatan(uint8_t a, uint8_t b) { return VerifyLogged("馬単", 6, a, b, 0); }
int32_t TBakenSimulationKaime::CheckKaimeSanrenpuku(uint8_t a, uint8_t b, uint8_t c) {
    return VerifyLogged("３連複", 7, a, b, c);
}
int32_t TBakenSimulationKaime::CheckKaimeSanrentan(uint8_t a, uint8_t b, uint8_t c) {
    return VerifyLogged("３連単", 8, a, b, c);
}

int32_t TBakenSimulationKaime::TanFuku(uint8_t k) {
    try {
        for (int i = 1; i <= race_.TorokuTosu; ++i) {
            const TKumibanCell& cell = k == 1 ? race_.KumibanTable.Tansho[i] : race_.KumibanTable.Fukusho[i];
            if (const int32_t rc = Verify(k, U8(i), 0, 0, cell, true); rc != 0) return rc;
        }
        return 0;
    } catch (const std::exception&) {
        return Exception;
    }
}

int32_t TBakenSimulationKaime::MakeKaimeTansho() { return TanFuku(1); }
int32_t TBakenSimulationKaime::MakeKaimeFukusho() { return TanFuku(2); }

int32_t TBakenSimulationKaime::MakeKaimeWakuren() {
    try {
        std::array<int, 9> count{};
        for (int i = 1; i <= race_.TorokuTosu; ++i) {
            const TMemberInfo& m = race_.Members[i];
            if (m.ScratchFlag == 0 && YukoUmaban[i] == 1 && m.Wakuban >= 1 && m.Wakuban <= 8) ++count.at(m.Wakuban);
        }
        for (int b1 = 1; b1 <= 8; ++b1)
            for (int b2 = b1; b2 <= 8; ++b2) {
                if (b1 != b2 && (count.at(static_cast<size_t>(b1)) == 0 || count.at(static_cast<size_t>(b2)) == 0))
                    continue;
                if (b1 == b2 && count.at(static_cast<size_t>(b1)) < 2) continue;
                const int32_t rc = Verify(3, U8(b1), U8(b2), 0, race_.KumibanTable.Wakuren[b1][b2], false);
                if (rc != 0) return rc;
            }
        return 0;
    } catch (const std::exception&) {
        return Exception;
    }
}

// 馬連 and ワイド: unordered pairs.
int32_t TBakenSimulationKaime::Pairs(uint8_t k) {
    const int n = race_.TorokuTosu;
    auto check = [&](int a, int b) { return k == 4 ? CheckKaimeUmaren(U8(a), U8(b)) : CheckKaimeWide(U8(a), U8(b)); };
    try {
        switch (joken_.Hoshiki) {
            case 0:
                for (int i = 1; i <= n; ++i)
                    for (int j = i + 1; j <= n; ++j)
                        if (const int32_t rc = check(i, j); rc != 0) return rc;
                return 0;
            case 1:
            case 3: {
                // Collected first: axis 3 with partner 5 and axis 5 with
                // partner 3 are one pair.
                TDone2 pairs{};
                for (int i = 1; i <= n; ++i)
                    for (int j = 1; j <= n; ++j)
                        if (i != j && TaishoBa[i][1] == 1 && TaishoBa[j][2] == 1)
                            pairs[At(std::min(i, j), std::max(i, j))] = 1;
                for (int i = 1; i <= n; ++i)
                    for (int j = i + 1; j <= n; ++j)
                        if (pairs[At(i, j)] == 1)
                            if (const int32_t rc = check(i, j); rc != 0) return rc;
                return 0;
            }
            case 2:
                for (int i = 1; i <= n; ++i)
                    for (int j = i + 1; j <= n; ++j)
                        if (TaishoBa[i][1] == 1 && TaishoBa[j][1] == 1)
                            if (const int32_t rc = check(i, j); rc != 0) return rc;
                return 0;
            default:
                return 0;
        }
    } catch (const std::exception&) {
        return Exception;
    }
}

int32_t TBakenSimulationKaime::MakeKaimeUmaren() { return Pairs(4); }
int32_t TBakenSimulationKaime::MakeKaimeWide() { return Pairs(5); }

int32_t TBakenSimulationKaime::MakeKaimeUmatan() {
    const int n = race_.TorokuTosu;
    try {
        switch (joken_.Hoshiki) {
            case 0:
                for (int i = 1; i <= n; ++i)
                    for (int j = 1; j <= n; ++j)
                        if (i != j)
                            if (const int32_t rc = CheckKaimeUmatan(U8(i), U8(j)); rc != 0) return rc;
                return 0;
            case 1: {
                TDone2 done{};
                for (int i = 1; i <= n; ++i) {
                    if (TaishoBa[i][1] != 1) continue;
                    for (int j = 1; j <= n; ++j) {
                        if (j == i || TaishoBa[j][2] != 1) continue;
                        if (done[At(i, j)] == 0) {
                            if (const int32_t rc = CheckKaimeUmatan(U8(i), U8(j)); rc != 0) return rc;
                            done[At(i, j)] = 1;
                        }
                        // The reversed order of マルチ is left out when it fails.
                        if (Multi() && done[At(j, i)] == 0 && CheckKaimeUmatan(U8(j), U8(i)) == 0)
                            done[At(j, i)] = 1;
                    }
                }
                if (Multi()) temp_.SortByUmaban();
                return 0;
            }
            case 2:
                for (int i = 1; i <= n; ++i)
                    for (int j = i + 1; j <= n; ++j) {
                        if (TaishoBa[i][1] != 1 || TaishoBa[j][1] != 1) continue;
                        if (const int32_t rc = CheckKaimeUmatan(U8(i), U8(j)); rc != 0) return rc;
                        if (const int32_t rc = CheckKaimeUmatan(U8(j), U8(i)); rc != 0) return rc;
                    }
                return 0;
            case 3:
                for (int i = 1; i <= n; ++i)
                    for (int j = 1; j <= n; ++j)
                        if (i != j && TaishoBa[i][1] == 1 && TaishoBa[j][2] == 1)
                            if (const int32_t rc = CheckKaimeUmatan(U8(i), U8(j)); rc != 0) return rc;
                return 0;
            default:
                return 0;
        }
    } catch (const std::exception&) {
        return Exception;
    }
}

int32_t TBakenSimulationKaime::MakeKaimeSanrenpuku() {
    const int n = race_.TorokuTosu;
    try {
        switch (joken_.Hoshiki) {
            case 0:
                for (int i = 1; i <= n; ++i)
                    for (int j = i + 1; j <= n; ++j)
                        for (int k = j + 1; k <= n; ++k)
                            if (const int32_t rc = CheckKaimeSanrenpuku(U8(i), U8(j), U8(k)); rc != 0) return rc;
                return 0;
            case 2:
                for (int i = 1; i <= n; ++i)
                    for (int j = i + 1; j <= n; ++j)
                        for (int k = j + 1; k <= n; ++k)
                            if (TaishoBa[i][1] == 1 && TaishoBa[j][1] == 1 && TaishoBa[k][1] == 1)
                                if (const int32_t rc = CheckKaimeSanrenpuku(U8(i), U8(j), U8(k)); rc != 0)
                                    return rc;
                return 0;
            case 3: {
                TDone3 sets{};
                for (int a = 1; a <= n; ++a)
                    for (int b = 1; b <= n; ++b)
                        for (int c = 1; c <= n; ++c) {
                            if (a == b || a == c || b == c) continue;
                            if (TaishoBa[a][1] != 1 || TaishoBa[b][2] != 1 || TaishoBa[c][3] != 1) continue;
                            uint8_t x, y, z;
                            OrderTriple(U8(a), U8(b), U8(c), x, y, z);
                            sets[At(x, y, z)] = 1;
                        }
                for (int i = 1; i <= n; ++i)
                    for (int j = i + 1; j <= n; ++j)
                        for (int k = j + 1; k <= n; ++k)
                            if (sets[At(i, j, k)] == 1)
                                if (const int32_t rc = CheckKaimeSanrenpuku(U8(i), U8(j), U8(k)); rc != 0)
                                    return rc;
                return 0;
            }
            default:
                // 流し is refused before a run starts; nothing is formed.
                return BadKakeshiki;
        }
    } catch (const std::exception&) {
        return Exception;
    }
}

int32_t TBakenSimulationKaime::MakeKaimeSanrentan() {
    const int n = race_.TorokuTosu;
    try {
        switch (joken_.Hoshiki) {
            case 0:
                for (int a = 1; a <= n; ++a)
                    for (int b = 1; b <= n; ++b)
                        for (int c = 1; c <= n; ++c)
                            if (a != b && a != c && b != c)
                                if (const int32_t rc = CheckKaimeSanrentan(U8(a), U8(b), U8(c)); rc != 0) return rc;
                return 0;
            case 1: {
                TDone3 done{};
                auto tryOrder = [&](int x, int y, int z, bool stop) -> int32_t {
                    if (done[At(x, y, z)] != 0) return 0;
                    const int32_t rc = CheckKaimeSanrentan(U8(x), U8(y), U8(z));
                    if (rc == 0) done[At(x, y, z)] = 1;
                    return stop ? rc : 0;
                };
                for (int a = 1; a <= n; ++a) {
                    if (TaishoBa[a][1] != 1) continue;
                    for (int b = 1; b <= n; ++b)
                        for (int c = b + 1; c <= n; ++c) {
                            if (b == a || c == a || TaishoBa[b][2] != 1 || TaishoBa[c][2] != 1) continue;
                            if (const int32_t rc = tryOrder(a, b, c, true); rc != 0) return rc;
                            if (const int32_t rc = tryOrder(a, c, b, true); rc != 0) return rc;
                            if (!Multi()) continue;
                            tryOrder(b, a, c, false);
                            tryOrder(c, a, b, false);
                            tryOrder(b, c, a, false);
                            tryOrder(c, b, a, false);
                        }
                }
                temp_.SortByUmaban();
                return 0;
            }
            case 2:
                for (int i = 1; i <= n; ++i)
                    for (int j = i + 1; j <= n; ++j)
                        for (int k = j + 1; k <= n; ++k) {
                            if (TaishoBa[i][1] != 1 || TaishoBa[j][1] != 1 || TaishoBa[k][1] != 1) continue;
                            const int orders[6][3] = {{i, j, k}, {i, k, j}, {j, i, k}, {j, k, i}, {k, i, j}, {k, j, i}};
                            for (const auto& o : orders)
                                if (const int32_t rc = CheckKaimeSanrentan(U8(o[0]), U8(o[1]), U8(o[2])); rc != 0)
                                    return rc;
                        }
                return 0;
            case 3:
                for (int a = 1; a <= n; ++a)
                    for (int b = 1; b <= n; ++b)
                        for (int c = 1; c <= n; ++c) {
                            if (a == b || a == c || b == c) continue;
                            if (TaishoBa[a][1] != 1 || TaishoBa[b][2] != 1 || TaishoBa[c][3] != 1) continue;
                            if (const int32_t rc = CheckKaimeSanrentan(U8(a), U8(b), U8(c)); rc != 0) return rc;
                        }
                return 0;
            default:
                return 0;
        }
    } catch (const std::exception&) {
        return Exception;
    }
}

// ---- Purchase decision and equal-payout allocation --------------------------

int32_t TBakenSimulationKaime::DecideKonyuKaime(uint8_t kakeshiki) {
    try {
        if (temp_.KaimeCount == 0) return NoKaime;
        if (const int32_t rc = temp_.SelectKaime(0, 0, 0); rc != 0) return rc;
        if (temp_.SelectedCount == 0) return NoKaime;
        const bool daiyoLate = joken_.KingakuHaibun == 2 && joken_.OddsKubun == 0 && joken_.DaiyoEnabled;
        for (int32_t i = 0; i < temp_.KaimeCount; ++i) {
            TTempKaimeEntry& e = temp_.Entries.at(static_cast<size_t>(i));
            if (e.Selected != 1) continue;
            if (daiyoLate) {
                race_.SelectDaiyoBaken(e.Num[2], e.Num[3], e.Num[4], e.Num[5], e.Kingaku, 0);
                if (DaiyoPasses()) {
                    e.Num[1] = 1;
                    e.Num[2] = race_.DaiyoResult[1].Kakeshiki;
                }
            }
            if (e.Num[1] == 1) {
                race_.MakeDaiyoKaime(kakeshiki, e.Num[2], e.Num[3], e.Num[4], e.Num[5]);
                race_.CalcKaimeKitaichi();
                int32_t count = 0;
                int64_t total = 0;
                race_.KaimeKingakuHaibun(2, e.Kingaku, count, total);
                for (int32_t j = 0; j < race_.KaimeCount; ++j) {
                    const TRaceKaimeEntry& r = race_.Kaime[j];
                    if (r.Selected != 1 || r.Kingaku == 0) continue;
                    if (const int32_t rc = tohyo_.Add(r.Kakeshiki, r.Uma[1], r.Uma[2], r.Uma[3], r.Kingaku,
                                                      r.TekichuRitsu);
                        rc != 0)
                        return rc;
                    tohyo_.AddKitaichiSum(r.Kingaku, r.TekichuRitsu, static_cast<double>(r.Odds) / 10);
                }
            } else if (e.Kingaku != 0) {
                if (const int32_t rc = tohyo_.Add(e.Num[2], e.Num[3], e.Num[4], e.Num[5], e.Kingaku, e.Score); rc != 0)
                    return rc;
                tohyo_.AddKitaichiSum(e.Kingaku, e.Score, e.Odds.ToDouble());
            }
        }
        tohyo_.KitaichiSum =
            tohyo_.KingakuSum != 0 ? tohyo_.KitaichiSum / static_cast<double>(tohyo_.KingakuSum) : 0;
        return 0;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(Exception, "馬券シミュレーション - 購入買い目の決定", e.what(), "");
        return Exception;
    }
}

int32_t TBakenSimulationKaime::KingakuHaibunRace(int32_t& count, int64_t& total) {
    try {
        const int32_t n = tohyo_.KaimeCount;
        if (n == 0) return NoKaime;
        race_.ClearKaime(std::min(n, KaimeCapacity - 1));
        for (int32_t i = 0; i < n && race_.KaimeCount < KaimeCapacity; ++i) {
            const TTohyoKaimeItem& t = tohyo_.Kaime.at(static_cast<size_t>(i));
            race_.AddKaime(t.Kakeshiki, t.Umaban1, t.Umaban2, t.Umaban3);
        }
        race_.KaimeKingakuHaibun(2, joken_.HaibunKingaku, count, total);
        tohyo_.Clear();
        // Positions past the race's list were cleared above and add nothing;
        // a ticket list longer than the race's list ends on its last position.
        for (int32_t j = 0; j < n; ++j) {
            const TRaceKaimeEntry& r = race_.Kaime[j];
            if (r.Kingaku <= 0) continue;
            if (const int32_t rc = tohyo_.Add(r.Kakeshiki, r.Uma[1], r.Uma[2], r.Uma[3], r.Kingaku, r.TekichuRitsu);
                rc != 0)
                return rc;
        }
        return 0;
    } catch (const std::exception&) {
        return Exception;
    }
}
