/*
 * Turns one race's raw times (DM) or raw scores (TM) into whole-number values and writes them into
 * the work record by horse number. CalcDM and CalcTM run the same chain: parse, scale around the
 * mean, rank, deduct by rank, force a strict fall, steer the total towards a budget, write. Each
 * step reads what the previous one left in the members, so the order is fixed and one object
 * handles one race at a time. A record that cannot be parsed is logged and gives -900 with the
 * work record untouched; failures in later steps reach the caller as exceptions.
 */
#include "import/ClassDataMining.h"

#include "import/UnitRecordFields.h"
#include "platform/Cp932.h"

#include <cfenv>
#include <cmath>

#include "app/ClassErrorLog.h"
#include "app/jString.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"

TDataMining* gDataMining = nullptr;

namespace {

constexpr size_t kEntriesFrom = 31;  // 0-based offset of the first entry
// Seven characters of a DM entry are read, two for the horse number and five for the time. A TM
// entry is used whole, two and four.
constexpr size_t kDMEntryLength = 15;
constexpr size_t kTMEntryLength = 6;
constexpr size_t kValuesFrom = 13;  // 0-based offset of horse 1's value in the work record

// The record as long as its kind; what lies beyond its end reads as blanks.
std::string Padded(const std::string& record, size_t length) {
    std::string out = record.substr(0, length);
    out.resize(length, ' ');
    return out;
}

// A value field: decimal digits only (no sign, blank or hexadecimal form).
int32_t DigitsToInt(const std::string& s) {
    int32_t v;
    if (!AllDigits(s) || !TryStrToInt32(s, v)) throw EConvertError("'" + s + "' is not a number");
    return v;
}

// A horse number: one or two digits, blank-padded on the left.
int32_t HorseNumber(const std::string& s) {
    // Only leading blanks are skipped: " 7" gives 7, while "7 " is refused.
    size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) throw EConvertError("'" + s + "' is not a horse number");
    return DigitsToInt(s.substr(i));
}

// Nearest integer, a half going to the even neighbour.
int32_t NearestEven(long double x) {
    // Checked before the cast, because converting a value outside the int32_t range is undefined.
    if (!std::isfinite(x) || x > 2147483647.0L || x < -2147483648.0L) throw EIntOverflow();
    int saved = std::fegetround();
    // nearbyintl follows the current rounding mode, so it is set here and put back afterwards. 2.5
    // becomes 2 and 3.5 becomes 4.
    std::fesetround(FE_TONEAREST);
    long double r = std::nearbyintl(x);
    std::fesetround(saved);
    return static_cast<int32_t>(r);
}

// Ceiling of a / b for a >= 0, b > 0.
int32_t CeilDiv(int32_t a, int32_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// The deduction of AdjustByRank for ranks 2 to 18: ceiling(r * (r / 10 + 1)).
constexpr int32_t kRankDeduction[19] = {0, 0, 3, 4, 6, 8, 10, 12, 15, 18, 20, 24, 27, 30, 34, 38, 42, 46, 51};

// Whether a beats b, or ties with it and has the lower horse number.
template <typename Entry, typename Better>
void Rank(Entry* entries, int n, Better better) {
    // A rank is one plus the number of entries that come before this one. With distinct horse
    // numbers the ranks are 1 to n without gaps, which OrderDM and OrderTM need to fill every
    // slot. Times 100, 100, 90 for horses 1, 2, 3 give ranks 2, 3, 1.
    for (int i = 0; i < n; ++i) {
        int32_t rank = 1;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            if (better(entries[j], entries[i])) ++rank;
            else if (!better(entries[i], entries[j]) && HorseNumber(entries[j].Umaban) < HorseNumber(entries[i].Umaban))
                ++rank;
        }
        entries[i].Rank = rank;
    }
}

}  // namespace

// The points above the floor of 40 that a field of n shares in total: none up to 4 runners, 120
// for 5, ten more per runner up to 190 for 12, then 200.
int32_t TDataMining::GetTotalPoint(int n) {
    static constexpr int32_t kBudget[] = {0, 0, 0, 0, 0, 120, 130, 140, 150, 160, 170, 180, 190};
    if (n < 0) return 0;
    if (n > 12) return 200;
    return kBudget[n];
}

