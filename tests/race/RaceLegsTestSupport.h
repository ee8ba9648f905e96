#pragma once
// Day records of the WIN5 and triple-umatan files and legs filled by hand.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "RaceTestSupport.h"
#include "platform/Files.h"
#include "race/ClassRaceLegs.h"

// A 7,215-character record: data kind, date "yyyymmdd" and each leg's course
// code and race number.
inline std::string DayRecord(char kind, const std::string& date, const std::vector<std::pair<std::string, int>>& legs) {
    std::string r(DayRecordLength, ' ');
    r.replace(0, 2, "WF");
    r[2] = kind;
    r.replace(11, 8, date);
    for (size_t i = 0; i < legs.size(); ++i) {
        r.replace(21 + 8 * i, 2, legs[i].first);
        r.replace(23 + 8 * i, 4, "0101");
        char no[3];
        std::snprintf(no, sizeof no, "%.2d", legs[i].second);
        r.replace(27 + 8 * i, 2, no);
    }
    return r;
}

inline void WriteDayFile(const std::string& path, const std::vector<std::string>& lines) {
    ForceDirectories(ExtractFilePath(path));
    WriteFileAtomic(path, JoinLinesCrLf(lines));
}

// One runner of a hand-filled leg: predicted support rate, win rate and
// ordering win rate in percent, scratch flag.
struct THandRunner {
    double Shiji = 0, Ritsu = 0, SortRitsu = 0;
    uint8_t Scratch = 0;
};

inline void FillLeg(TRace& race, TDateTime date, const std::vector<THandRunner>& runners, int32_t kind = 0) {
    race.KaisaiDate = date;
    race.TorokuTosu = static_cast<uint8_t>(runners.size());
    for (size_t i = 0; i < runners.size(); ++i) {
        TMemberInfo& m = race.Members[static_cast<int>(i + 1)];
        m.YosoShijiRitsu = runners[i].Shiji;
        m.TanshoRitsu[kind] = Currency::FromDouble(runners[i].Ritsu);
        m.SortTanshoRitsu[kind] = Currency::FromDouble(runners[i].SortRitsu);
        m.ScratchFlag = runners[i].Scratch;
        m.Wakuban = static_cast<uint8_t>(i + 1);
    }
}
