#pragma once
// The model of one triple-umatan day (a NAR bet on first and second, in
// order, of three designated races): the three races and a table with one
// cell for every choice of first and second in each race, holding whether
// the choice can still win, its estimated odds and its hit rate from the
// races' finishing-order probabilities.
//
// Only ordered pairs of different runners have a cell (at most 240 per race,
// 240^3 = 13,824,000 cells of 16 bytes, 221 MB). The table is allocated when
// it is first built, reused by later builds that fit it and freed by
// ReleaseKumibanTable or the destructor. Horse numbers run 1..16; a pair of
// one runner twice or beyond its race's runners reads as an empty cell.
#include <array>
#include <cstdint>
#include <string>

#include "race/ClassRaceLegs.h"

struct TTripleUmatanCell {
    double TekichuRitsu = 0;  // percent
    int32_t SuiteiOdds = 0;   // x10; 0 = none
    uint8_t Valid = 0;        // 1 = both runners of every race start
};

class TRaceTripleUmatan : public TRaceLegs {
public:
    static constexpr int Legs = 3;
    static constexpr uint8_t MaxHorse = 16;

    TRaceTripleUmatan();

    // The last usable line of the triple-umatan file: its date and race 1's
    // course. 0; -902 (warned); -900 on a failure.
    static int32_t GetLatestTripleUmatanDate(TDateTime& date, std::string& courseCode);
    // The line of the day whose race 1 runs at the course, or in the area
    // when one character is given ("4" 南関東, "3" 門別: the code's first
    // character). 0; -902 (warned); -900 (logged).
    static int32_t ReadTripleUmatanRecord(const std::string& courseCode, std::string& record, TDateTime date);
    // The realtime odds of the three races through the NV-Link window.
    int32_t ImportSokuhoOdds(const std::string& courseCode, TDateTime date);
    // As the WIN5 loaders, with NAR odds and the races' finishing-order
    // probabilities after their win rates.
    int32_t LoadTripleUmatanRaces(const std::string& sisuCode, int32_t kind, TDateTime date,
                                  const std::string& record, uint8_t useHosei, uint8_t& loaded,
                                  const std::array<int32_t, Legs>& formulas);
    int32_t LoadTripleUmatanRacesSim(const std::string& sisuCode, int32_t kind, TDateTime date,
                                     const std::string& record, uint8_t useHosei, uint8_t formula);

    void ClearKumibanTable() override;
    int32_t CalcKumibanTable(int32_t kind) override;
    void ReleaseKumibanTable() override;
    void CalcSuiteiOdds(int f1, int s1, int f2, int s2, int f3, int s3);
    void CalcTekichuRitsu(int f1, int s1, int f2, int s2, int f3, int s3);
    void CalcHeikinTekichuRitsu() override;
    void SetHaraimodoshiRitsu() override;

    bool IsValidKaime(int f1, int s1, int f2, int s2, int f3, int s3) const;
    int32_t GetSuiteiOdds(int f1, int s1, int f2, int s2, int f3, int s3) const;
    // The cells carry no second hit rate: always 0.
    double GetSortTekichuRitsu(int f1, int s1, int f2, int s2, int f3, int s3) const;
    double GetTekichuRitsu(int f1, int s1, int f2, int s2, int f3, int s3, uint8_t option, int64_t gensanKeisu,
                           int64_t choseiKeisu) const;

    int32_t GetUmatanNinki(int race, int first, int second) const;
    double GetHeikinUmatanRitsu(int race) const { return Leg(race).HeikinTekichuRitsu[6]; }
    double LegHeikinRitsu(int race) const override { return GetHeikinUmatanRitsu(race); }

    // Harville's share in percent of first and second from their predicted
    // support rates in percent; 0 when the first takes everything.
    static double UmatanShare(double first, double second);

private:
    const TTripleUmatanCell* Cell(int f1, int s1, int f2, int s2, int f3, int s3) const;
    TTripleUmatanCell& CellToWrite(int f1, int s1, int f2, int s2, int f3, int s3);
    // The pair's place on its race's axis; -1 when it has no cell.
    int PairIndex(int race, int first, int second) const;

    TJushoStore<TTripleUmatanCell> table_;
    std::array<int, Legs> runners_{};
};