// Makes the digits linear in hundredths of a second, so that differences and the mean are
// meaningful: 13456 is 1 minute 34.56 seconds and becomes 9456.
int32_t TDataMining::DMTimeToValue(int32_t rawTime) {
    int32_t m = rawTime / 10000, ss = rawTime / 100 % 100, ff = rawTime % 100;
    return CheckedAdd(CheckedMul(CheckedAdd(CheckedMul(60, m), ss), 100), ff);
}

// The best horse is only capped at 90. Others lose points from a score of 65 up: 70 at rank 5
// becomes 62, while 64 stays 64.
int32_t TDataMining::AdjustByRank(int32_t score, int rank) {
    if (rank == 1) return std::min<int32_t>(score, 90);
    if (rank < 2 || rank > MaxRunners) throw ERangeError();
    return score >= 65 ? CheckedSub(score, kRankDeduction[rank]) : score;
}

// Must run before a record is parsed: the value vectors are filled by push_back, so leftovers of
// an earlier race would enter the mean.
void TDataMining::ClearWork() {
    RunnerCount = 0;
    Slots.fill({});
    Mean = 0;
    StdDev = 0;
    DMEntries.fill({});
    DMValues.clear();
    TMEntries.fill({});
    TMValues.clear();
}

std::vector<int32_t> TDataMining::Scores(const std::vector<double>& values, long double k, int sign) {
    const int n = static_cast<int>(values.size());
    std::vector<int32_t> scores;
    // Leaves before the divisions by n. A record without runners is no error and yields no values
    // to write.
    if (n == 0) return scores;
    if (n == 1) {
        // One value has no spread and n - 1 would be zero. Its distance from the mean is 0, so the
        // score is 40.
        Mean = StdDev = values[0];
    } else {
        long double sum = 0;
        for (double x : values) sum += x;
        Mean = sum / n;
        long double squares = 0;
        for (double x : values) squares += (Mean - x) * (Mean - x);
        StdDev = std::sqrt(squares / (n - 1));
    }
    // Equal values give a deviation of zero, which would be divided by below. With 1 instead each
    // spread is 0, and five equal runners all score 120 / 5 + 40 = 64.
    if (StdDev == 0) StdDev = 1;
    // The width grows with the root of the deviation, held between 7 and 30. A deviation of 100
    // with k = 1.55 gives 10 * 1.55 = 15.5.
    long double w = std::sqrt(StdDev);
    if (w < 7) w = 7;
    else if (w > 30) w = 30;
    else w = w * k;
    const int32_t base = GetTotalPoint(n) / n;
    for (double x : values) {
        // With that width, a value one deviation better than the mean gains 15.5 * 1.55 = 24.025,
        // rounded to 24. In a field of ten the score is 17 + 24 + 40 = 81.
        int32_t spread = NearestEven(w * (sign * (x - Mean)) * k / StdDev);
        scores.push_back(CheckedAdd(CheckedAdd(base, spread), 40));
    }
    return scores;
}

int TDataMining::SetWrkDM(const std::string& dmRecord) {
    try {
        std::string rec = Padded(dmRecord, DMRecordLength);
        for (int i = 0; i < MaxRunners; ++i) {
            std::string entry = rec.substr(kEntriesFrom + i * kDMEntryLength, kDMEntryLength);
            std::string umaban = entry.substr(0, 2);
            // The first blank horse number ends the list, which keeps entries, values and
            // RunnerCount aligned by index.
            if (JTrim(umaban).empty()) break;
            _DMInfo& e = DMEntries[i];
            HorseNumber(umaban);  // refused here, before the work record is touched
            e.Umaban = umaban;
            e.RawTime = DigitsToInt(entry.substr(2, 5));
            DMValues.push_back(DMTimeToValue(e.RawTime));
            RunnerCount = i + 1;
        }
        CalcScoreDM();
        return 0;
    } catch (const std::exception& e) {
        std::string key = RecordRaceKey(dmRecord);
        if (gErrorLog) {
            gErrorLog->Error(-900, "ClassFilesJV - SetWrkDM", EscapeControlBytes(e.what()), EscapeControlBytes(key));
            gErrorLog->Add(RecordForLog(key));
        }
        return -900;
    }
}

