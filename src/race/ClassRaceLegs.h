#pragma once
// What the WIN5 and the triple-umatan models share: their legs (race
// objects they own), the day file of one record per day that names the
// legs, the per-leg loading steps and the per-leg and per-runner questions
// of their screens. Legs are numbered from 0; runners by horse number from 1
// up to the model's highest; anything outside is a range error.
//
// A family plugs in with a TRaceLegsFamily (legs, highest horse number, its
// link, its texts) and overrides the four steps of its combination table
// (the leg average it narrows by, the table's build, the day's average hit
// rate and payout rate). Its day file and its cells stay its own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "race/ClassRace.h"
#include "race/UnitRaceLists.h"

// Length of one record of the WIN5 and triple-umatan files: a line of the
// file, the 7,215-byte record received without its CR LF. A shorter line
// holds no record.
inline constexpr size_t DayRecordLength = 7213;

// A record file with the texts of its reader's messages.
struct TDayRecordFile {
    std::string Path;
    std::string NoFileText;      // the file is missing
    std::string NoDataText;      // the file holds no line
    std::string NotFoundPrefix;  // before "(yyyy/mm/dd)" when the day is not found
    std::string Operation;       // of the logged failure
};

// A zeroed table of cells that keeps its storage for the next build that
// fits it. Allocation failures are reported, never thrown.
template <typename TCell>
class TJushoStore {
public:
    // count cells, all zero; false when the memory cannot be had.
    bool Reset(size_t count) {
        if (count > capacity_) {
            cells_.reset();
            capacity_ = 0;
            void* p = std::calloc(count, sizeof(TCell));
            if (p == nullptr) {
                count_ = 0;
                return false;
            }
            cells_.reset(static_cast<TCell*>(p));
            capacity_ = count;
        } else if (count_ > 0) {
            std::fill(cells_.get(), cells_.get() + count_, TCell{});
        }
        count_ = count;
        return true;
    }
    void Clear() {
        if (count_ > 0) std::fill(cells_.get(), cells_.get() + count_, TCell{});
    }
    void Release() {
        cells_.reset();
        capacity_ = count_ = 0;
    }
    size_t Count() const { return count_; }
    TCell& operator[](size_t i) { return cells_[i]; }
    const TCell& operator[](size_t i) const { return cells_[i]; }

private:
    struct TFree {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<TCell[], TFree> cells_;
    size_t capacity_ = 0;
    size_t count_ = 0;
};

// The rules of one family of day models.
struct TRaceLegsFamily {
    int Legs = 0;
    uint8_t MaxHorse = 0;
    bool Jra = true;               // the legs' odds tree and realtime link
    bool FinishingOnLoad = false;  // the interactive load computes finishing-order probabilities too
    // The check grid's win rate cut to one decimal like the other numbers
    // (triple umatan) instead of rounded by "%.1f" (WIN5).
    bool TruncRitsuText = false;
    std::string Operation;  // of the logged failures ("voreWIN5")
    std::string LoadStep;   // the load's step in them ("WIN5読込")
};

class TRaceLegs {
public:
    explicit TRaceLegs(TRaceLegsFamily family);
    virtual ~TRaceLegs();
    TRaceLegs(const TRaceLegs&) = delete;
    TRaceLegs& operator=(const TRaceLegs&) = delete;

    int LegCount() const { return static_cast<int>(Races.size()); }
    // ERangeError for a leg outside 0..LegCount() - 1.
    TRace& Leg(int leg);
    const TRace& Leg(int leg) const;

    // Per leg.
    void GetKeibajoName(int leg, std::string& name) const;
    uint8_t GetRaceNo(int leg) const;
    void GetRaceRyakusho(int leg, std::string& text) const;
    // "hh:mm" from the four digits of the start time.
    void GetHassoJikoku(int leg, std::string& text) const;
    uint8_t GetTosu(int leg) const;
    // Whether the last load read the leg's index values (a correction
    // product's corrections); a load that stopped before the leg did not.
    bool LegSisuRead(int leg) const;
    // Every leg the last load did not reach (it stopped before them) takes
    // the record's race key and, where the race data hold it, its race
    // information (no runners), so it can be named; nothing is told.
    void NameLegs(const std::string& record, TDateTime date);

    // Per runner (horse number 1..the model's highest).
    uint8_t GetWakuBan(int leg, int horse) const;
    uint8_t GetIjoKubun(int leg, int horse) const;
    double GetSisuValue(int leg, int horse, int32_t kind) const;
    double GetTanshoRitsu(int leg, int horse, int32_t kind) const;  // percent
    double GetRenshoRitsu(int leg, int horse) const;
    double GetFukushoTekichuRitsu(int leg, int horse) const;
    double GetFukushoRitsu(int leg, int horse) const;
    int32_t GetTanshoOdds(int leg, int horse) const;  // x10
    // Index, win-rate, top-2 and 複勝 texts of a check-grid row; the leg's
    // finishing-order probabilities are recomputed for the kind. "取消" or
    // "除外" in place of the index for a scratched runner, the rest empty.
    void GetCheckGridTexts(int leg, int horse, int32_t kind, std::string& sisuText, std::string& ritsuText,
                           std::string& renshoText, std::string& fukushoText);
    // Whether the runner's 単勝 expected value lies in [lower, upper); an
    // empty or non-numeric lower text is 0, upper 999999.
    bool IsTanshoKitaichiInRange(int horse, int32_t kind, const std::string& lower, const std::string& upper,
                                 int leg) const;

