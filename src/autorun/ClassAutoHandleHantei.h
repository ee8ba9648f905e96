#pragma once
// Hit judgement of the automatic run: which tickets of this run won in a
// race (the run's own records of the vote-history day file against the
// race's payout row), the run's payout total, the result mail of the
// judgement, and the results mail of every processed race. Installed as the
// run's judgement by the automatic-operation window.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "autorun/UnitAutoHandleServices.h"
#include "platform/DateTime.h"

class TAutoHandleListing;

class TAutoHandleHantei : public TAutoHantei {
public:
    // listing gives the finishing-order text of the mails.
    explicit TAutoHandleHantei(TAutoHandleListing& listing) : listing_(listing) {}

    // 0 judged (or no target condition); -900 no live data; -902 no payout
    // row yet or no record of this run; the day file's code; -999 after an
    // exception. Only 0 with a judgement sets HanteiZumi.
    int TekichuHantei(TAutoHandle& run, size_t index) override;
    // Failures are logged without a dialog; SeisekiMail then stays set.
    void SendSeisekiMail(TAutoHandle& run, size_t index) override;

    // Sorts the vote logs into day files, then reads the day file of the
    // course's kind and the date into DayLines. 0 with lines; -902 when the
    // file is missing or empty (a missing file keeps the previous lines);
    // -999 after an exception.
    int LoadTohyoRirekiDayFile(const std::string& courseCode, TDateTime date);

    std::vector<std::string> DayLines;
    // The hit lines of the last judged race.
    std::vector<std::string> TekichuLines;

private:
    int Judge(TAutoHandle& run, size_t index);
    TAutoHandleListing& listing_;
};
