#pragma once
// The model of one WIN5 day: the five designated JRA races (legs) and a
// table with one cell for every choice of one runner per leg, holding whether
// the choice can still win, its estimated odds, its hit rate from the win
// rates and a second hit rate from the ordering win rates (the sort key).
//
// The table is allocated when it is first built, sized by the legs' runner
// counts (at most 18^5 = 1,889,568 cells for JRA legs, 45 MB), reused by
// later builds that fit it and freed by ReleaseKumibanTable or the
// destructor. Horse numbers 1..24 address it as the race object does; a
// number beyond a leg's runners reads as an empty cell.
#include <array>
#include <cstdint>
#include <string>

#include "race/ClassRaceLegs.h"

struct _JushoCell {
    uint8_t Valid = 0;        // 1 = every runner of the combination starts
    int32_t SuiteiOdds = 0;   // x10; 0 = none
    double TekichuRitsu = 0;  // percent
    double SortTekichuRitsu = 0;
};

class TRaceWin5 : public TRaceLegs {
public:
    static constexpr int Legs = 5;
    static constexpr uint8_t MaxHorse = 24;

    TRaceWin5();

    // The last day in the WIN5 file dated today or earlier. 0; -902 (warned:
    // no file, no line, no such line); -900 on a failure.
    static int32_t GetLatestWin5Date(TDateTime& date);
    // The day's line of the WIN5 file, 7,215 characters. 0; -902 (warned);
    // -900 (logged).
    static int32_t ReadWin5Record(std::string& record, TDateTime date);
    // The realtime odds of the day's five legs through the JV-Link window.
    // 0, the record reader's code or the first failing request's (warned).
    int32_t ImportSokuhoOdds(TDateTime date);
    // The five legs of the record, then the table. loaded 1 keeps the legs'
    // runners, odds and index values and only recomputes the win rates; the
    // load sets it to 1. 0 or the failing step's code (warned).
    int32_t LoadWin5Races(const std::string& sisuCode, int32_t kind, TDateTime date, const std::string& record,
                          uint8_t useHosei, uint8_t& loaded, const std::array<int32_t, Legs>& formulas);
    // The back-test load with one formula for every leg; silent.
    int32_t LoadWin5RacesSim(const std::string& sisuCode, int32_t kind, TDateTime date, const std::string& record,
                             uint8_t useHosei, uint8_t formula);

    void ClearKumibanTable() override;
    int32_t CalcKumibanTable(int32_t kind) override;
    void ReleaseKumibanTable() override;
    void CalcSuiteiOdds(int h1, int h2, int h3, int h4, int h5);
    void CalcTekichuRitsu(int h1, int h2, int h3, int h4, int h5, int32_t kind);
    void CalcSortTekichuRitsu(int h1, int h2, int h3, int h4, int h5, int32_t kind);
    void CalcHeikinTekichuRitsu() override;
    void SetHaraimodoshiRitsu() override;

    bool IsValidKaime(int h1, int h2, int h3, int h4, int h5) const;
    int32_t GetSuiteiOdds(int h1, int h2, int h3, int h4, int h5) const;
    double GetSortTekichuRitsu(int h1, int h2, int h3, int h4, int h5) const;
    // Option 1 subtracts the average x gensanKeisu, option 2 multiplies by
    // choseiKeisu (both x10000); never below 0.
    double GetTekichuRitsu(int h1, int h2, int h3, int h4, int h5, uint8_t option, int64_t gensanKeisu,
                           int64_t choseiKeisu) const;
    // No runner of any leg has a combined index above 0 in SisuKind.
    bool IsSisuAllZero() const;

    double GetHeikinTanshoRitsu(int leg) const { return Leg(leg).HeikinTekichuRitsu[1]; }
    double LegHeikinRitsu(int leg) const override { return GetHeikinTanshoRitsu(leg); }

private:
    // nullptr for a horse beyond its leg's runners (an empty cell).
    const _JushoCell* Cell(int h1, int h2, int h3, int h4, int h5) const;
    _JushoCell& CellToWrite(int h1, int h2, int h3, int h4, int h5);

    TJushoStore<_JushoCell> table_;
    std::array<int, Legs> dims_{};
};