int TDataMining::SetWrkTM(const std::string& tmRecord) {
    try {
        std::string rec = Padded(tmRecord, TMRecordLength);
        for (int i = 0; i < MaxRunners; ++i) {
            std::string entry = rec.substr(kEntriesFrom + i * kTMEntryLength, kTMEntryLength);
            std::string umaban = entry.substr(0, 2);
            if (JTrim(umaban).empty()) break;
            _TMInfo& e = TMEntries[i];
            HorseNumber(umaban);  // refused here, before the work record is touched
            e.Umaban = umaban;
            e.RawScore = DigitsToInt(entry.substr(2, 4));
            TMValues.push_back(e.RawScore);
            RunnerCount = i + 1;
        }
        CalcScoreTM();
        return 0;
    } catch (const std::exception& e) {
        std::string key = RecordRaceKey(tmRecord);
        if (gErrorLog) {
            gErrorLog->Error(-900, "ClassFilesJV - SetWrkTM", EscapeControlBytes(e.what()), EscapeControlBytes(key));
            gErrorLog->Add(RecordForLog(key));
        }
        return -900;
    }
}

void TDataMining::CalcScoreDM() {
    std::vector<int32_t> scores = Scores(DMValues, 1.55L, -1);  // a faster time scores higher
    for (size_t i = 0; i < scores.size(); ++i) DMEntries.at(i).Score = scores[i];
}

void TDataMining::CalcScoreTM() {
    // The higher raw score is the better one, so the sign is positive, in step with the comparison
    // in RankTM.
    std::vector<int32_t> scores = Scores(TMValues, 1.225L, +1);
    for (size_t i = 0; i < scores.size(); ++i) TMEntries.at(i).Score = scores[i];
}

void TDataMining::RankDM() {
    // Compares raw times, not scores, so that horses whose scores round to the same number keep
    // their real order.
    Rank(DMEntries.data(), RunnerCount, [](const _DMInfo& a, const _DMInfo& b) { return a.RawTime < b.RawTime; });
}

void TDataMining::RankTM() {
    Rank(TMEntries.data(), RunnerCount, [](const _TMInfo& a, const _TMInfo& b) { return a.RawScore > b.RawScore; });
}

void TDataMining::OrderDM() {
    for (int r = 1; r <= RunnerCount; ++r)
        for (int i = 0; i < RunnerCount; ++i)
            if (DMEntries[i].Rank == r) {
                DMEntries[i].AdjustedScore = AdjustByRank(DMEntries[i].Score, r);
                // From here on Slots carries the values, best horse first; later corrections do
                // not go back to the entries.
                Slots[r - 1] = {DMEntries[i].Umaban, DMEntries[i].AdjustedScore};
                break;
            }
    // The deductions can turn the order round: 70 at rank 5 falls to 62, below an untouched 64 at
    // rank 6.
    KeepDescending();
}

void TDataMining::OrderTM() {
    for (int r = 1; r <= RunnerCount; ++r)
        for (int i = 0; i < RunnerCount; ++i)
            if (TMEntries[i].Rank == r) {
                TMEntries[i].AdjustedScore = AdjustByRank(TMEntries[i].Score, r);
                Slots[r - 1] = {TMEntries[i].Umaban, TMEntries[i].AdjustedScore};
                break;
            }
    KeepDescending();
}

// The first pass lowers each value that is not below its predecessor; the second lifts from the
// bottom to at least 40 and pushes predecessors up where needed. 41, 45, 30 becomes 41, 40, 30 and
// then 42, 41, 40. AdjustTotal relies on this strict fall.
void TDataMining::KeepDescending() {
    const int n = RunnerCount;
    for (int r = 1; r <= n - 1; ++r)
        if (Slots[r].Value >= Slots[r - 1].Value) Slots[r].Value = CheckedSub(Slots[r - 1].Value, 1);
    for (int r = n; r >= 2; --r) {
        if (Slots[r - 1].Value < 40) Slots[r - 1].Value = 40;
        if (Slots[r - 1].Value >= Slots[r - 2].Value) Slots[r - 2].Value = CheckedAdd(Slots[r - 1].Value, 1);
    }
}

