/*
 * Turns one race's hit rates and odds into the tickets the plan would buy. MakeKaime walks the
 * number combinations of a bet type; each goes through Verify, and those that pass become
 * candidates in temp_. DecideKonyuKaime then moves the selected candidates, or the tickets that
 * replace them, into tohyo_. SetJoken and SisuIndex have to be set first, and CalcRitsu,
 * CheckYukoUmaban and SetTaishoBa must run for the race before MakeKaime. KingakuHaibunRace can
 * afterwards share one amount over the finished list.
 */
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
#include "strategy/UnitKaimeWalk.h"

namespace {

uint8_t U8(int v) { return static_cast<uint8_t>(v); }

}  // namespace

// Keeps references and owns none of the three, so they must outlive this object.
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
    // 99 replaces the planned type for a Hoshiki other than 0, for substitutes with OddsKubun 0,
    // and for types 1 and 2; a plain type 4 plan passes 4.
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

// Marks all numbers usable for the tests in Verify and MakeKaimeWakuren; scratched horses are not
// unmarked here.
void TBakenSimulationKaime::CheckYukoUmaban() { YukoUmaban.Fill(1); }

void TBakenSimulationKaime::SetTaishoBa() {
    TaishoBa = ::SetTaishoBa(race_, SisuIndex, joken_.Taisho, joken_.Hoshiki, joken_.Kakeshiki);
}

// ---- Construction ------------------------------------------------------------

int32_t TBakenSimulationKaime::MakeKaime(uint8_t kakeshiki) {
    // temp_ is emptied here but tohyo_ is not, so the caller clears it before each race.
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
    // Equal payout has to weigh the full candidate list, so stakes are shared out after the walk
    // has ended.
    if (joken_.KingakuHaibun == 2) {
        if (const int32_t r = temp_.KingakuHaibun(2, joken_.HaibunKingaku); r != 0) return r;
    }
    return DecideKonyuKaime(kakeshiki);
}

int32_t TBakenSimulationKaime::Stake(double tekichuRitsu) const {
    // Without a configuration the rounding mode is 2.
    const int rounding = gConfig != nullptr ? gConfig->HaibunTekichuRitsuKubun : 2;
    return RoundStake100(joken_.KingakuHaibun, joken_.HaibunKingaku, rounding, tekichuRitsu);
}

bool TBakenSimulationKaime::DaiyoPasses() const {
    // Holds what the latest substitute selection left, so this test has to follow that call
    // directly. The substitute must meet the plan's three ranges with its own values.
    const TDaiyoResult& d = race_.DaiyoResult[1];
    return d.Better == 1 && d.Kakeshiki != 0 && chushutsu_.MatchKitaichi(d.Kitaichi) &&
           chushutsu_.MatchOdds(d.GoseiOdds) && chushutsu_.MatchHyoukachi(d.Hyoukachi);
}

// A rejected combination returns 0, so the walk goes on; a nonzero result is for errors and makes
// the loops here stop.
int32_t TBakenSimulationKaime::Verify(uint8_t k, uint8_t n1, uint8_t n2, uint8_t n3, const TKumibanCell& cell,
                                      bool yuko) {
    // Zero marks a place the bet type does not use. Brackets come with yuko false, since their
    // numbers are not horse numbers.
    if (yuko)
        for (uint8_t n : {n1, n2, n3})
            if (n != 0 && YukoUmaban[n] != 1) return 0;
    if (!race_.IsValidKaime(k, n1, n2, n3)) return 0;
    if (k <= 2 && TaishoBa[n1][1] != 1) return 0;
    const double rate = cell.TekichuRitsu.ToDouble();
    // The rate is held against the type's average in this race or against fixed limits, not both.
    const bool rateOk = joken_.Chushutsu.HeikinTekichuRitsuEnabled
                            ? chushutsu_.MatchHeikinTekichuRitsu(race_.HeikinTekichuRitsu[k], rate)
                            : chushutsu_.MatchTekichuRitsu(rate);
    if (!rateOk) return 0;
    const int32_t stake = Stake(rate);
    // A ticket of no stake buys nothing; equal-payout stakes come later.
    if (stake == 0 && joken_.KingakuHaibun != 2) return 0;
    // Equal payout has no stake yet at this point, so its substitutes are left to
    // DecideKonyuKaime. A substitute that passes is stored with its own type but the original
    // numbers, and the ticket's own expectation, odds and valuation are then not tested; otherwise
    // the ticket falls through to those tests.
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
    // Unordered bets are put in order so that 7-3 and 3-7 reach the same cell and ticket; types 6
    // and 8 keep the order given, which is the finishing order.
    if (k == 4 || k == 5) OrderPair(n1, n2, n1, n2);
    if (k == 7) OrderTriple(n1, n2, n3, n1, n2, n3);
    try {
        return Verify(k, n1, n2, n3, KumibanCellOf(race_.KumibanTable, k, n1, n2, n3), true);
    } catch (const std::exception& e) {
        // The returned code does not tell which combination failed, so the log entry names the
        // race and the numbers.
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
            // Counts the starters of each bracket; slot 0 is unused.
            if (m.ScratchFlag == 0 && YukoUmaban[i] == 1 && m.Wakuban >= 1 && m.Wakuban <= 8) ++count.at(m.Wakuban);
        }
        for (int b1 = 1; b1 <= 8; ++b1)
            for (int b2 = b1; b2 <= 8; ++b2) {
                // Two different brackets need a starter in each, a bracket paired with itself
                // needs two. With one starter in 3 and one in 5, 3-5 is tried and 3-3 is not.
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
        // Values 1 and 3 share one walk. An unknown value forms nothing, and DecideKonyuKaime then
        // answers NoKaime.
        switch (joken_.Hoshiki) {
            case 0: return KaimeWalk::Pairs(n, check);
            case 1:
            case 3: return KaimeWalk::PairsNagashi(n, InLeg(), check);
            case 2: return KaimeWalk::PairsBox(n, InLeg(), check);
            default: return 0;
        }
    } catch (const std::exception&) {
        return Exception;
    }
}

