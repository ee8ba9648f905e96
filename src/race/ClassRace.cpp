/*
 * Holds the state of one race in arrays sized once at construction and emptied when another race
 * is set. SetRace can first write changed Hosei values to file, then clears the state and stores
 * the new key; the table cursors open on first use. Popularity, brackets and average hit rates are
 * computed from what has been loaded, so TorokuTosu, the scratch flags, the sale flags and, for
 * popularity, the Tansho odds must be in place beforehand. CalcWakuAndHeikinTekichuRitsu must run
 * before IsOverHeikinTekichuRitsu, which compares against its averages.
 */
#include "race/ClassRace.h"

#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/jString.h"
#include "index/ClassSisu.h"
#include "platform/DatabaseTable.h"
#include "platform/UiServices.h"

namespace {

constexpr int BachuLineWidth = 212;
// Structures beside the runner arrays (popularity, past-performance lines)
// hold this many runners.
constexpr int MaxPopularityRunners = 18;

}  // namespace

TRace::TRace(uint8_t simMode) {
    // Floating point: x86-64 masks every exception by default, so a division
    // by zero or an overflow in the race mathematics gives an infinity or a
    // NaN; nothing needs setting.
    SetSeisekiCellCount();
    SimulationMode = simMode;

    const int32_t k = gSisu != nullptr ? gSisu->Count : 0;
    // Checked before any array is sized. The count is fixed from here on, so later changes to
    // gSisu do not resize this object.
    if (k < 0 || k > MaxSisuKinds) ThrowIndexError(k, 0, MaxSisuKinds);
    kindCount_ = k;
    SisuLoaded.Resize(k);
    SisuBorder.Resize(k);
    SisuLineKubun.Resize(k);
    HoseiModified.Resize(k);
    HoseiLoaded.Resize(k);
    for (TMemberInfo& m : Members) {
        m.SisuValue.Resize(k);
        m.GassanSisu.Resize(k);
        m.SisuRank.Resize(k);
        m.HoseiValue.Resize(k);
        m.TanshoRitsu.Resize(k);
        m.RawTanshoRitsu.Resize(k);
        m.SortTanshoRitsu.Resize(k);
        for (TDynArray<Currency>& h : m.HensokuTanshoRitsu) h.Resize(k);
    }
    for (std::string& line : BachuLines) line.assign(BachuLineWidth, ' ');
    // Comes after the sizing because Fill only reaches elements that already exist.
    Clear();
}

// The cursors close with their objects; the data module's shared components
// stay open for the other windows.
TRace::~TRace() = default;

void TRace::Clear() {
    // -1 marks the number of paid places as not yet determined.
    FukushoPlaces = -1;
    SisuLoaded.Fill(false);
    SisuBorder.Fill(Currency::FromInt(99999));
    SisuLineKubun.Fill(0);
    HoseiModified.Fill(false);
    HoseiLoaded.Fill(false);
    WakuCheck.Fill(0);
    WakuInfo.Fill(TWakuInfo{});
    for (TMemberInfo& m : Members) {
        // Assigning through the base part resets the plain fields without touching the arrays
        // sized in the constructor; those are refilled below at their existing length.
        static_cast<TMemberData&>(m) = TMemberData{};
        m.SisuValue.Fill(0);
        m.GassanSisu.Fill(0);
        m.SisuRank.Fill(0);
        m.HoseiValue.Fill(0);
        m.TanshoRitsu.Fill(Currency{});
        m.RawTanshoRitsu.Fill(Currency{});
        m.SortTanshoRitsu.Fill(Currency{});
        for (TDynArray<Currency>& h : m.HensokuTanshoRitsu) h.Fill(Currency{});
    }
    OddsKubun.clear();
    OddsJikoku.clear();

    // The cells are reset field by field: Odds everywhere, Ninki only for Umatan. Anything else a
    // cell holds survives the change of race.
    TKumibanSet& t = KumibanTable;
    for (TKumibanCell& c : t.Tansho) c.Odds = 0;
    for (TKumibanCell& c : t.Fukusho) c.Odds = 0;
    for (auto& row : t.Wakuren)
        for (TKumibanCell& c : row) c.Odds = 0;
    for (auto& row : t.Umaren)
        for (TKumibanCell& c : row) c.Odds = 0;
    for (auto& row : t.Wide)
        for (TKumibanCell& c : row) c.Odds = 0;
    for (auto& row : t.Umatan)
        for (TKumibanCell& c : row) {
            c.Odds = 0;
            c.Ninki = 0;
        }
    for (auto& plane : t.Sanrenpuku)
        for (auto& row : plane)
            for (TKumibanCell& c : row) c.Odds = 0;
    for (auto& plane : t.Sanrentan)
        for (auto& row : plane)
            for (TKumibanCell& c : row) c.Odds = 0;

    HatsubaiFlag.Fill(0);
    Hyosu.Fill(0);
    KaisaiDate = TDateTime();
    KeibajoCode.clear();
    RaceNo = 0;
    ClearJusokuRitsu();
}

