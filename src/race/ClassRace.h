#pragma once
// One race in memory: its key and race information, up to 24 runners with
// their index values, win rates and past performances, every combination of
// every bet type (three cell sets), a bet list and the working values of the
// calculations. A window creates one object and re-points it at race after
// race with SetRace.
//
// The object is large (the three cell sets alone take several megabytes):
// create it on the heap (std::make_unique<TRace>(mode)), never on the stack.
//
// Units: Currency cells hold value x 10000 (100 % = 1,000,000); odds are
// Int32 x 10 (0 = no odds); rates are percent. Runner arrays are indexed by
// horse number 1..24, bracket arrays by bracket 1..8, bet-type arrays by bet
// type 1 単勝, 2 複勝, 3 枠連, 4 馬連, 5 ワイド, 6 馬単, 7 ３連複, 8 ３連単.
// Every index is checked (RangeArray.h): a number from data outside its
// array fails the step with ERangeError.
//
// The operations of the class live in several units: this one holds the
// object's life cycle, the sale rule and popularity, and the brackets and
// average hit rates; the loading, win-rate, odds, expected-value and bet-list
// units add their declarations in the marked section of the class below.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Numeric.h"
#include "race/ClassSort.h"
#include "race/RangeArray.h"

class TTable;
class TRace;
class TRaceHeaderView;
struct TRaceList;

// Result codes of the race model.
class TRaceDayFiles;

inline constexpr int32_t RaceOk = 0;
inline constexpr int32_t RaceFailed = -900;
inline constexpr int32_t RaceNoData = -902;
inline constexpr int32_t RaceException = -999;

// Highest number of per-kind elements a race object accepts.
inline constexpr int32_t MaxSisuKinds = 256;
// Entries of the bet list: every ３連単 combination of 17 runners and one more.
inline constexpr int32_t KaimeCapacity = 4897;

// One earlier race of a runner; cell 0 is the newest.
struct TSeisekiCell {
    std::string DataKubun;
    TDateTime KaisaiDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    std::string JomeiRyakusho;  // at most 2 bytes
    std::string DateText;       // "mm/dd"
    uint8_t BabaCode = 0;       // 0 for Banei races
    double Suibun = 0;          // water content of a Banei race
    std::string RaceRyakusho;   // at most 6 bytes
    uint8_t Umaban = 0;
    std::string TosuText;  // "%.2d"
    uint8_t NyusenJuni = 0;
    uint8_t KakuteiChakujun = 0;
    std::string ChakujunText;
    std::string ClassText;
    uint8_t TrackCode = 0;
    std::string GradeCode;
    int32_t Kyori = 0;
    std::string BachuMark;   // horse-column file, 1 byte
    std::string BachuText;   // horse-column file, 6 characters
    std::string BachuValue;  // horse-column file, 4 numeric characters
    std::string TimeSaText;
    std::string NinkiText;  // circled number
    std::string Agari3FText;
    std::string BlinkerText;  // "B" or empty
    std::string KishuName;    // first 6 bytes of the short name
    double Futanjuryo = 0;
    std::string BataijuText;
    std::string CornerText;  // four circled numbers
    TRangeArray<int16_t, 1, 4> Corner;
    std::string Comment;
    uint8_t ShussoTosu = 0;
    uint8_t DspFlag = 0;
    int32_t SohaTime = 0;
    int32_t KankakuNext = 0;
    int32_t KankakuPrev = 0;  // -1 when no older start was read
    std::string RaceMarkRank;
    uint8_t Kyakushitsu = 0;  // 1 逃, 2 先, 3 差, 4 追, 0 unknown
};

// The fields of a runner that Clear zeroes as a whole.
struct TMemberData {
    uint8_t ScratchFlag = 0;  // 0 runs; 1 取消, 2 and 3 除外
    uint8_t IjoKubun = 0;
    uint8_t Wakuban = 0;
    TRangeArray<uint8_t, 1, 4> CheckMark;  // 1着, 2着, 3着, 消
    std::string UmaKigo;
    int64_t KettoTorokuBango = 0;
    std::string Bamei;
    std::string Chichi, Haha, HahaChichi;
    std::string Keiro;
    std::string SeibetsuText;
    int16_t Barei = 0;
    std::string SeireiText;
    std::string Blinker;  // "B" or empty
    std::string MarkHorseRank, MarkKishuRank, MarkChokyoshiRank;
    uint8_t KakuteiChakujun = 0;
    int32_t SohaTime = 0;
    TRangeArray<std::string, 1, 3> Chakusa;  // 着差コード, ＋, ＋＋
    uint8_t TanshoNinki = 0;
    double FukushoTekichuRitsu = 0;
    double RenshoRitsu = 0;
    double FukushoRitsu = 0;
    // 1 単勝, 2 複勝, 3 枠連, 4 馬連, 5 ワイド, 6-8 馬単 first / second / either,
    // 9 ３連複, 10-14 ３連単 first / second / third / first or second / any place.
    TRangeArray<double, 1, 14> UmagotoGoseiOdds;
    TRangeArray<double, 1, 5> PoolShare;  // 単勝, 馬連, 馬単, ３連複, ３連単
    double YosoShijiRitsu = 0;
    TRangeArray<double, 1, 14> UmagotoKitaichi;
    // Slots: first place, first two, first three, second place, third place.
    TRangeArray<double, 1, 5> DspOdds;
    TRangeArray<double, 1, 5> DspKitaichi;
    TRangeArray<uint8_t, 1, 5> DspKakeshiki;
    int32_t Bataiju = 0;
    std::string BataijuZogen;
    int32_t KishuCode = 0;
    std::string KishuName;
    uint8_t KishuHenko = 0;
    double Futanjuryo = 0;
    int32_t ChokyoshiCode = 0;
    std::string ChokyoshiName;
    std::string BanushiName;
    std::string Fukushoku;
    std::string BachuText1, BachuText2, BachuText3, BachuText4, BachuText5;
    double TekiseiBataiju = 0;
    int32_t SeisekiDspCount = 0;
};

