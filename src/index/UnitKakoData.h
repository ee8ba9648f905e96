#pragma once
// The choices of the two past-data dialogs, without their windows: the period
// lists of the selection dialog (by month, by three months, by year) and the
// start-month check of the data-mining input dialog. Warnings go through the
// user-interface services.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

// A past period as the engine's past download takes it: span 1 month,
// 2 three months (month = the quarter's first month), 3 year (month 0).
struct TKakoChoice {
    uint8_t SpanKind = 0;
    int32_t Year = 0;
    int32_t Month = 0;
};

struct TKakoPeriod {
    int32_t Year = 0;
    uint8_t Month = 0;
};

class TKakoDataSelectList {
public:
    // Set by the caller before Setup.
    std::string FirstMonth;  // "yyyymm", the first month with past data
    std::string SisuCode;

    // Entries 0-11: rows of the month list; 12-15: rows of the three-month list.
    std::array<TKakoPeriod, 16> Entries{};
    std::vector<TKakoPeriod> YearEntries;
    std::vector<std::string> MonthRows, ThreeMonthRows, YearRows;
    bool MonthVisible = false, ThreeMonthsVisible = false, YearVisible = false;

    // Builds the lists for today's year and month; false after a warning
    // when the first month is unusable.
    bool Setup(TDateTime today);
    // The row of a tab (0 month, 1 three months, 2 year) as a choice; false
    // when the tab has no such row, so an empty list never reaches the engine.
    bool Choose(int tab, int row, TKakoChoice& choice) const;
    // Whole years only: the maker's products.
    bool YearsOnly() const;
};

// Checks the start year and month typed into the data-mining input dialog
// against the first month "yyyymm"; on success fromTime is "yyyymm01000000".
// Every refusal shows its warning first.
bool CheckKakoStart(const std::string& yearText, const std::string& monthText, const std::string& firstMonth,
                    std::string& fromTime);