void TRace::SetRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate, uint8_t flush) {
    // Must precede Clear, which drops the modified flags and the values to be written. With any
    // flush value other than 1, unsaved changes are discarded.
    if (flush == 1) WriteModifiedHosei();
    Clear();
    SetRaceKey(keibajoCode, raceNo, kaisaiDate);
}

// Changes the key alone; data already loaded stays, unlike with SetRace.
void TRace::SetRaceKey(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate) {
    KeibajoCode = keibajoCode;
    RaceNo = raceNo;
    KaisaiDate = kaisaiDate;
}

void TRace::WriteModifiedHosei() {
    TBusyCursor busy;
    for (int32_t k = 0; k < kindCount_; ++k) {
        if (!HoseiModified[k]) continue;
        // A failed write is reported by the writer itself.
        WriteHoseiFile(k);
        // Reset even when the write failed, so the same change is not written again on the next
        // call.
        HoseiModified[k] = false;
    }
}

void TRace::SetSeisekiCellCount() {
    SeisekiCellCount = gConfig != nullptr ? gConfig->DenmaCellDspCount : 0;
    if (SeisekiCellCount < 0) SeisekiCellCount = 0;
    // One element more than the configured count, so index SeisekiCellCount is valid and a count
    // of 0 still leaves one element.
    for (TMemberInfo& m : Members) m.Seiseki.resize(static_cast<size_t>(SeisekiCellCount) + 1);
}

void TRace::ClearJusokuRitsu() {
    JusokuRitsuText.clear();
    ShosoRitsu.Fill(0);
}

std::string TRace::RaceDetailText() const {
    return "開催日 = " + DateToStr(KaisaiDate) + "\r\n競馬場 = " + KeibajoCode + "\r\nレース番号 = " +
           std::to_string(RaceNo);
}

void TRace::ReportError(const std::string& operation, const std::exception& e) const {
    if (gErrorLog != nullptr) gErrorLog->Error(RaceException, operation, e.what(), RaceDetailText());
}

namespace {

// Creates the cursor on first use and reopens it if it was closed; later calls return the same
// object, so its position is shared between callers.
TTable& OpenCursor(std::unique_ptr<TTable>& cursor, TDatabase& db, const std::string& table) {
    if (!cursor) {
        cursor = std::make_unique<TTable>(db, table, "PrimaryKey");
        // Set before the table is opened, so the cursor is read-only from its first use.
        cursor->SetReadOnly(true);
    }
    if (!cursor->Active()) cursor->Open();
    return *cursor;
}

TdmdQV& DataModule() {
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    return *dmdQV;
}

}  // namespace

TTable& TRace::RaceTable() { return OpenCursor(raceTable_, DataModule().conRace, "レース詳細"); }

TTable& TRace::RunnerTable() { return OpenCursor(runnerTable_, DataModule().conRacese, "馬毎レース情報"); }

// ---- Sale rule and popularity ---------------------------------------------

bool TRace::IsHatsubai(uint8_t kakeshiki) const {
    if (!HatsubaiFlag.InRange(kakeshiki)) ThrowIndexError(kakeshiki, 1, 8);
    // Once type 1 is flagged as on sale, the loaded flags decide for each type. Otherwise the date
    // and field size below stand in for them.
    if (HatsubaiFlag[1] == 1) return HatsubaiFlag[kakeshiki] != 0;
    const TDateTime ruleDate = gConfig != nullptr ? gConfig->WakurenRuleDate : EncodeDate(2005, 1, 1);
    const bool few = TorokuTosu <= 8;
    // With 8 registered runners, type 3 is off sale from the rule date on and type 4 before it;
    // with 9, both are on sale.
    if (kakeshiki == 3) return !(KaisaiDate >= ruleDate && few);
    if (kakeshiki == 4) return !(KaisaiDate < ruleDate && few);
    return true;
}

void TRace::GetOddsKubunText(uint8_t predicted, std::string& caption) const {
    int32_t kubun = 0;
    // Empty or non-numeric text becomes 0 and ends in the default case.
    if (!TryStrToInt32(OddsKubun, kubun)) kubun = 0;
    switch (kubun) {
        case 1:
            caption = "中間オッズ(" + OddsJikoku + ")";
            break;
        case 2:
            caption = "前日オッズ";
            break;
        case 3:
            caption = "最終オッズ";
            break;
        case 4:
        case 5:
            caption = "確定オッズ";
            break;
        case 8:
            caption = "予想オッズ";
            break;
        default:
            caption = "オッズ未取得";
            // Returns early so that the predicted caption cannot replace the notice that no odds
            // were obtained.
            return;
    }
    if (predicted == 1) caption = "予測オッズ";
}

void TRace::SetTanshoNinkiFromOdds() {
    // A text comparison, so an empty DataKubun also sorts below "5" and lets the ranking run.
    if (DataKubun < "5" && HatsubaiFlag[1] != 0) SetTanshoNinkiOrder();
}

void TRace::SetTanshoNinki() {
    if (HatsubaiFlag[1] != 0) SetTanshoNinkiOrder();
}

