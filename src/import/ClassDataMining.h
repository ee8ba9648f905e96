#pragma once
// Turns one data-mining record (DM: predicted times, TM: match scores) into a
// value per horse number on a 40..90 scale, so the race model can read them
// like an index: standardised scores, ranks, a flattened top, strictly
// falling values and a total kept inside a band set by the runner count.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct _SisuInfo {
    std::string Umaban;  // the two characters as read
    int32_t Value = 0;
};

struct _DMInfo {
    std::string Umaban;
    int32_t RawTime = 0;  // the five digits m ss ff as one integer
    int32_t Score = 0;
    int32_t AdjustedScore = 0;
    int32_t Rank = 0;
};

struct _TMInfo {
    std::string Umaban;
    int32_t RawScore = 0;
    int32_t Score = 0;
    int32_t AdjustedScore = 0;
    int32_t Rank = 0;
};

class TDataMining {
public:
    static constexpr int MaxRunners = 18;
    static constexpr size_t DMRecordLength = 303;
    static constexpr size_t TMRecordLength = 141;

    // Write the values of the record's horses 1..n as "##.0" into bytes
    // 14+4(h-1) .. 17+4(h-1) (1-based) of the work record; nothing else of it
    // changes. 0; -900 when the entries cannot be read (logged as
    // "ClassFilesJV - SetWrkDM"/"SetWrkTM" with the race key; the work record
    // is then untouched). A horse number that is not a number met while
    // ranking or writing throws to the caller.
    int CalcDM(std::string& work, const std::string& dmRecord);
    int CalcTM(std::string& work, const std::string& tmRecord);

    // Points budget above 40 for n runners.
    static int32_t GetTotalPoint(int n);
    // m ss ff (as one integer) to hundredths of a second.
    static int32_t DMTimeToValue(int32_t rawTime);
    // The flattened top: rank 1 capped at 90; from rank 2 a score of 65 or
    // more loses ceiling(r * (r / 10 + 1)).
    static int32_t AdjustByRank(int32_t score, int rank);

    // The steps, in calling order.
    void ClearWork();
    int SetWrkDM(const std::string& dmRecord);
    int SetWrkTM(const std::string& tmRecord);
    void CalcScoreDM();
    void CalcScoreTM();
    void RankDM();
    void RankTM();
    void OrderDM();
    void OrderTM();
    void KeepDescending();
    void AdjustTotal();

    int RunnerCount = 0;
    std::array<_SisuInfo, MaxRunners> Slots;  // Slots[r - 1]: the runner of rank r
    long double Mean = 0;
    long double StdDev = 0;
    std::array<_DMInfo, MaxRunners> DMEntries;
    std::vector<double> DMValues;
    std::array<_TMInfo, MaxRunners> TMEntries;
    std::vector<double> TMValues;

private:
    // Scores from the values; k is the spread constant of the kind, sign +1
    // when a higher value is better.
    std::vector<int32_t> Scores(const std::vector<double>& values, long double k, int sign);
    void WriteValues(std::string& work) const;
};

// The one scorer, created and freed by the data-mining file writer.
extern TDataMining* gDataMining;