void TDataMining::AdjustTotal() {
    const int n = RunnerCount;
    if (n == 0) return;
    int32_t s = 0;
    for (int r = 1; r <= n; ++r) s = CheckedAdd(s, CheckedSub(Slots[r - 1].Value, 40));
    const int32_t t = GetTotalPoint(n);
    // A total within 10 of the budget is left alone. Otherwise it is moved towards the nearer edge
    // of that band, not to the budget itself.
    if (s > t + 10) {
        // The tail: the slots from the bottom that already sit on the floor.
        int32_t f = 40;
        int r = n;
        // A closed run such as 42, 41, 40 at the bottom cannot be lowered without breaking the
        // strict fall or the floor, so it takes no share of the deduction.
        while (r >= 1 && Slots[r - 1].Value <= f) {
            f = Slots[r - 1].Value + 1;
            --r;
        }
        const int m = r;
        if (m == 0) return;  // cannot happen while the values fall strictly from 40 up
        // For 90, 85, 80, 75, 40 the sum is 170 against 120, so the four upper slots share 40 and
        // lose 10 each: 80, 75, 70, 65, 40, a sum of 130.
        const int32_t d = CeilDiv(s - t - 10, m);
        for (r = m; r >= 1; --r) {
            int32_t& v = Slots[r - 1].Value;
            // Works upwards with f as the lower limit, so a value stops at f + 1 when the full
            // deduction would reach the one below. The total may then stay above the band.
            v = v - d > f ? v - d : f + 1;
            f = v;
        }
    } else if (s < t - 10) {
        const int p = n / 3;
        if (p == 0) return;
        // Only the top third is raised. For 60, 55, 50, 45, 42, 40 the sum is 52 against 130, so
        // two slots should gain 34 each; the limit of 90 and the strict fall make them 90 and 89.
        const int32_t d = CeilDiv(t - 10 - s, p);
        int32_t g = 91;
        for (int r = 1; r <= p; ++r) {
            int32_t& v = Slots[r - 1].Value;
            v = CheckedAdd(v, d) < g ? v + d : g - 1;
            g = v;
        }
    }
}

void TDataMining::WriteValues(std::string& work) const {
    // Checked before the first replacement, so a short record is refused without being partly
    // written.
    if (work.size() < kValuesFrom + 4 * MaxRunners) throw ERangeError("The work record is too short");
    for (int h = 1; h <= RunnerCount; ++h)
        for (int r = 1; r <= RunnerCount; ++r)
            if (HorseNumber(Slots[r - 1].Umaban) == h) {
                // 57 becomes "57.0". A value of 100 would need five characters and shift the
                // fields behind it, so it is refused.
                std::string text = std::to_string(Slots[r - 1].Value) + ".0";  // "##.0"
                if (text.size() > 4) throw ERangeError("A data-mining value does not fit its four characters");
                text.insert(0, 4 - text.size(), ' ');
                // The place depends on the horse number, not the rank: horse 3 is written at
                // offset 13 + 8 = 21.
                work.replace(kValuesFrom + 4 * (h - 1), 4, text);
                break;
            }
}

int TDataMining::CalcDM(std::string& work, const std::string& dmRecord) {
    ClearWork();
    int rc = SetWrkDM(dmRecord);
    if (rc != 0) return rc;
    RankDM();
    OrderDM();
    AdjustTotal();
    WriteValues(work);
    return 0;
}

int TDataMining::CalcTM(std::string& work, const std::string& tmRecord) {
    // Slots, Mean and RunnerCount serve both kinds, so this also discards the results of an
    // earlier CalcDM on the same object.
    ClearWork();
    int rc = SetWrkTM(tmRecord);
    if (rc != 0) return rc;
    RankTM();
    OrderTM();
    AdjustTotal();
    WriteValues(work);
    return 0;
}