// One runner. The per-kind arrays have one element per index kind.
struct TMemberInfo : TMemberData {
    TDynArray<double> SisuValue;
    TDynArray<double> GassanSisu;
    TDynArray<uint8_t> SisuRank;
    TDynArray<double> HoseiValue;
    TDynArray<Currency> TanshoRitsu;     // after the win-rate correction
    TDynArray<Currency> RawTanshoRitsu;  // before it
    TDynArray<Currency> SortTanshoRitsu;
    TRangeArray<TDynArray<Currency>, 1, 3> HensokuTanshoRitsu;  // [alternative 1..3][kind]
    // Past performances, SeisekiCellCount + 1 cells; kept by Clear.
    std::vector<TSeisekiCell> Seiseki;
    TDateTime NextOlderDate;  // kept by Clear
};

struct TWakuInfo {
    uint8_t MemberCount = 0;  // registered runners of the bracket
    uint8_t ActiveCount = 0;  // of those, not scratched
    TRangeArray<uint8_t, 1, 4> Members;  // horse numbers in horse-number order
};

// One combination of one bet type.
struct TKumibanCell {
    int32_t Odds = 0;  // x10; 0 = no odds
    Currency TekichuRitsu;  // in ChakujunTable: the finishing-order probability
    Currency Kitaichi;
    Currency Hyoukachi;
    TRangeArray<Currency, 1, 3> HensokuRitsu;  // 単勝 cells only
    Currency SanchakuRitsu;                    // 複勝 cells only
    int32_t Ninki = 0;                         // 馬単 cells only
};

// The eight tables of one cell set. 馬連, ワイド and ３連複 are stored only under
// ascending horse numbers; 枠連 under [lower][higher] bracket with same-bracket
// pairs on the diagonal; 馬単 and ３連単 in finishing order.
struct TKumibanSet {
    TRangeArray<TKumibanCell, 1, 24> Tansho;
    TRangeArray<TKumibanCell, 1, 24> Fukusho;
    TRangeArray<TRangeArray<TKumibanCell, 1, 8>, 1, 8> Wakuren;
    TRangeArray<TRangeArray<TKumibanCell, 2, 24>, 1, 23> Umaren;
    TRangeArray<TRangeArray<TKumibanCell, 2, 24>, 1, 23> Wide;
    TRangeArray<TRangeArray<TKumibanCell, 1, 24>, 1, 24> Umatan;
    TRangeArray<TRangeArray<TRangeArray<TKumibanCell, 3, 24>, 2, 23>, 1, 22> Sanrenpuku;
    TRangeArray<TRangeArray<TRangeArray<TKumibanCell, 1, 24>, 1, 24>, 1, 24> Sanrentan;
};

// One bet of the bet list.
struct TRaceKaimeEntry {
    uint8_t Selected = 0;   // 1 = to be bought
    uint8_t Kakeshiki = 0;  // 1..8
    TRangeArray<uint8_t, 1, 3> Uma;  // horse numbers (brackets for 枠連), 0 where unused
    int32_t Odds = 0;                // x10
    double TekichuRitsu = 0;         // % from KumibanTable
    double DenmaTekichuRitsu = 0;    // % of the same combination in DenmaTable
    int32_t Kingaku = 0;             // stake in yen
};

// One combination as a bet list would hold it, for the per-runner values
// (ClassRaceUmagoto.cpp): Odds 0 where no bet list would take it.
struct TPricedKaime {
    int32_t Odds = 0;         // x10
    double TekichuRitsu = 0;  // %
    double Inverse = 0;       // 10 / odds; 0 for odds below 1
};

// One substitute-bet result.
struct TDaiyoResult {
    uint8_t Better = 0;     // 1 = the substitute beats the planned bet
    uint8_t Kakeshiki = 0;  // 0 = none
    double GoseiOdds = 0;
    double TekichuRitsu = 0;
    double Hyoukachi = 0;
    double Kitaichi = 0;
    int16_t Tensu = 0;
};

