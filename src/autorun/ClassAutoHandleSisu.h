#pragma once
// The index steps of the automatic run: the check at the start that every
// index file of the ticked conditions is on disk and whether one of the
// maker's own products is in use, the fetch of the race day's index just
// before a race through the headless download dialog, the race's fill rate
// written into the stored index and correction files of its area, the
// recomputation of the race's rates with a condition's hit-rate adjustment,
// and the composite-share listing. Installed into the run as its index check.
#include <cstdint>
#include <functional>
#include <string>

#include "autorun/UnitAutoHandleServices.h"

class TAutoHandle;
class TDownloadSteps;
class TRace;
struct _AutoHandleJokenRec;

class TAutoHandleSisu : public TAutoSisuCheck {
public:
    // The engine steps of the download dialog; nullptr: the real ones.
    TDownloadSteps* DownloadSteps = nullptr;
    // Fetches the region's fill-rate file and gives the race's line; 0 or a
    // failing code. Empty: the hidden download form does it.
    std::function<int32_t(const std::string& fileName, const std::string& raceKey, std::string& line)>
        FetchJusokuRitsu;

    int CheckSisuFiles(TAutoHandle& run) override;
    // Also sets the run's OwnSisuUsed.
    bool CheckOwnSisuUsed(TAutoHandle& run) override;

    int32_t DownloadChokuzenSisu(TAutoHandle& run, const std::string& sisuCode);

    // 0, the first failing code, or -999 after an exception.
    int32_t UpdateJusokuRitsu(TAutoHandle& run, const TRace& race, const std::string& productCode);
    // The fill-rate field of the first record of the race, written in place.
    // A short last record reads as its line filled up with blanks and, when it
    // is the race's, is written back whole; the other records keep every byte.
    // A file of any other layout is reported and left as it is. 0 or -999.
    int32_t WriteJusokuRitsuSisu(TAutoHandle& run, const TRace& race, const std::string& path,
                                 const std::string& line);
    int32_t WriteJusokuRitsuHosei(TAutoHandle& run, const TRace& race, const std::string& path,
                                  const std::string& line);

    static void CalcRates(TRace& race, int32_t sisuPos, const _AutoHandleJokenRec& joken, uint8_t option);
    static std::string MakeChoseiOptionText(int option, double keisu1, double keisu2);
    // The fraction of runners whose composite share is 0 (0 without runners).
    static double OutputGoseiShare(TAutoHandle& run, const TRace& race);

    // A fill-rate line that can be written: at least 33 bytes, characters 13
    // to 33 single-byte printable ones.
    static bool IsJusokuRitsuLine(const std::string& line);

private:
    int32_t WriteRecord(TAutoHandle& run, const TRace& race, const std::string& path, const std::string& line,
                        size_t recordLength, size_t keyOffset, size_t fieldOffset, bool crLf);
};