    // Win-rate formula choices of the interactive and the back-test windows.
    static void SetTanshoRitsuKeisanCombo(TRaceList& combo) { TRace::SetTanshoRitsuKeisanCombo(combo); }
    static void SetTanshoRitsuKeisanComboSim(TRaceList& combo);

    // ---- The family's combination table ----
    virtual void ClearKumibanTable() = 0;
    // Rebuilds the table for the legs as loaded. 0; -900 when its memory
    // cannot be had (logged; the table is then empty).
    virtual int32_t CalcKumibanTable(int32_t kind) = 0;
    // Frees the table's memory; getters then read empty cells.
    virtual void ReleaseKumibanTable() = 0;
    virtual void CalcHeikinTekichuRitsu() = 0;
    virtual void SetHaraimodoshiRitsu() = 0;
    // The leg's average hit rate (percent) of the target narrowing.
    virtual double LegHeikinRitsu(int leg) const = 0;
    // "rate >= coefficient x the leg's average" (the narrowing's test).
    bool IsOverHeikinRitsu(int leg, const std::string& keisuText, double ritsu) const {
        return IsOverAverage(keisuText, ritsu, LegHeikinRitsu(leg));
    }

    // The larger of the day's estimated-odds caps (odds x10).
    static constexpr int32_t MaxSuiteiOdds = 60000000;

    std::vector<std::unique_ptr<TRace>> Races;
    double HeikinTekichuRitsu = 0;
    int32_t SisuKind = 0;
    double KakuritsuGokei = 0;
    double HaraimodoshiRitsu = 0;

protected:
    // ERangeError outside 1..the model's highest horse number.
    int CheckHorse(int horse) const;
    const TMemberInfo& Runner(int leg, int horse) const;
    // "ritsu >= coefficient x average", the product rounded to 2 decimals;
    // a coefficient text that is not a number counts as 0.
    static bool IsOverAverage(const std::string& keisuText, double ritsu, double average);
    // Whether the day of leg 1 is before 2014-06-07, where the payout rate and
    // the estimated-odds cap of the pools change.
    bool BeforeRateChange() const;
    // The estimated-odds cap (odds x10) of the day.
    int32_t SuiteiOddsCap() const;
    // Odds x10 = payout rate x num / (share x den), rounded half up; 0 when
    // there is no share, the cap (SuiteiOddsCap) when the share is below 1e-8
    // or the odds exceed it, at least 10.
    int32_t SuiteiOddsOf(double share, double num, double den, int32_t cap) const;

    // A cell's hit rate adjusted: option 1 less HeikinTekichuRitsu x
    // gensanKeisu, option 2 times choseiKeisu (both x10000); never below 0.
    double AdjustTekichuRitsu(double ritsu, uint8_t option, int64_t gensanKeisu, int64_t choseiKeisu) const;

    // The latest usable line's date (and course); today-bounded when
    // notAfter is set. 0; -902 (warned); -900.
    static int32_t LatestRecordDate(const TDayRecordFile& file, bool notAfterToday, TDateTime& date,
                                    std::string* courseCode);
    // The day's record (of the course when given: a two-digit course code,
    // or one character naming the area the code begins with): the first
    // DayRecordLength characters of its line. 0; -902 (warned); -900
    // (logged).
    static int32_t ReadDayRecord(const TDayRecordFile& file, TDateTime date, const std::string* courseCode,
                                 std::string& record);
    // Course code and race number of leg i in a record.
    static std::string RecordCourse(const std::string& record, int leg);
    static uint8_t RecordRaceNo(const std::string& record, int leg);
    // The realtime odds of every leg named in the record, in order; the first
    // failure is warned with its text and returned.
    int32_t RequestLegOdds(const std::string& record, TDateTime date, bool jra);

    // The realtime odds of the legs of a record read with code read (its
    // code when not 0); a failure is logged. 0 or the code.
    int32_t ImportRecordOdds(int32_t read, const std::string& record, TDateTime date);

    // Every leg of the record, then the day's average and the table. formulas
    // holds one formula per leg; sim is the silent back-test form (no live
    // data, no ordering win rates, finishing-order probabilities always).
    // loaded 1 keeps the legs' runners, odds and index values and only
    // recomputes the win rates (the interactive load sets it). 0 or the
    // failing step's code.
    int32_t LoadLegs(const std::string& sisuCode, int32_t kind, TDateTime date, const std::string& record,
                     uint8_t useHosei, uint8_t* loaded, const int32_t* formulas, bool sim);

    // The legs' runner counts for a table; ERangeError above MaxHorse.
    int LegRunners(int leg) const;
    // A table of count cells, the failure logged. false: no memory.
    template <typename TCell>
    bool ResetTable(TJushoStore<TCell>& table, size_t count) const {
        if (table.Reset(count)) return true;
        ReportNoMemory(count);
        return false;
    }

    const TRaceLegsFamily& Family() const { return family_; }

private:
    // The steps of one leg's load.
    struct TLegLoad {
        std::string SisuCode;
        int32_t Kind = 0;
        TDateTime Date;
        uint8_t UseHosei = 0;
        uint8_t Loaded = 0;
        uint8_t Formula = 0;
        bool Sim = false;
        bool Finishing = false;
    };
    int32_t LoadLeg(int leg, const std::string& record, const TLegLoad& load);
    void ReportNoMemory(size_t count) const;

    TRaceLegsFamily family_;
    std::vector<bool> sisuRead_;
    int reached_ = 0;  // legs the last load began
};