class TRace {
public:
    // Sizes the per-kind arrays from the catalogue (gSisu) as it stands now;
    // a later catalogue change does not resize an existing object.
    // ERangeError when the catalogue holds more than MaxSisuKinds kinds.
    explicit TRace(uint8_t simMode);
    ~TRace();
    TRace(const TRace&) = delete;
    TRace& operator=(const TRace&) = delete;

    // ---- Life cycle -------------------------------------------------------

    // Resets the per-race state: odds, sale flags, brackets, runners (but not
    // their past performances), per-kind load marks and the key. Race
    // information, averages, the bet list and the substitute results stay
    // until the loaders overwrite them.
    void Clear();
    // flush 1 first writes the corrections changed on the race card; any
    // other value drops them. Then Clear and store the key.
    void SetRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate, uint8_t flush);
    // Stores the key and clears nothing (a leg whose data stay loaded).
    void SetRaceKey(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate);
    // Writes the correction line of every kind marked in HoseiModified and
    // clears the marks, under the busy cursor.
    void WriteModifiedHosei();
    // SeisekiCellCount := the setting DenmaCellDspCount; every runner's
    // Seiseki resized to SeisekiCellCount + 1 cells.
    void SetSeisekiCellCount();
    void ResetSeisekiCellCount() { SetSeisekiCellCount(); }
    void ClearJusokuRitsu();

    int32_t KindCount() const { return kindCount_; }

    // The race in three lines for error reports: "開催日 = yyyy/mm/dd",
    // "競馬場 = code", "レース番号 = n", joined by CR LF.
    std::string RaceDetailText() const;
    // Reports a caught failure of a step through the application log (code
    // -999, the operation text as given, the message, the race lines).
    void ReportError(const std::string& operation, const std::exception& e) const;

    // The object's own read-only cursors, opened on first use (EDatabaseError
    // when the data module or its file is not open): the race table
    // レース詳細, and the runner table 馬毎レース情報 of its mode. Each object
    // owns its cursors, so freeing one never closes another window's.
    TTable& RaceTable();
    TTable& RunnerTable();

    // ---- Sale rule and popularity -----------------------------------------

    // From the odds' sale flags once odds were read, else by the rule of
    // WakurenRuleDate for 枠連 and 馬連 with 8 or fewer runners.
    // ERangeError for a bet type outside 1..8.
    bool IsHatsubai(uint8_t kakeshiki) const;
    uint8_t HasOddsData() const { return HatsubaiFlag[1]; }
    // Caption of the odds kind above the odds columns.
    void GetOddsKubunText(uint8_t predicted, std::string& caption) const;
    // TanshoNinki of the starters by 単勝 odds, lowest first (0 odds first, the
    // lower horse number first on equal odds). The first runs only while
    // results are not final. ERangeError, nothing changed, for more than 18
    // starters.
    void SetTanshoNinkiFromOdds();
    void SetTanshoNinki();

    // ---- Brackets and average hit rates -----------------------------------

    // Rebuilds WakuInfo, YukoTosu, the eight HeikinTekichuRitsu and, while no
    // odds were read, FukushoPlaces. ERangeError for a bracket above 8 or a
    // fifth runner in one bracket.
    void CalcWakuAndHeikinTekichuRitsu();
    // hit rate x 10000 >= the bet type's average x KitaichiTohyoHeikinTekichuRitsuKeisu
    // (rounded to two decimals, then to Currency).
    bool IsOverHeikinTekichuRitsu(uint8_t kakeshiki, double tekichuRitsu) const;

    // ---- Operations of the other race-model units --------------------------
    // (loading, index values and corrections, odds, win and hit rates,
    // expected values, bet lists: each unit declares its operations here)

    // ---- Race and runner loading (ClassRaceRead.cpp) ------------------------

    // Race information and RaceMarkRank from the race row. 0; -900 no row
    // (everything read before stays); -999 failure, reported.
    int32_t ReadRaceInfo();
    // Runners 1..TorokuTosu with their marks, then brackets and average hit
    // rates. 0; -902 no runner row; -900 fewer rows than TorokuTosu, or a
    // failure (reported).
    int32_t ReadDenma();
    // The back-tests' lean reader: horse, scratch, bracket and body weight.
    int32_t ReadDenmaSim();
    // Sire, dam and dam's sire of every runner. 0; -900 failure, reported.
    int32_t ReadKettoInfo();
    // KettoTorokuBango and MarkHorseRank of every runner row of the race.
    // 0; -902 no runner row; -900 failure, reported.
    int32_t ReadMarkHorseRank();
    // "マーク馬出走 " followed by the horse ranks present, "A,C"; empty when
    // there is none or the marks cannot be read.
    void GetMarkHorseShussoText(std::string& text);
    // TorokuTosu less the scratched runners.
    uint8_t CountShussoTosu() const;
    void SetTosu(uint8_t registered, uint8_t starters);

    // ---- Index values, corrections and fill rates (ClassRaceSisu.cpp) -------

    // Index values, win rates, fill rate and kind mark of one kind from its
    // index day file. 0; -902 no file or no line; -900 failure, reported.
    int32_t ReadSisuFile(int32_t kind, uint8_t formula);
    // Correction values of every kind that has a line for the race; -902
    // after a complete pass, -900 failure (reported).
    int32_t ReadHoseiFiles();
    // Correction values of one kind (and for a correction slot the fill
    // rate). 0; -902 no file or no line. Failures reach the caller.
    int32_t ReadHoseiFile(int32_t kind);
    // Writes the race's correction line of the kind into its file, kept
    // sorted by course and race, one line per race. 0; -900 failure, reported.
    int32_t WriteHoseiFile(int32_t kind);
    // The 125-character correction record (123 characters and two blanks).
    // EConvertError for a correction whose text does not fit its field.
    int32_t MakeHoseiRecord(int32_t kind, std::string& record, const std::string& jusokuLine) const;
    // Combined index (index value, plus the correction when useHosei is 1,
    // "%.1f"; 0 for scratched runners) and the win rates of one kind.
    // 0; -900 failure, reported.
    int32_t SetGassanSisuTanshoRitsu(int32_t kind, uint8_t useHosei, uint8_t withSort, uint8_t formula);
    // The three alternative win rates of one kind; the first also becomes
    // its TanshoRitsu. 0; -900 failure, reported.
    int32_t SetGassanSisuHensokuTanshoRitsu(int32_t kind, uint8_t useHosei);
    // Fill rate and first-time ratios from the fill-rate files: a past race
    // in its year's file first, then the "newdata" file; the lines of the
    // last file read are kept. 0; -902 not found; -900 failure, reported.
    int32_t ReadJusokuRitsu();
    // A kind whose code begins "HOSEIO".
    static bool IsHoseiSlot(int32_t kind);
    // The text a correction takes in its 5-character field: the shortest
    // decimal form, "" for 0.
    static std::string HoseiValueText(double value);
    // Whether a correction can be stored as entered; otherwise the message
    // that refuses it.
    static bool CheckHoseiValue(double value, std::string& message);

    // ---- Full odds loading, predicted odds, per-runner values, live data ---
    // (ClassRaceOddsLoad.cpp, ClassRaceYoso.cpp, ClassRaceUmagoto.cpp,
    // ClassRaceSokuho.cpp)

    // Every odds kind of the JRA (NAR) tree, then the payout rates and the
    // per-runner summaries. 0; -902 no 単勝 odds (nothing else read); -900 a
    // reader failed (logged by it) or a later step failed (reported).
    int32_t ReadAllOddsJRA();
    int32_t ReadAllOddsNAR();
    // ReadAllOdds, then the predicted support rates (JRA from the race's vote
    // totals, NAR from the configured weights); with predicted 1 also the
    // predicted odds and their per-runner summary.
    int32_t ReadOddsJRA(uint8_t predicted);
    int32_t ReadOddsNAR(uint8_t predicted);
    // Back-test form: support rates and predicted odds only with predicted 1,
    // no per-runner summary of the predicted odds.
    int32_t ReadOddsJRASim(uint8_t predicted);
    int32_t ReadOddsNARSim(uint8_t predicted);
    // Always with predicted odds (WIN5 and triple-umatan legs).
    int32_t ReadOddsJRAWithYoso();
    int32_t ReadOddsNARWithYoso();

    // YosoShijiRitsu of every registered runner from its PoolShare, weighted
    // by the race's vote totals (useRaceVotes 1 and any of them nonzero) or
    // the configured totals; YosoHyosuGokei the weight total. EIntOverflow
    // when the total does not fit 32 bits.
    void CalcYosoShijiRitsu(uint8_t useRaceVotes);
    // Predicted odds into KumibanTable: 単勝 always, every other bet type
    // when on sale. Cells the formulas do not reach keep the market odds.
    void CalcYosoOdds(uint8_t jra);
    void CalcYosoOddsTansho();
    void CalcYosoOddsFukusho();
    void CalcYosoOddsWakuren();
    void CalcYosoOddsUmaren();
    void CalcYosoOddsWide();
    void CalcYosoOddsUmatan();
    void CalcYosoOddsSanrenpuku();
    void CalcYosoOddsSanrentan();

    // Synthetic odds and expected value of every priced combination of the
    // bet type holding runner uma (馬単 and ３連単 in the positions flagged:
    // first, second, third). Fills the bet list. 0, or -900 after an error
    // box for a bet type outside 1..8 (nothing written).
    int32_t CalcUmagotoKitaichi(uint8_t kakeshiki, uint8_t uma, uint8_t first, uint8_t second, uint8_t third,
                                double& goseiOdds, double& kitaichi);
    // Each runner's fourteen synthetic odds and expected values, five pool
    // shares and five display slots from the market odds.
    void CalcUmagotoKitaichiAll();
    // The reduced summary while predicted odds stand in for the market's.
    void CalcUmagotoKitaichiYoso();

    // Live weather and going of the race's course up to its start time.
    // 0 (also with nothing to do); -999 after a reported error.
    int32_t ReadSokuhoTenkoBaba();
    // Live scratches (then the brackets recounted), body weights and jockey
    // changes; SokuhoTorikeshi 1 when a scratch state changed. 0; -999 after
    // a reported error (changes of earlier lines stay).
    int32_t ReadSokuhoUmagoto();

    // ---- Win rates (ClassRaceRitsu.cpp) -----------------------------------

    // The race model's rounding to d decimals, in double: x / 10^-d, plus 0.5
    // (minus 0.5 below zero), cut toward zero, times 10^-d. It is not
    // RoundHalfAway: on knife edges the two differ (637.035 to two decimals
    // is 637.03 here), and the win rates depend on this form.
    static double RoundDecimal(double x, int digits);
    // Win rates in percent of the registered runners into JidoTanshoRitsu
    // (runner n at n - 1), from one index text per runner (element n - 1; a
    // text that is not a number counts as no index value) with formula 1..5,
    // or 0 for the formula of the course and track. The starters' rates are
    // multiples of 0.1 adding up to exactly 100; every other rate is the
    // minimum. Also ShussoTosu, JidoTanshoRitsuGokei (before the adjustment)
    // and JidoTanshoRitsuMin. 0; -902 no starter or no usable index value;
    // -999 failure, reported (fewer texts than runners, powered values
    // adding up to 0, an exponent outside 0..255, no settings).
    int32_t CalcTanshoRitsuJido(const std::vector<std::string>& texts, uint8_t formula);
    // Brings the starters' JidoTanshoRitsu to a total of 100 in steps of 0.1.
    // 0, or -999 reported (the rates are then left unadjusted).
    int32_t AdjustTanshoRitsuJido();
    // The ordering values: the linear formula of set 3 into
    // JidoSortTanshoRitsu, JidoSortTanshoRitsuGokei and JidoSortTanshoRitsuMin.
    int32_t CalcTanshoRitsuJidoSort(const std::vector<std::string>& texts);
    int32_t AdjustTanshoRitsuJidoSort();
    // Win rates from the 18 index values of the race's index-file line.
    int32_t CalcTanshoRitsuSisuLine(const std::string& line, uint8_t formula);
    // The line's own win-rate columns into JidoTanshoRitsu as they stand.
    // ERangeError for more than 18 registered runners.
    void ReadTanshoRitsuSisuLine(const std::string& line);
    // The three statistical alternative win rates of the kind from its
    // TanshoRitsu and the average win hit rate.
    void CalcTokeiHensokuTanshoRitsu(int32_t kind);
    // The win-rate correction: every registered runner's RawTanshoRitsu and
    // TanshoRitsu of the kind from its JidoTanshoRitsu, by the settings.
    void ChoseiTanshoRitsu(int32_t kind);

    // ---- Hit rates (ClassRaceRitsu.cpp) -----------------------------------

    // Hit rates of every combination of the bet type (1..8, 99 all) from the
    // win rates of the kind: KumibanTable from TanshoRitsu (or the alternative
    // rates), DenmaTable from RawTanshoRitsu. Then KumibanTable is adjusted:
    // option 1 subtracts the average hit rate x gensanKeisu, option 2
    // multiplies by choseiKeisu. Expected values are cleared. Errors (a
    // starter without bracket, a non-finite product) reach the caller with the
    // tables partly filled.
    void CalcTekichuRitsu(int32_t kind, uint8_t kakeshiki, uint8_t option, Currency gensanKeisu,
                          Currency choseiKeisu);
    // The race card's form: every bet type, then each adjusted by its own
    // option from the settings with DenmaGensanKeisu or its multiplier.
    void CalcTekichuRitsuDenma(int32_t kind);
    // Odds, hit rate (%) and evaluation value of one KumibanTable cell with
    // the combination's text. False after a reported error.
    bool GetKaimeOdds(uint8_t kakeshiki, uint8_t no1, uint8_t no2, uint8_t no3, std::string& text, double& odds,
                      double& tekichuRitsu, double& hyoukachi);

    // ---- Finishing-order probabilities and rankings (ClassRaceRitsu.cpp) ---

    // ChakujunTable from the TanshoRitsu of the kind (or the alternative
    // rates); never adjusted.
    void CalcChakujunKakuritsu(int32_t kind);
    // Each runner's RenshoRitsu, FukushoTekichuRitsu and FukushoRitsu from
    // KumibanTable (CalcRentaiRitsu) or ChakujunTable.
    void CalcRentaiRitsu();
    void CalcRentaiRitsuChakujun();
    // SisuRank of the kind by combined index or by win rate (0 for scratched
    // runners) and the emphasis border SisuBorder; errors are reported.
    void CalcSisuRanking(int32_t kind);
    void CalcTanshoRitsuRanking(int32_t kind);

    // Odds of the race from the odds day files (DbDir + "JRA" or "NAR" + "/O1".."/O6"
    // + "/yyyy/mmdd.DAT"). jra 1 reads the JRA tree, 0 the NAR tree. Results 0,
    // or -900 (logged). A missing file or record leaves the kind not on sale.
    int32_t ReadOddsKakeshikiJRA(uint8_t kakeshiki);
    int32_t ReadOddsKakeshikiNAR(uint8_t kakeshiki);
    // kakeshiki 0 reads 単勝, 複勝 and 枠連, 1..3 only that one of them.
    int32_t ReadOddsTanFukuWaku(uint8_t kakeshiki, uint8_t jra);
    int32_t ReadOddsUmaren(uint8_t jra);
    int32_t ReadOddsWide(uint8_t jra);
    int32_t ReadOddsUmatan(uint8_t jra);
    int32_t ReadOddsSanrenpuku(uint8_t jra);
    int32_t ReadOddsSanrentan(uint8_t jra);
    // Stores one odds item of a record (its text, fields in record order) in
    // its KumibanTable cell. Marks instead of odds store nothing; a number that
    // is not one or lies outside its table throws (EConvertError, ERangeError).
    void SetOddsItem(uint8_t kakeshiki, const std::string& item);

    // Payout rates (HaraimodoshiRitsu) by course and race date.
    void SetHaraimodoshiRitsu();
    void SetHaraimodoshiRitsuChuo();
    void SetHaraimodoshiRitsuMonbetsu();
    void SetHaraimodoshiRitsuObihiro();
    void SetHaraimodoshiRitsuMorioka();
    void SetHaraimodoshiRitsuMinamiKanto();
    void SetHaraimodoshiRitsuKanazawa();
    void SetHaraimodoshiRitsuKasamatsu();
    void SetHaraimodoshiRitsuSonoda();
    void SetHaraimodoshiRitsuKochi();
    void SetHaraimodoshiRitsuSaga();
    // Whether the race is the day's last at 高知 (course "54"); false on errors (logged).
    bool IsKochiLastRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime kaisaiDate);
    // Estimated odds of 10 minutes before the start from final odds: a fall of
    // drop percent (below 100; otherwise nothing changes), or a pool of
    // totalVotes in which boughtVotes were bought on every combination.
    void CalcTenMAOddsNperDown(Currency drop);
    void CalcTenMAOddsVirHyo(int32_t totalVotes, int32_t boughtVotes);
    // The same for one value (the race's cells and the back-test window's
    // preview use these): odds after a fall of drop percent as odds x 10,
    // halves up, exact; -1 when the fall is 100 % or more.
    static int64_t TenMAOddsNperDown(Currency odds, Currency drop);
    // Odds x 10, rounded half away from zero, in a pool (votes x payout rate)
    // of which boughtVotes more were bought on the combination of these odds (> 0).
    static double TenMAOddsVirHyo(double odds, double pool, int32_t boughtVotes);

    // Expected and evaluation values of the KumibanTable cells of a bet type
    // (1..8, 99 all) on sale; CalcHyoukachi reads what CalcKitaichi stored.
    void CalcKitaichi(uint8_t kakeshiki);
    void CalcHyoukachi(uint8_t kakeshiki);

    // The bet list (Kaime[0 .. KaimeCount - 1]).
    void ClearKaime(int32_t lastIndex);
    // 1 appended; 0 when not on sale, not valid, or the list is full (logged).
    int32_t AddKaime(uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3);
    void CalcKaimeKitaichi();
    // Method 0 equal stakes, 1 by hit rate, 2 equal payout over kingaku.
    // Method 2 reports as total what it staked; a failed allocation writes
    // neither count nor total.
    void KaimeKingakuHaibun(uint8_t method, int32_t kingaku, int32_t& count, int64_t& total);
    void SortKaime();
    void DeselectKaimeOfUma(uint8_t uma);
    int32_t CountSelectedKaime() const;
    // Whether the combination may be bought in this race (numbers as a
    // ticket holds them: ascending, or in finishing order for 馬単 and ３連単).
    bool IsValidKaime(uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3) const;

    // ---- Bets from check marks and substitute bets ------------------------
    // (ClassRaceCheckKaime.cpp, ClassRaceDaiyo.cpp; SumSelectedKaime in
    // ClassRaceKaime.cpp)

    // Synthetic odds (real odds) and the sums of TekichuRitsu and
    // DenmaTekichuRitsu of the selected entries; a list of one selected entry
    // gives that entry's own values.
    void SumSelectedKaime(double& goseiOdds, double& tekichuRitsu, double& denmaTekichuRitsu) const;

    // Builds the check-mark list of the bet type and method, then its set
    // results. 0; -902 no entry; -900 after a reported failure (count and
    // expected value then 0).
    int32_t CalcCheckKitaichi(uint8_t kakeshiki, uint8_t method, int32_t& count, double& kitaichi);
    // The bet list of the bet type (1..8) and method code from the runners'
    // check marks; the number of entries, which becomes KaimeCount. 0 with the
    // list untouched when the bet type is not on sale; 0 for an unknown bet
    // type or method. 単勝 and 複勝 ignore the method. ERangeError when a
    // method would write beyond the list or a ３連複 method 0 triple holds a
    // number above 18.
    int32_t MakeCheckKaime(uint8_t kakeshiki, uint8_t method);
    // 枠連 list from the bracket check states (WakuCheck); zorome 1 with one
    // bracket taking part asks for its same-bracket pair only.
    int32_t MakeWakuCheckKaime(uint8_t zorome);
    // Steps a bracket's check state: mode 1 cycles 0, 1, 2 (2 only for a
    // bracket of more than one active runner), any other mode toggles 0 and 1.
    void ToggleWakuCheck(uint8_t waku, uint8_t mode);
    void ClearCheckMarks();

    // The substitute sets of a planned bet (bet type 1..7; horses, brackets
    // for 枠連) bought with at most kingaku / 100 tickets, into DaiyoResult[1..2];
    // the better second set with higher synthetic odds comes first. Leaves
    // the last set built in the bet list. ERangeError for a planned number
    // outside its table.
    void SelectDaiyoBaken(uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3, int64_t kingaku,
                          uint8_t umatanOnly);
    // The same, valuing the sets of a planned 単勝 or 複勝 with the runner's
    // own hit rate (the hit-rate subtraction option).
    void SelectDaiyoBakenGensan(uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3, int64_t kingaku,
                                uint8_t umatanOnly);
    // Fills the bet list with the substitute set of bet type daiyoKakeshiki
    // for the planned bet; an empty list for a planned type without sets.
    void MakeDaiyoKaime(uint8_t kakeshiki, uint8_t daiyoKakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3);
    // The set results of the bet list with its expected and evaluation values
    // from the given hit rate (%); KaimeDenmaTekichuRitsu is not written.
    void CalcDaiyoKitaichi(double tekichuRitsu);

    // ---- Past performances, titles and header texts, selection lists -------
    // (ClassRaceKako.cpp, ClassRaceHeader.cpp, UnitRaceLists.cpp)

    // Cells, horse-column texts and suitable body weight of every runner for
    // the index kind; SeisekiCellCount becomes the larger of the cells shown
    // and the races examined for the weight. Missing-data messages go to the
    // day's missing-data log. 0; -900 failure, reported (cells filled so far stay).
    int32_t ReadKakoSeiseki(int32_t kind);
    // The race's block of the kind's horse-column file into BachuLines and
    // BachuRaceValue. 0; -902 the race is not in the file; -2 no file; -900
    // failure, reported (slots read so far stay filled).
    int32_t ReadBachuFile(int32_t kind);
    // Every cell of runners 1..TorokuTosu cleared (KankakuPrev -1), their
    // NextOlderDate 0.
    void ClearKakoSeiseki();
    // One missing-data message (dates as yyyymmdd) into BachuErrorLines.
    void AddBachuErrorLine(const std::string& bachuDate, const std::string& seisekiDate, uint8_t horse);
    // The day's missing-data log: Log/BachuErrorLog{yyyymmdd}.txt under the program folder.
    static std::string BachuErrorLogPath();

    // Fills the race header's labels; mode 0 normal, 1 experience rate.
    void ShowRaceHeader(TRaceHeaderView& frame, uint8_t mode) const;
    void GetRaceTitle(std::string& text) const;
    void GetRaceTitleKoteicho(std::string& text) const;
    // TrackTypeName + Kyori + "ｍ ", then CourseKubun + "ｺｰｽ " when there is one.
    void GetKyoriCourseText(std::string& text) const;
    // One prize (units of 100 yen) with its label; empty for 0.
    static void GetShokinText(const std::string& label, int32_t prize, std::string& text);

    // Selection lists, the same items and codes for every window. Code arrays
    // receive the code of item i at index i; an array shorter than the items
    // is a range error (SetJomeiCombo reports it and keeps what it added).
    static void SetTohyoAreaCombo(TRaceList& combo);
    static void SetTohyoAreaComboSim(TRaceList& combo);
    static void SetJomeiCombo(const TRaceList& areaCombo, TRaceList& courseCombo, std::vector<std::string>& codes);
    static void SetTrackCombo(TRaceList& combo);
    static void GetTrackName(uint8_t trackKind, std::string& name);
    static void SetShubetsuCombo(TRaceList& combo, std::vector<uint8_t>& codes);
    static void SetJokenCombo(TRaceList& combo, std::vector<int32_t>& codes);
    static void SetJuryoCombo(TRaceList& combo, std::vector<uint8_t>& codes);
    static void SetKakeshikiCombo(TRaceList& combo);
    static void SetTanshoRitsuKeisanCombo(TRaceList& combo);

    // ---- Fields ------------------------------------------------------------

    // Race key, mode and race information.
    uint8_t SimulationMode = 0;  // 1 = back-test object
    std::string DataKubun;       // "3" and above: results known
    TDateTime KaisaiDate;
    std::string KeibajoCode;
    uint8_t Kaiji = 0;
    uint8_t Nichiji = 0;
    uint8_t RaceNo = 0;
    TDynArray<bool> HoseiModified;  // per kind: corrections changed, not yet written
    int32_t SeisekiCellCount = 0;
    uint8_t TorokuTosu = 0;  // registered runners; runner loops run 1..TorokuTosu
    uint8_t ShussoTosu = 0;
    std::string HassoJikoku;
    uint8_t TrackCode = 0;
    int32_t Kyori = 0;  // 200 marks a Banei race
    std::string CourseKubun;
    std::string GradeCode;
    uint8_t BabaCode = 0;
    std::string KeibajoName;
    std::string JokenName;
    std::string RaceName;
    std::string RaceRyakusho;
    std::string TenkoText;
    std::string BabaText;
    uint8_t SurfaceKubun = 0;  // 1 turf, 2 dirt, 0 other
    uint8_t TrackKubun = 0;    // 1 turf, 2 dirt, 3 obstacle, 0 other
    std::string JokenText;
    std::string JuryoText;
    TRangeArray<int32_t, 1, 5> Honshokin;  // units of 100 yen
    uint8_t YukoTosu = 0;                  // runners not scratched
    TRangeArray<double, 1, 8> HeikinTekichuRitsu;
    TRangeArray<uint8_t, 1, 8> WakuCheck;  // 0, 1 or 2
    TRangeArray<TWakuInfo, 1, 8> WakuInfo;
    TRangeArray<TMemberInfo, 1, 24> Members;

    // Per-kind state and working values of the win-rate calculation.
    TDynArray<bool> SisuLoaded;
    TDynArray<Currency> SisuBorder;  // 99,999 after Clear
    TDynArray<bool> HoseiLoaded;
    TDynArray<double> JidoTanshoRitsu;  // one per registered runner (horse number - 1)
    double JidoTanshoRitsuGokei = 0;
    double JidoTanshoRitsuMin = 0;
    TDynArray<double> JidoSortTanshoRitsu;
    double JidoSortTanshoRitsuGokei = 0;
    double JidoSortTanshoRitsuMin = 0;
    std::string JusokuRitsuText;           // three characters
    TRangeArray<uint8_t, 1, 6> ShosoRitsu;
    TDynArray<uint8_t> SisuLineKubun;

    // Combination cells.
    TKumibanSet KumibanTable;   // odds, adjusted hit rates, expected and evaluation values
    TKumibanSet ChakujunTable;  // finishing-order probabilities
    TKumibanSet DenmaTable;     // hit rates from the unadjusted win rates

    // Odds state and bet list.
    TRangeArray<uint8_t, 1, 8> HatsubaiFlag;  // [1] nonzero also: odds were read
    TRangeArray<int32_t, 1, 8> Hyosu;
    int32_t YosoHyosuGokei = 0;
    std::string OddsKubun;
    std::string OddsJikoku;  // hh:mm
    int32_t FukushoPlaces = -1;  // -1 unknown, 0 not sold, 2 or 3
    TRangeArray<TRaceKaimeEntry, 0, KaimeCapacity - 1> Kaime;
    int32_t KaimeCount = 0;
    double KaimeKitaichi = 0;
    double KaimeHyoukachi = 0;
    double KaimeTekichuRitsu = 0;
    double KaimeDenmaTekichuRitsu = 0;
    double KaimeGoseiOdds = 0;
    TRangeArray<TDaiyoResult, 1, 2> DaiyoResult;
    std::string RaceMarkRank;
    TSort Sort;
    std::string JusokuFileName;
    double BachuRaceValue = 0;
    std::vector<std::string> JusokuLines;
    std::vector<std::string> SisuLines;
    // When set (by a run over many races), the odds and index day files are
    // read through it instead of anew for every race. Not owned.
    TRaceDayFiles* DayFiles = nullptr;
    std::set<std::string> BachuErrorLines;  // sorted, duplicates ignored
    TRangeArray<TRangeArray<TRangeArray<uint8_t, 0, 18>, 0, 18>, 1, 18> SanrenpukuDone;
    TRangeArray<double, 0, 8> HaraimodoshiRitsu;  // 単勝, 複勝, 枠連, 枠単, 馬連, ワイド, 馬単, ３連複, ３連単
    TRangeArray<std::string, 1, 18> BachuLines;  // 212 characters, blank-filled
    TRangeArray<Currency, 1, 8> DenmaGensanKeisu;
    // Working storage of the per-runner values: 馬単, ３連複 and ３連単 cells.
    std::vector<TPricedKaime> PricedKaime;
    Currency TanshoRitsuGensanKeisu;
    uint8_t SokuhoTorikeshi = 0;


private:
    void SetTanshoNinkiOrder();

    int32_t kindCount_ = 0;
    std::unique_ptr<TTable> raceTable_;
    std::unique_ptr<TTable> runnerTable_;
};