// Ranks the starters by ascending Tansho odds: odds of 32, 15 and 80 for horses 1 to 3 give
// popularity 2, 1 and 3. Scratched runners are left out and keep their previous TanshoNinki.
void TRace::SetTanshoNinkiOrder() {
    int starters = 0;
    for (int i = 1; i <= TorokuTosu; ++i)
        if (Members[i].ScratchFlag == 0) ++starters;
    // The ranking holds 18 starters; more fail the step before anything changes.
    if (starters > MaxPopularityRunners) ThrowIndexError(starters, 0, MaxPopularityRunners);
    Sort.Prepare(MaxPopularityRunners);
    for (int i = 1; i <= TorokuTosu; ++i)
        if (Members[i].ScratchFlag == 0) Sort.Add(KumibanTable.Tansho[i].Odds, i, 0, 0);
    int32_t count = 0;
    // A failed sort leaves every popularity as it was.
    if (Sort.SortAsc(count) != 0) return;
    for (int32_t k = 0; k < count; ++k) Members[Sort.HorseOf(k, 0)].TanshoNinki = static_cast<uint8_t>(k + 1);
}

// ---- Brackets and average hit rates ---------------------------------------

void TRace::CalcWakuAndHeikinTekichuRitsu() {
    YukoTosu = 0;
    WakuInfo.Fill(TWakuInfo{});
    int a = 0;
    for (int i = 1; i <= TorokuTosu; ++i) {
        const TMemberInfo& m = Members[i];
        if (m.ScratchFlag == 0) ++YukoTosu;
        const int b = m.Wakuban;
        // A runner without a bracket still counts in YukoTosu but joins no bracket.
        if (b == 0) continue;
        TWakuInfo& w = WakuInfo[b];
        // Highest bracket number in use, scratched runners included; the type 3 average below
        // relies on it.
        a = std::max(a, b);
        // Members is filled from index 1, so MemberCount is also the index of the last entry.
        w.Members[w.MemberCount + 1] = static_cast<uint8_t>(i);
        ++w.MemberCount;
        if (m.ScratchFlag == 0) ++w.ActiveCount;
    }
    int multi = 0;
    for (const TWakuInfo& w : WakuInfo)
        if (w.ActiveCount > 1) ++multi;

    HeikinTekichuRitsu.Fill(0);
    const int64_t n = YukoTosu;
    if (n > 0) {
        // For 8 starters: 28 pairs, 56 ordered pairs, 56 triples and 336 ordered triples. The
        // 64-bit type keeps the products from overflowing.
        const int64_t pairs = n * (n - 1) / 2;
        const int64_t ordered = n * (n - 1);
        const int64_t triples = n * (n - 1) * (n - 2) / 6;
        const int64_t orderedTriples = n * (n - 1) * (n - 2);
        HeikinTekichuRitsu[1] = 100.0 / static_cast<double>(n);
        // The 300 stands for three winning outcomes per race: 16 starters give 18.75 percent,
        // against 6.25 for type 1.
        HeikinTekichuRitsu[2] = 300.0 / static_cast<double>(n);
        // One starter gives no pair and two give no triple; the guards avoid dividing by zero and
        // leave those averages at 0.
        if (pairs > 0) {
            HeikinTekichuRitsu[4] = 100.0 / static_cast<double>(pairs);
            HeikinTekichuRitsu[5] = 300.0 / static_cast<double>(pairs);
            HeikinTekichuRitsu[6] = 100.0 / static_cast<double>(ordered);
        }
        if (triples > 0) {
            HeikinTekichuRitsu[7] = 100.0 / static_cast<double>(triples);
            HeikinTekichuRitsu[8] = 100.0 / static_cast<double>(orderedTriples);
        }
    }
    // Eight brackets, four of them with several starters, make 28 + 4 = 32 combinations, so 3.125
    // percent.
    if (a > 1) HeikinTekichuRitsu[3] = 100.0 / static_cast<double>(a * (a - 1) / 2 + multi);

    // Without a sale flag for type 1, the paid places follow from the registered runners: 4 give
    // 0, 7 give 2, 8 give 3. Otherwise FukushoPlaces is left alone.
    if (HatsubaiFlag[1] == 0) {
        if (TorokuTosu < 5) FukushoPlaces = 0;
        else if (TorokuTosu <= 7) FukushoPlaces = 2;
        else FukushoPlaces = 3;
    }
}

bool TRace::IsOverHeikinTekichuRitsu(uint8_t kakeshiki, double tekichuRitsu) const {
    const double keisu = gConfig != nullptr ? gConfig->KitaichiTohyoHeikinTekichuRitsuKeisu : 1.0;
    // The threshold is rounded to two decimals but the rate is not: an average of 6.25 with factor
    // 1.5 gives 9.375, rounded to 9.38, so a rate of 9.375 falls short. A rate equal to the
    // threshold counts as over.
    const Currency threshold = Currency::FromDouble(RoundHalfAway(HeikinTekichuRitsu[kakeshiki] * keisu, 2));
    return tekichuRitsu * static_cast<double>(Currency::Scale) >= static_cast<double>(threshold.Raw);
}
