/*
 * Works out which past periods a user may pick and turns the pick into a span, year and month.
 * Setup fills the row texts and, in step with them, the period entries from today's date and the
 * first month with data; Choose then maps a tab and row back to its entry, so it depends on a
 * Setup that went through. CheckKakoStart stands apart: it validates a typed start month and
 * builds the start time.
 */
#include "index/UnitKakoData.h"

#include <cstdio>

#include "app/jString.h"
#include "index/ClassDownload.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"

namespace {

void Warn(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
}

template <class... Args>
std::string Format(const char* format, Args... args) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

}  // namespace

bool TKakoDataSelectList::YearsOnly() const { return TDownload::IsMakerProduct(SisuCode.substr(0, 3)); }

bool TKakoDataSelectList::Setup(TDateTime today) {
    MonthRows.clear();
    ThreeMonthRows.clear();
    YearRows.clear();
    YearEntries.clear();
    Entries = {};
    MonthVisible = ThreeMonthsVisible = YearVisible = false;
    // A first month that is not six digits of a real month cannot bound the
    // lists (a month 0 or 13 would list months that do not exist).
    const int fm = AllDigits(FirstMonth) && FirstMonth.size() == 6 ? std::stoi(FirstMonth.substr(4, 2)) : 0;
    if (fm < 1 || fm > 12) {
        Warn("提供年月の桁数が正しくありません");
        return false;
    }
    const int fy = std::stoi(FirstMonth.substr(0, 4));
    const int y = YearOf(today), m = MonthOf(today);
    if (fy > y) {
        Warn("提供年がシステム年を過ぎています");
        return false;
    }
    const bool yearsOnly = YearsOnly();

    // In January no month of this year is over, and none is when the data start in the current
    // month. In August, with data since last year, the rows run from 7 down to 1.
    MonthVisible = m != 1 && (fy < y || fm < m) && !yearsOnly;
    if (MonthVisible) {
        const int first = fy == y ? fm : 1;
        for (int month = m - 1, i = 0; month >= first; --month, ++i) {
            MonthRows.push_back(Format(" %4d年%2d月分", y, month));
            Entries.at(static_cast<size_t>(i)) = {y, static_cast<uint8_t>(month)};
        }
    }

    // Counts the quarters that are over: August gives (8 - 1) / 3 = 2, so the rows are months 4 to
    // 6, then 1 to 3.
    const int quarters = (m - 1) / 3;
    // Rounds up to the first quarter with data from its start: a first month of February gives (2
    // - 1 + 2) / 3 = 1, so the oldest row is April to June.
    const int firstQuarter = fy == y ? (fm - 1 + 2) / 3 : 0;
    ThreeMonthsVisible = quarters > firstQuarter && !yearsOnly;
    if (ThreeMonthsVisible) {
        for (int k = quarters - 1, t = 0; k >= firstQuarter; --k, ++t) {
            const int start = 3 * k + 1;
            ThreeMonthRows.push_back(Format("%4d年%2d～%2d月分", y, start, start + 2));
            Entries.at(12 + static_cast<size_t>(t)) = {y, static_cast<uint8_t>(start)};
        }
    }

    YearVisible = true;
    // The running year is offered for whole-year products; others list finished years. The list
    // may be empty, which Choose catches by its size.
    for (int year = yearsOnly ? y : y - 1; year >= fy; --year) {
        YearRows.push_back(Format("%4d年分", year));
        YearEntries.push_back({year, 0});
    }
    return true;
}

bool TKakoDataSelectList::Choose(int tab, int row, TKakoChoice& choice) const {
    if (row < 0) return false;
    const size_t r = static_cast<size_t>(row);
    switch (tab) {
        case 0:
            if (!MonthVisible || r >= MonthRows.size()) return false;
            choice = {1, Entries.at(r).Year, Entries.at(r).Month};
            return true;
        case 1:
            if (!ThreeMonthsVisible || r >= ThreeMonthRows.size()) return false;
            choice = {2, Entries.at(12 + r).Year, Entries.at(12 + r).Month};
            return true;
        case 2:
            if (!YearVisible || r >= YearEntries.size()) return false;
            choice = {3, YearEntries[r].Year, 0};
            return true;
        default:
            return false;
    }
}

bool CheckKakoStart(const std::string& yearText, const std::string& monthText, const std::string& firstMonth,
                    std::string& fromTime) {
    if (yearText.empty()) {
        Warn("取得開始年月の年を入力してください。");
        return false;
    }
    if (monthText.empty()) {
        Warn("取得開始年月の月を入力してください。");
        return false;
    }
    // Pasted text is checked as typed text is: only digits count.
    const int month = AllDigits(monthText) && monthText.size() <= 2 ? std::stoi(monthText) : 0;
    if (month < 1 || month > 12) {
        Warn("取得開始年月の月は1～12の間で指定してください。");
        return false;
    }
    const std::string ym = yearText + Format("%.2d", month);
    const bool readable = AllDigits(yearText) && yearText.size() <= 4;
    const long long first = AllDigits(firstMonth) && firstMonth.size() <= 9 ? std::stoll(firstMonth) : 0;
    // Compared as yyyymm numbers: year 23 and month 4 give 2304, below a first month of 201001,
    // and are refused. Testing readable first keeps stoll away from text it would throw on.
    if (!readable || std::stoll(ym) < first) {
        Warn("取得開始年月は" + firstMonth.substr(0, 4) + "年" + (firstMonth.size() > 4 ? firstMonth.substr(4, 2) : "") +
             "月以降を指定してください。");
        return false;
    }
    fromTime = ym + "01000000";
    return true;
}
