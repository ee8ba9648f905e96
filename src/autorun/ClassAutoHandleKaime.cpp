/*
 * Turns one race and one betting condition into tickets: it flags the horses that may be bet on,
 * collects candidate bets, gives them stakes and writes the chosen ones to the ticket list. The
 * flags and target-horse sets must be filled before MakeKaime, which reads them but does not build
 * them. Candidates come from Plain, which tries the combinations itself, or from a walk that hands
 * each combination to Kensho; both end in temp_. DecideTohyoKaime then selects from temp_, expands
 * substitute bets through race_ and fills tohyo_. Methods return 0 to go on, and a nonzero code
 * ends the construction.
 */
#include "autorun/ClassAutoHandleKaime.h"

#include <climits>
#include <cstdio>
#include <exception>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/ClassAutoHandleListing.h"
#include "platform/Exceptions.h"
#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"
#include "race/RaceCellWalk.h"
#include "strategy/ClassTaishoBa.h"
#include "strategy/UnitKaimeWalk.h"
#include "voting/ClassTohyoKaime.h"

namespace {

uint8_t U8(int v) { return static_cast<uint8_t>(v); }

// Without an error log object the message is dropped, so callers report failure through their
// return code as well.
void LogNoDialog(int code, const std::string& operation, const std::string& content) {
    if (gErrorLog) gErrorLog->ErrorNoDialog(code, operation, content, "");
}

// Indexed by the bet type number itself, 1 to 8; entry 0 is a filler that keeps the numbers
// aligned.
const char* const BakenName[] = {"", "単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"};

// An amount of the condition as a whole number: 0 for a text that is no
// number or beyond 32 bits.
int32_t IntOrZero(const std::string& text) {
    // Parsed into 64 bits so that the range can be tested before narrowing: "3000000000" gives 0
    // instead of a wrapped negative amount.
    int64_t v = 0;
    if (!AutoHandleNum::TryInt(text, v) || v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<int32_t>(v);
}

// The plain builders take the unit amount strictly.
int32_t StrictInt(const std::string& text) {
    // Unlike IntOrZero, bad text raises an exception here. Plain catches it, logs it and returns
    // Failed, so an unreadable amount stops the plain construction.
    int64_t v = 0;
    if (!AutoHandleNum::TryInt(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
    if (v < INT32_MIN || v > INT32_MAX) throw ERangeError("'" + text + "' is out of range");
    return static_cast<int32_t>(v);
}

// One line of the candidate table and of the detailed listing.
std::string TableLine(uint8_t kakeshiki, int a, int b, int c, const TKumibanCell& cell) {
    char buf[128];
    // The combination is padded or cut to 8 bytes to keep the columns aligned. Odds are held in
    // tenths, so a stored 125 is printed as 12.5.
    std::snprintf(buf, sizeof buf, "%8.8s  %7.4f  %10.4f  %10.4f %9.1f",
                  FormatKaime(kakeshiki, a, b, c).c_str(), cell.TekichuRitsu.ToDouble(), cell.Kitaichi.ToDouble(),
                  cell.Hyoukachi.ToDouble(), static_cast<double>(cell.Odds) / 10);
    return buf;
}

// Pads to two digits, so 3 becomes "03" and 11 stays "11".
std::string Two(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", v);
    return buf;
}

// Saves the run log once when the construction ends, however it ends: the
// table and the marks are not saved line by line.
class TSaveAtEnd {
public:
    // Keeps a reference only, so the run must outlive the guard. Declare it before the first table
    // line, so that each way out of the scope saves the lines written until then.
    explicit TSaveAtEnd(TAutoHandle& run) : run_(run) {}
    ~TSaveAtEnd() { run_.SaveScreenLog(); }
    TSaveAtEnd(const TSaveAtEnd&) = delete;
    TSaveAtEnd& operator=(const TSaveAtEnd&) = delete;

private:
    TAutoHandle& run_;
};

}  // namespace

// What differs between the plain builders of the bet types.
struct TAutoHandleKaime::TBuild {
    // Bet type number, 1 to 8; it also selects the average hit rate and the substitute setting
    // used for the candidate.
    uint8_t Kakeshiki = 0;
    bool Daiyo = false;       // has a substitute
    bool Gensan = false;      // the subtraction variant with option 1
    bool UmatanOnly = false;  // the 馬単-only option of the substitute
};

TAutoHandleKaime::TAutoHandleKaime(TAutoHandle& run, TAutoHandleJoken& joken, TRace& race, TTempKaime& temp,
                                   TTohyoKaime& tohyo, TAutoHandleListing& listing)
    : run_(run), joken_(joken), race_(race), temp_(temp), tohyo_(tohyo), listing_(listing) {}

uint8_t& TAutoHandleKaime::KaimeMark(int a, int b, int c) {
    // Checked before indexing, because the array itself does not check and a number above 18 would
    // land on another combination's mark.
    if (a < 0 || a > 18 || b < 0 || b > 18 || c < 0 || c > 18) throw ERangeError("馬番が範囲外です");
    // Base-19 index with a as the highest digit: 1-2-3 gives (1 * 19 + 2) * 19 + 3 = 402.
    // Two-horse bets use c = 0, so their marks sit apart from those of three horses.
    return kaimeMark_[static_cast<size_t>((a * 19 + b) * 19 + c)];
}

// ---- Jockey change and target horses -----------------------------------------

bool TAutoHandleKaime::IsSameKishu(int umaban) const {
    // Both checks come before the lookups below, which index the runner and the current race. An
    // empty race list fails the second check too, since position 0 is already past its end.
    if (umaban < 1 || umaban > 18) throw ERangeError("馬番が範囲外です（" + std::to_string(umaban) + "）");
    if (run_.CurrentRace >= run_.RaceList.size()) throw ERangeError("処理中のレースがありません");
    return race_.Members[umaban].KishuCode ==
           run_.RaceList[run_.CurrentRace].KishuCode.at(static_cast<size_t>(umaban));
}

void TAutoHandleKaime::ApplyKishuHenkoJogai() {
    // All flags are set first, so with the setting off every horse stays eligible and nothing is
    // logged.
    BakenTaishoFlag.Fill(1);
    if (!run_.Config().KishuHenkoJogai) return;
    std::string cleared;
    for (int h = 1; h <= race_.TorokuTosu; ++h) {
        if (IsSameKishu(h)) continue;
        BakenTaishoFlag[h] = 0;
        // The comma goes in front of each number but the first: horses 3 and 11 give "03,11".
        cleared += (cleared.empty() ? "" : ",") + Two(h);
    }
    // Written even when no jockey changed, with なし in place of the numbers, so the log shows that
    // the comparison was made.
    run_.AddScreenLog("騎手変更により馬券対象外となる馬番 = " + (cleared.empty() ? std::string("なし") : cleared), 0,
                      true, false);
    run_.SaveScreenLog();
}

void TAutoHandleKaime::SelectTaishoBa() {
    // Cleared before the method is looked at, so an unknown method leaves three empty sets rather
    // than those of the previous condition.
    TaishoBa1.Fill(0);
    TaishoBa2.Fill(0);
    TaishoBa3.Fill(0);
    const _AutoHandleJokenRec& r = joken_.Rec;
    // Gathers the texts of one rule group. The two 単勝 expectation bounds are passed as pointers
    // into the condition record, and as null for method 0, which is marked without them.
    const auto group = [](const TTaishoBaRule& g, bool kitaichi) {
        return TTaishoBaRuleTexts{g.RuleNumOrder1,
                              g.RuleNumOrder2,
                              g.RitsuKubun,
                              g.Ritsu1,
                              g.Ritsu2,
                              g.HeikinTekichuRitsu,
                              g.HeikinTekichuRitsuKeisu1,
                              g.HeikinTekichuRitsuKeisu2,
                              kitaichi ? &g.TanshoKitaichi1 : nullptr,
                              kitaichi ? &g.TanshoKitaichi2 : nullptr};
    };
    // Leaves only method 3 for the default branch below.
    if (r.Hoshiki > 3) return;
    const TTaishoBaRace runners = TaishoBaRaceOf(race_, run_.SisuPos);
    TTaishoBaMarks marks{};
    switch (r.Hoshiki) {
        case 0:
            MarkTaishoBa(runners, group(r.TsuJo, false), 1, marks);
            break;
        // Method 1 puts the axis horses into set 1 and their partners into set 2; set 3 stays
        // empty.
        case 1:
            MarkTaishoBa(runners, group(r.NagashiJiku, true), 1, marks);
            MarkTaishoBa(runners, group(r.NagashiAite, true), 2, marks);
            break;
        case 2:
            MarkTaishoBa(runners, group(r.Box, true), 1, marks);
            break;
        default:
            MarkTaishoBa(runners, group(r.Frm1, true), 1, marks);
            MarkTaishoBa(runners, group(r.Frm2, true), 2, marks);
            // Only ３連複 and ３連単 have a third horse, so the third formation group is read for these
            // two alone.
            if (r.Kakeshiki == 7 || r.Kakeshiki == 8) MarkTaishoBa(runners, group(r.Frm3, true), 3, marks);
            break;
    }
    // The marks are indexed by horse first and set second. The sets hold 24 numbers although the
    // betting flags end at 18.
    for (int h = 1; h <= 24; ++h) {
        TaishoBa1[h] = marks[h][1];
        TaishoBa2[h] = marks[h][2];
        TaishoBa3[h] = marks[h][3];
    }
}

// ---- Construction --------------------------------------------------------------

void TAutoHandleKaime::Table(const std::string& line) { run_.ScreenLog.AddScreenLog(line, 0, false, true); }
// Appends to the last log line, so it must follow the Table call of the same combination with no
// other log output in between.
void TAutoHandleKaime::Mark() { run_.ScreenLog.AppendLast("○"); }

int32_t TAutoHandleKaime::MakeKaime(uint8_t kakeshiki) {
    // Candidates of an earlier condition must not reach the decision below. The ticket list is not
    // cleared here.
    temp_.Clear();
    const bool detail = run_.Config().LogDetailOutput;
    // Covers every return below, including the one for an invalid bet type.
    TSaveAtEnd save(run_);
    if (detail) {
        Table("  買い目   的中率      期待値      評価値    オッズ");
        Table(std::string(54, '-'));
    }
    int32_t rc;
    switch (kakeshiki) {
        // Types 1 to 3 have no method choice and go straight to the plain builder; types 4 to 8
        // first look at the condition's method.
        case 1: rc = MakeKaimeTansho(); break;
        case 2: rc = MakeKaimeFukusho(); break;
        case 3: rc = MakeKaimeWakuren(); break;
        case 4: rc = MakeKaimeHoshikiUmaren(); break;
        case 5: rc = MakeKaimeHoshikiWide(); break;
        case 6: rc = MakeKaimeHoshikiUmatan(); break;
        case 7: rc = MakeKaimeHoshikiSanrenpuku(); break;
        case 8: rc = MakeKaimeHoshikiSanrentan(); break;
        default: return Invalid;
    }
    // A failed build stops here, so a partly filled candidate list is neither given stakes nor
    // turned into tickets.
    if (rc != 0) return rc;
    if (detail) Table(std::string(42, '-'));
    // HaibunKubun 2 shares one amount among the candidates, which is possible only once all of
    // them are known. It must come before the decision, which reads the stake of each entry.
    if (joken_.Rec.HaibunKubun == 2) {
        if (const int32_t r = temp_.KingakuHaibun(2, IntOrZero(joken_.Rec.HaibunKingaku)); r != 0) return r;
    }
    return DecideTohyoKaime(kakeshiki);
}

bool TAutoHandleKaime::DaiyoEnabled(uint8_t kakeshiki) const {
    const TAutoHandleConfig& c = run_.Config();
    switch (kakeshiki) {
        case 1: return c.DaiyoEnabled1;
        case 2: return c.DaiyoEnabled2;
        case 3: return c.DaiyoEnabled3;
        case 4: return c.DaiyoEnabled4;
        case 5: return c.DaiyoEnabled5;
        case 6: return c.DaiyoEnabled6;
        case 7: return c.DaiyoEnabled7;
        case 8: return c.DaiyoEnabled8;
        default: return false;
    }
}

bool TAutoHandleKaime::DaiyoPasses() const {
    // Reads the result left by the latest SelectDaiyoBaken or SelectDaiyoBakenGensan call, so it
    // has to be called directly after one. The substitute must pass the condition's own limits for
    // expectation, odds and valuation, with its combined odds taken as they are.
    const TDaiyoResult& d = race_.DaiyoResult[1];
    return d.Better == 1 && d.Kakeshiki != 0 && joken_.MatchKitaichi(d.Kitaichi) && joken_.MatchOdds(d.GoseiOdds) &&
           joken_.MatchHyoukachi(d.Hyoukachi);
}

// The candidate test of the plain builders.
int32_t TAutoHandleKaime::Candidate(const TBuild& b, uint8_t h1, uint8_t h2, uint8_t h3, const TKumibanCell& cell) {
    // Tests run in a fixed order: hit rate first, then the substitute, then the candidate's own
    // expectation, odds and valuation. A return of 0 means "go on" and does not tell whether the
    // candidate was added.
    const _AutoHandleJokenRec& r = joken_.Rec;
    const TAutoHandleConfig& cfg = run_.Config();
    const uint8_t k = b.Kakeshiki;
    const bool detail = cfg.LogDetailOutput;
    // Written before any test, so the table also shows rejected candidates; the mark added later
    // tells them apart.
    if (detail) Table(TableLine(k, h1, h2, h3, cell));
    const double rate = cell.TekichuRitsu.ToDouble();
    // The hit rate is judged either against the race's average for this bet type or against the
    // condition's fixed limits, never both.
    const bool rateOk = r.HeikinTekichuRitsuEnabled ? joken_.MatchHeikinTekichuRitsu(rate, race_.HeikinTekichuRitsu[k])
                                                    : joken_.MatchTekichuRitsu(rate);
    if (!rateOk) return 0;
    int32_t stake = 0;
    // Other values leave the stake at 0: it is allocated later in MakeKaime, and the substitute
    // question waits for DecideTohyoKaime, because choosing a substitute needs the stake.
    if (r.HaibunKubun == 0 || r.HaibunKubun == 1) {
        stake = RoundStake100(r.HaibunKubun, StrictInt(r.HaibunKingaku), cfg.HaibunTekichuRitsuKubun, rate);
        if (b.Daiyo && DaiyoEnabled(k) && r.OddsKubun == 0) {
            const uint8_t umatanOnly = b.UmatanOnly ? 1 : 0;
            if (b.Gensan && r.TekichuRitsuChoseiOption == 1)
                race_.SelectDaiyoBakenGensan(k, h1, h2, h3, stake, umatanOnly);
            else
                race_.SelectDaiyoBaken(k, h1, h2, h3, stake, umatanOnly);
            if (DaiyoPasses()) {
                const TDaiyoResult& d = race_.DaiyoResult[1];
                // The leading 1 marks a substitute. The entry keeps the original horse numbers but
                // carries the substitute's bet type and hit rate, with odds 0; the real tickets
                // are worked out in DecideTohyoKaime.
                const int32_t rc = temp_.AddKaime(1, d.Kakeshiki, h1, h2, h3, d.TekichuRitsu, 0, stake);
                // Only the 単勝 table marks an adopted substitute.
                if (rc == 0 && detail && k == 1) Mark();
                return rc;
            }
        }
    }
    // Also reached when a substitute was tried and did not pass, so the original bet still gets
    // its chance on its own values.
    if (!joken_.MatchKitaichi(cell.Kitaichi.ToDouble()) || !joken_.MatchOdds(static_cast<double>(cell.Odds) / 10) ||
        !joken_.MatchHyoukachi(cell.Hyoukachi.ToDouble()))
        return 0;
    const int32_t rc = temp_.AddKaime(0, k, h1, h2, h3, rate, cell.Odds, stake);
    if (rc == 0 && detail) Mark();
    return rc;
}

int32_t TAutoHandleKaime::Plain(uint8_t k) {
    const TAutoHandleConfig& cfg = run_.Config();
    TBuild b;
    b.Kakeshiki = k;
    // ３連単 has no substitute, the subtraction variant exists for 単勝 and 複勝 only, and the 馬単-only
    // option is read for 単勝 and 馬連 only.
    b.Daiyo = k != 8;
    b.Gensan = k <= 2;
    b.UmatanOnly = (k == 1 && cfg.Daiyo1_UmaTanOnly) || (k == 4 && cfg.Daiyo4_UmaTanOnly);
    const int n = race_.TorokuTosu;
    TKumibanSet& cells = race_.KumibanTable;
    // Covers the whole enumeration, so an exception at any combination ends it. Candidates added
    // before that remain in temp_, but the Failed code keeps MakeKaime from using them.
    try {
        switch (k) {
            case 1:
            case 2:
                for (int h = 1; h <= n; ++h) {
                    // Target set 1 is consulted only for these one-horse bets; the plain pairs,
                    // triples and brackets below depend on the betting flags alone.
                    if (!Flagged(h) || !race_.IsValidKaime(k, U8(h), 0, 0) || TaishoBa1[h] != 1) continue;
                    if (const int32_t rc = Candidate(b, U8(h), 0, 0, KumibanCellOf(cells, k, h, 0, 0)); rc != 0)
                        return rc;
                }
                return 0;
            case 3: {
                // Starting, flagged runners per bracket.
                TRangeArray<int, 1, 8> count{};
                // Scratched or excluded horses do not count, so a bracket left without eligible
                // runners drops out of every pair.
                for (int h = 1; h <= n; ++h) {
                    const TMemberInfo& m = race_.Members[h];
                    if (m.ScratchFlag == 0 && Flagged(h)) ++count[m.Wakuban];
                }
                for (int p = 1; p <= 8; ++p)
                    for (int q = p; q <= 8; ++q) {
                        // A pair within one bracket needs two runners: with a single runner in
                        // bracket 3, 3-3 is skipped while 3-5 remains possible if bracket 5 has
                        // one.
                        if (p == q ? count[p] < 2 : (count[p] < 1 || count[q] < 1)) continue;
                        if (!race_.IsValidKaime(3, U8(p), U8(q), 0)) continue;
                        // For this bet type the numbers passed on are brackets, not horses.
                        if (const int32_t rc = Candidate(b, U8(p), U8(q), 0, cells.Wakuren[p][q]); rc != 0) return rc;
                    }
                return 0;
            }
            case 4:
            case 5:
            case 6: {
                // A combination that is not eligible returns 0, the same as one that was tested
                // without failure, so only real errors give a nonzero code.
                const auto pair = [&](int i, int j) -> int32_t {
                    if (!Flagged(i) || !Flagged(j) || !race_.IsValidKaime(k, U8(i), U8(j), 0)) return 0;
                    return Candidate(b, U8(i), U8(j), 0, KumibanCellOf(cells, k, i, j, 0));
                };
                // 馬単 depends on the finishing order, so 3-5 and 5-3 are separate candidates; the
                // other two types take each pair once.
                return k == 6 ? KaimeWalk::OrderedPairs(n, pair) : KaimeWalk::Pairs(n, pair);
            }
            default: {
                const auto triple = [&](int i, int j, int l) -> int32_t {
                    if (!Flagged(i) || !Flagged(j) || !Flagged(l) || !race_.IsValidKaime(k, U8(i), U8(j), U8(l)))
                        return 0;
                    return Candidate(b, U8(i), U8(j), U8(l), KumibanCellOf(cells, k, i, j, l));
                };
                return k == 8 ? KaimeWalk::OrderedTriples(n, triple) : KaimeWalk::Triples(n, triple);
            }
        }
    } catch (const std::exception& e) {
        LogNoDialog(Failed, std::string("自動運転 - 買い目構成（") + BakenName[k] + "）", e.what());
        return Failed;
    }
}

int32_t TAutoHandleKaime::MakeKaimeTansho() { return Plain(1); }
int32_t TAutoHandleKaime::MakeKaimeFukusho() { return Plain(2); }
int32_t TAutoHandleKaime::MakeKaimeWakuren() { return Plain(3); }
// From here on the builders ignore the condition's method. MakeKaime reaches them through Hoshiki,
// which uses Plain only for method 0.
int32_t TAutoHandleKaime::MakeKaimeUmaren() { return Plain(4); }
int32_t TAutoHandleKaime::MakeKaimeWide() { return Plain(5); }
int32_t TAutoHandleKaime::MakeKaimeUmatan() { return Plain(6); }
int32_t TAutoHandleKaime::MakeKaimeSanrenpuku() { return Plain(7); }
int32_t TAutoHandleKaime::MakeKaimeSanrentan() { return Plain(8); }

// ---- Methods ---------------------------------------------------------------------

int32_t TAutoHandleKaime::Hoshiki(uint8_t k) {
    const uint8_t hoshiki = joken_.Rec.Hoshiki;
    // Plain writes its own table lines while testing, so the listing further down is needed only
    // for the walks.
    if (hoshiki == 0) return Plain(k);
    const bool detail = run_.Config().LogDetailOutput;
    // The marks live in a member and would otherwise carry over from the previous walk into this
    // listing.
    if (detail) ClearKaimeMark();
    // Without this test Walk would treat ３連複 with method 1 as a formation, and unknown methods
    // likewise as one of the known walks.
    if (hoshiki > 3 || (k == 7 && hoshiki == 1)) return Invalid;
    // The listing is written even when the walk failed, and then shows what had been added up to
    // that point.
    const int32_t rc = Walk(k, hoshiki);
    if (!detail) return rc;
    try {
        WriteListing(k);
    } catch (const std::exception&) {
        // Numbers beyond the mark table; the walk has reported its own failure.
        return rc != 0 ? rc : Failed;
    }
    return rc;
}

int32_t TAutoHandleKaime::Walk(uint8_t k, uint8_t hoshiki) {
    switch (k) {
        // For 馬連 and ワイド a formation takes the same path as a wheel: SelectTaishoBa fills sets 1
        // and 2 for both methods, from the two formation groups or from axis and partners.
        case 4: return hoshiki == 2 ? MakeUmarenBox() : MakeUmarenNagashi();
        case 5: return hoshiki == 2 ? MakeWideBox() : MakeWideNagashi();
        case 6: return hoshiki == 1 ? MakeUmatanNagashi() : hoshiki == 2 ? MakeUmatanBox() : MakeUmatanFormation();
        case 7: return hoshiki == 2 ? MakeSanrenpukuBox() : MakeSanrenpukuFormation();
        default:
            return hoshiki == 1   ? MakeSanrentanNagashi()
                   : hoshiki == 2 ? MakeSanrentanBox()
                                  : MakeSanrentanFormation();
    }
}

int32_t TAutoHandleKaime::MakeKaimeHoshikiUmaren() { return Hoshiki(4); }
int32_t TAutoHandleKaime::MakeKaimeHoshikiWide() { return Hoshiki(5); }
int32_t TAutoHandleKaime::MakeKaimeHoshikiUmatan() { return Hoshiki(6); }
int32_t TAutoHandleKaime::MakeKaimeHoshikiSanrenpuku() { return Hoshiki(7); }
int32_t TAutoHandleKaime::MakeKaimeHoshikiSanrentan() { return Hoshiki(8); }

void TAutoHandleKaime::WriteListing(uint8_t k) {
    const int n = race_.TorokuTosu;
    TKumibanSet& cells = race_.KumibanTable;
    // Lists each combination the enumeration yields, whether the walk visited it or not, and marks
    // those that Kensho recorded. The constant 0 keeps the enumeration going.
    const auto line = [&](int a, int b, int c) -> int32_t {
        Table(TableLine(k, a, b, c, KumibanCellOf(cells, k, a, b, c)));
        if (KaimeMark(a, b, c) == 1) Mark();
        return 0;
    };
    // The third number is 0, matching the way Kensho records the marks of two-horse bets.
    const auto pair = [&](int a, int b) { return line(a, b, 0); };
    switch (k) {
        case 4:
        case 5: KaimeWalk::Pairs(n, pair); break;
        case 6: KaimeWalk::OrderedPairs(n, pair); break;
        case 7: KaimeWalk::Triples(n, line); break;
        default: KaimeWalk::OrderedTriples(n, line); break;
    }
}

// ---- Walks -------------------------------------------------------------------------

namespace {

// A walk over the window's sets; an exception outside a check gives -999 unlogged.
template <typename F>
int32_t Walked(F&& walk) {
    // Errors inside a combination check are already logged and turned into a code by Kensho; this
    // catches what the walk itself raises.
    try {
        return walk();
    } catch (const std::exception&) {
        return TAutoHandleKaime::Failed;
    }
}

}  // namespace

int32_t TAutoHandleKaime::MakeUmarenBox() {
    // The walks share this pattern: In() answers whether a horse belongs to a target set, and
    // Check(k) runs Kensho for each combination found. The walk knows neither the race nor the
    // candidate list.
    return Walked([&] { return KaimeWalk::PairsBox(race_.TorokuTosu, In(), Check(4)); });
}
int32_t TAutoHandleKaime::MakeUmarenNagashi() {
    return Walked([&] { return KaimeWalk::PairsNagashi(race_.TorokuTosu, In(), Check(4)); });
}
int32_t TAutoHandleKaime::MakeWideBox() {
    return Walked([&] { return KaimeWalk::PairsBox(race_.TorokuTosu, In(), Check(5)); });
}
int32_t TAutoHandleKaime::MakeWideNagashi() {
    return Walked([&] { return KaimeWalk::PairsNagashi(race_.TorokuTosu, In(), Check(5)); });
}
int32_t TAutoHandleKaime::MakeUmatanNagashi() {
    return Walked([&] {
        // The walk receives the sort as a callback because it has no other access to the candidate
        // list.
        return KaimeWalk::UmatanNagashi(race_.TorokuTosu, In(), joken_.Rec.NagashiMulti, Check(6),
                                        [&] { temp_.SortByUmaban(); });
    });
}
int32_t TAutoHandleKaime::MakeUmatanBox() {
    return Walked([&] { return KaimeWalk::UmatanBox(race_.TorokuTosu, In(), Check(6)); });
}
int32_t TAutoHandleKaime::MakeUmatanFormation() {
    return Walked([&] { return KaimeWalk::UmatanFormation(race_.TorokuTosu, In(), Check(6)); });
}
int32_t TAutoHandleKaime::MakeSanrenpukuBox() {
    return Walked([&] { return KaimeWalk::SanrenpukuBox(race_.TorokuTosu, In(), Check(7)); });
}
int32_t TAutoHandleKaime::MakeSanrenpukuFormation() {
    return Walked([&] { return KaimeWalk::SanrenpukuFormation(race_.TorokuTosu, In(), Check(7)); });
}
int32_t TAutoHandleKaime::MakeSanrentanNagashi() {
    return Walked([&] {
        return KaimeWalk::SanrentanNagashi(race_.TorokuTosu, In(), joken_.Rec.NagashiMulti,
                                           KaimeWalk::TMultiOrder::ByFirst, Check(8), [&] { temp_.SortByUmaban(); });
    });
}
int32_t TAutoHandleKaime::MakeSanrentanBox() {
    return Walked([&] { return KaimeWalk::SanrentanBox(race_.TorokuTosu, In(), Check(8)); });
}
int32_t TAutoHandleKaime::MakeSanrentanFormation() {
    return Walked([&] { return KaimeWalk::SanrentanFormation(race_.TorokuTosu, In(), Check(8)); });
}

// ---- Combination checks ----------------------------------------------------------

int32_t TAutoHandleKaime::KaimeKenshoUmaren(uint8_t h1, uint8_t h2) { return Kensho(4, h1, h2, 0); }
int32_t TAutoHandleKaime::KaimeKenshoWide(uint8_t h1, uint8_t h2) { return Kensho(5, h1, h2, 0); }
int32_t TAutoHandleKaime::KaimeKenshoUmatan(uint8_t h1, uint8_t h2) { return Kensho(6, h1, h2, 0); }
int32_t TAutoHandleKaime::KaimeKenshoSanrenpuku(uint8_t h1, uint8_t h2, uint8_t h3) { return Kensho(7, h1, h2, h3); }
int32_t TAutoHandleKaime::KaimeKenshoSanrentan(uint8_t h1, uint8_t h2, uint8_t h3) { return Kensho(8, h1, h2, h3); }

int32_t TAutoHandleKaime::Kensho(uint8_t k, uint8_t h1, uint8_t h2, uint8_t h3) {
    // Order has no meaning for 馬連, ワイド and ３連複, so the numbers are put in order first; 3-7 and 7-3
    // then share one table cell and one mark. 馬単 and ３連単 must keep the order they were given.
    if (k == 4 || k == 5) OrderPair(h1, h2, h1, h2);
    if (k == 7) OrderTriple(h1, h2, h3, h1, h2, h3);
    // Turns any exception into Failed after logging the race and the horses, so the walk sees only
    // a return code.
    try {
        return KenshoBody(k, h1, h2, h3);
    } catch (const std::exception& e) {
        std::string numbers = std::to_string(h1) + "-" + std::to_string(h2);
        if (k >= 7) numbers += "-" + std::to_string(h3);
        LogNoDialog(Failed,
                    std::string("自動運転 - ") + BakenName[k] + "買い目検証\r\n" +
                        FormatDateTime("yy/mm/dd", race_.KaisaiDate) + "\r\n" + KeibajoName(race_.KeibajoCode) +
                        "\r\n" + std::to_string(race_.RaceNo) + "R\r\n" + numbers,
                    e.what());
        return Failed;
    }
}

int32_t TAutoHandleKaime::KenshoBody(uint8_t k, uint8_t h1, uint8_t h2, uint8_t h3) {
    const _AutoHandleJokenRec& r = joken_.Rec;
    const TAutoHandleConfig& cfg = run_.Config();
    const bool three = k >= 7;
    // Must precede the flag lookup, whose table covers 1 to 18. Zero passes this test because
    // two-horse bets arrive with h3 = 0.
    for (const uint8_t h : {h1, h2, h3})
        if (h > 18) throw ERangeError("馬番が範囲外です（" + std::to_string(h) + "）");
    // The third horse is looked at only for three-horse bets; for pairs it is 0 and has no flag.
    if (!Flagged(h1) || !Flagged(h2) || (three && !Flagged(h3))) return 0;
    if (!race_.IsValidKaime(k, h1, h2, h3)) return 0;
    const TKumibanCell& cell = KumibanCellOf(race_.KumibanTable, k, h1, h2, h3);
    const double rate = cell.TekichuRitsu.ToDouble();
    const bool rateOk = r.HeikinTekichuRitsuEnabled ? joken_.MatchHeikinTekichuRitsu(rate, race_.HeikinTekichuRitsu[k])
                                                    : joken_.MatchTekichuRitsu(rate);
    if (!rateOk) return 0;
    // Unreadable text counts as amount 0 here instead of raising an exception as in Candidate.
    const int32_t stake =
        RoundStake100(r.HaibunKubun, IntOrZero(r.HaibunKingaku), cfg.HaibunTekichuRitsuKubun, rate);
    // ３連単 has no substitute sets.
    if (k != 8 && DaiyoEnabled(k) && r.HaibunKubun != 2 && r.OddsKubun == 0) {
        // Skipped for HaibunKubun 2, where the final stake is not known until MakeKaime has
        // allocated the amounts. The 馬単-only option can matter only for 馬連 here, since 単勝 does not
        // come through the walks.
        race_.SelectDaiyoBaken(k, h1, h2, h3, stake, k == 4 && cfg.Daiyo4_UmaTanOnly ? 1 : 0);
        if (DaiyoPasses()) {
            const TDaiyoResult& d = race_.DaiyoResult[1];
            // Returns before the mark is set, so the detailed listing leaves a combination
            // replaced by a substitute unmarked.
            return temp_.AddKaime(1, d.Kakeshiki, h1, h2, h3, d.TekichuRitsu, 0, stake);
        }
    }
    // The condition's limits are in plain odds, so the stored tenths are divided first: 125 is
    // compared as 12.5.
    if (!joken_.MatchKitaichi(cell.Kitaichi.ToDouble()) || !joken_.MatchOdds(static_cast<double>(cell.Odds) / 10) ||
        !joken_.MatchHyoukachi(cell.Hyoukachi.ToDouble()))
        return 0;
    if (const int32_t rc = temp_.AddKaime(0, k, h1, h2, h3, rate, cell.Odds, stake); rc != 0) return rc;
    // Set only after the list accepted the entry, so a failed addition is not shown as a bet.
    if (cfg.LogDetailOutput) KaimeMark(h1, h2, h3) = 1;
    return 0;
}

// ---- Decision ---------------------------------------------------------------------

int32_t TAutoHandleKaime::DecideTohyoKaime(uint8_t kakeshiki) {
    const _AutoHandleJokenRec& r = joken_.Rec;
    const TAutoHandleConfig& cfg = run_.Config();
    try {
        if (temp_.KaimeCount == 0) return NoKaime;
        // A limit below 100, or text that is no number, selects mode 0 instead of 1: 99 gives 0,
        // 100 gives 1.
        const int32_t limit = IntOrZero(r.JogenKingaku);
        if (const int32_t rc = temp_.SelectKaime(limit >= 100 ? 1 : 0, r.JogenKingakuKubun, limit); rc != 0)
            return rc;
        if (temp_.SelectedCount == 0) return NoKaime;
        // Selected entries lead the list after the selection.
        for (int32_t i = 0; i < temp_.SelectedCount; ++i) {
            TTempKaimeEntry& e = temp_.Entries.at(static_cast<size_t>(i));
            if (e.Selected != 1) continue;
            // Num holds the substitute flag at 1, the bet type at 2 and the horse or bracket
            // numbers from 3 to 5. For an entry already marked as a substitute, k is therefore the
            // substitute's type.
            const uint8_t k = e.Num[2];
            // The builders put off this choice for HaibunKubun 2, because the stake did not exist
            // yet. Now e.Kingaku is known and the comparison can be made.
            if (r.HaibunKubun == 2 && k != 8 && DaiyoEnabled(k) && r.OddsKubun == 0) {
                const bool umatanOnly = (k == 1 && cfg.Daiyo1_UmaTanOnly) || (k == 4 && cfg.Daiyo4_UmaTanOnly);
                race_.SelectDaiyoBaken(k, e.Num[3], e.Num[4], e.Num[5], e.Kingaku, umatanOnly ? 1 : 0);
                if (DaiyoPasses()) {
                    // Makes the entry look like one adopted during the build, so the branch below
                    // expands both kinds the same way.
                    e.Num[1] = 1;
                    e.Num[2] = race_.DaiyoResult[1].Kakeshiki;
                }
            }
            if (e.Num[1] == 1) {
                if (cfg.NagashiMatome) listing_.AddDaiyo(kakeshiki, e.Num[2]);
                // Needs the original bet type from the parameter, because Num[2] now holds the
                // substitute's. The order matters: the tickets are created, then their
                // expectations calculated, then the entry's stake is shared among them.
                race_.MakeDaiyoKaime(kakeshiki, e.Num[2], e.Num[3], e.Num[4], e.Num[5]);
                race_.CalcKaimeKitaichi();
                int32_t count = 0;
                int64_t total = 0;
                race_.KaimeKingakuHaibun(2, e.Kingaku, count, total);
                for (int32_t j = 0; j < race_.KaimeCount; ++j) {
                    const TRaceKaimeEntry& t = race_.Kaime[j];
                    // The stake may not reach every ticket of the substitute; those without a
                    // share are left out.
                    if (t.Selected != 1 || t.Kingaku == 0) continue;
                    // A failing code ends the decision at once. Tickets added so far stay in the
                    // list, and KitaichiSum is then still an undivided sum.
                    if (const int32_t rc =
                            tohyo_.Add(t.Kakeshiki, t.Uma[1], t.Uma[2], t.Uma[3], t.Kingaku, t.TekichuRitsu);
                        rc != 0)
                        return rc;
                    tohyo_.AddKitaichiSum(t.Kingaku, t.TekichuRitsu, static_cast<double>(t.Odds) / 10);
                }
            } else if (e.Kingaku != 0) {
                // A ticket of no stake buys nothing.
                if (const int32_t rc = tohyo_.Add(k, e.Num[3], e.Num[4], e.Num[5], e.Kingaku, e.Score); rc != 0)
                    return rc;
                tohyo_.AddKitaichiSum(e.Kingaku, e.Score, e.Odds.ToDouble());
            }
        }
        // Turns the running sum into an average weighted by stake: 200 at 90 and 100 at 120 sum to
        // 30000, and divided by 300 give 100. The test avoids dividing by zero when no stake was
        // placed. KitaichiSum is not reset at the start of this method, so a repeated call on the
        // same list would add to the average.
        tohyo_.KitaichiSum =
            tohyo_.KingakuSum != 0 ? tohyo_.KitaichiSum / static_cast<double>(tohyo_.KingakuSum) : 0;
        return 0;
    } catch (const std::exception& e) {
        LogNoDialog(Failed, "自動運転 - 投票買い目の決定", e.what());
        return Failed;
    }
}
