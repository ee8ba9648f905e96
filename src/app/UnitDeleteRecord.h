#pragma once
// The record deletion by a range of dates, without the dialog: the check of
// the six date boxes and the four delete statements. The dialog (FormDelete)
// shows what this reports.
#include <functional>
#include <string>

#include "platform/Database.h"
#include "platform/DateTime.h"

// What the dialog's controls hold.
struct TDeleteInput {
    bool Race = true;   // chkRace: races, runners and payouts
    bool Hanro = true;  // chkHanro: slope training
    std::string YY1, MM1, DD1, YY2, MM2, DD2;
};

// First day of the range: no year gives 0001-01-01, a year only its 1 January,
// year and month the first of the month, all three that day. False for an
// impossible date.
bool GetStartDate(int year, int month, TDateTime& out, int day);

// The checks in their order, each failing with a warning box; focus gets the
// name of the control to focus. A start after the end is refused too. Then
// the final question: 0 on Yes with start and end set, else -900.
int CheckDeleteInput(const TDeleteInput& input, std::string& focus, TDateTime& start, TDateTime& end);

// The four delete statements on the data module's connections.
class TRecordDeleter {
public:
    TRecordDeleter(TDatabase& conRace, TDatabase& conRacese, TDatabase& conTrain);

    TStatement qryRace, qryRacese, qryHaraimodoshi, qryHanro;
    bool Canceled = false;
    TDateTime StartDate, EndDate;
    // The bar: SetBarMax(n) sets the maximum and position 0, SetBarPos the position.
    std::function<void(int)> SetBarMax, SetBarPos;

    // Runs the chosen statements in order; a cancel stops before the next one
    // (earlier deletions stay: each commits on its own). True when all ran
    // and "レコード削除を完了しました" was shown.
    bool ExecDelete(bool race, bool hanro);
    // One statement with the dates bound as dates; false when cancelled.
    bool ExecDeleteQuery(TStatement& statement, const std::string& name1, const std::string& name2);

private:
    void Bar(int pos);
    int position_ = 0;
};