int32_t TBakenSimulationKaime::MakeKaimeUmaren() { return Pairs(4); }
int32_t TBakenSimulationKaime::MakeKaimeWide() { return Pairs(5); }

int32_t TBakenSimulationKaime::MakeKaimeUmatan() {
    const int n = race_.TorokuTosu;
    auto check = [&](int a, int b) { return CheckKaimeUmatan(U8(a), U8(b)); };
    try {
        switch (joken_.Hoshiki) {
            case 0: return KaimeWalk::OrderedPairs(n, check);
            // The callback lets the walk have temp_ sorted without knowing about it.
            case 1: return KaimeWalk::UmatanNagashi(n, InLeg(), Multi(), check, [&] { temp_.SortByUmaban(); });
            case 2: return KaimeWalk::UmatanBox(n, InLeg(), check);
            case 3: return KaimeWalk::UmatanFormation(n, InLeg(), check);
            default: return 0;
        }
    } catch (const std::exception&) {
        return Exception;
    }
}

int32_t TBakenSimulationKaime::MakeKaimeSanrenpuku() {
    const int n = race_.TorokuTosu;
    auto check = [&](int a, int b, int c) { return CheckKaimeSanrenpuku(U8(a), U8(b), U8(c)); };
    try {
        switch (joken_.Hoshiki) {
            case 0: return KaimeWalk::Triples(n, check);
            case 2: return KaimeWalk::SanrenpukuBox(n, InLeg(), check);
            case 3: return KaimeWalk::SanrenpukuFormation(n, InLeg(), check);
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
    // Order counts here, so 1-2-3 and 2-1-3 are separate tickets.
    auto check = [&](int a, int b, int c) { return CheckKaimeSanrentan(U8(a), U8(b), U8(c)); };
    try {
        switch (joken_.Hoshiki) {
            case 0: return KaimeWalk::OrderedTriples(n, check);
            case 1:
                return KaimeWalk::SanrentanNagashi(n, InLeg(), Multi(), KaimeWalk::TMultiOrder::ByAxisPlace, check,
                                                   [&] { temp_.SortByUmaban(); });
            case 2: return KaimeWalk::SanrentanBox(n, InLeg(), check);
            case 3: return KaimeWalk::SanrentanFormation(n, InLeg(), check);
            default: return 0;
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
        // Under equal payout the stakes were set just before this call in MakeKaime, so
        // substitutes are compared here rather than in Verify.
        const bool daiyoLate = joken_.KingakuHaibun == 2 && joken_.OddsKubun == 0 && joken_.DaiyoEnabled;
        for (int32_t i = 0; i < temp_.KaimeCount; ++i) {
            TTempKaimeEntry& e = temp_.Entries.at(static_cast<size_t>(i));
            if (e.Selected != 1) continue;
            if (daiyoLate) {
                // Num[2] is the bet type and Num[3] to Num[5] are the numbers; Num[1] is the
                // substitute mark.
                race_.SelectDaiyoBaken(e.Num[2], e.Num[3], e.Num[4], e.Num[5], e.Kingaku, 0);
                if (DaiyoPasses()) {
                    e.Num[1] = 1;
                    // The planned type is overwritten in the entry but remains in the kakeshiki
                    // argument, which MakeDaiyoKaime takes beside the new type.
                    e.Num[2] = race_.DaiyoResult[1].Kakeshiki;
                }
            }
            if (e.Num[1] == 1) {
                // One substitute may become several tickets: they are formed in the race's own
                // list and the candidate's stake is divided among them. The next substitute uses
                // the same list, so these are copied to tohyo_ at once.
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
        // Up to here KitaichiSum is a total over the stakes; dividing makes it an average, so 360
        // gathered over 400 of stake becomes 0.9. This may be done once per list, after the last
        // ticket. No stake gives 0.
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
        // Kept in a local because tohyo_ is cleared before the second loop, which still needs the
        // old length.
        const int32_t n = tohyo_.KaimeCount;
        if (n == 0) return NoKaime;
        race_.ClearKaime(std::min(n, KaimeCapacity - 1));
        for (int32_t i = 0; i < n && race_.KaimeCount < KaimeCapacity; ++i) {
            const TTohyoKaimeItem& t = tohyo_.Kaime.at(static_cast<size_t>(i));
            // Type and numbers alone are handed over; the stakes are worked out anew from
            // HaibunKingaku, so one amount covers the whole race.
            race_.AddKaime(t.Kakeshiki, t.Umaban1, t.Umaban2, t.Umaban3);
        }
        race_.KaimeKingakuHaibun(2, joken_.HaibunKingaku, count, total);
        // The new tickets are added to the same list, so the old ones have to go first. The
        // expectation is not gathered again, so RunRace has to test it before this call.
        tohyo_.Clear();
        // Positions past the race's list were cleared above and add nothing;
        // a ticket list longer than the race's list ends on its last position.
        for (int32_t j = 0; j < n; ++j) {
            const TRaceKaimeEntry& r = race_.Kaime[j];
            // Tickets left without a stake are dropped, so the list can come back shorter.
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
