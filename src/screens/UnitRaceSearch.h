#pragma once
// The race search: by race day, the schedule of the latest race days with
// their venues and graded races, the venue boxes of the chosen day and the
// date query; by conditions, the condition page (UnitRaceSearchJoken) and its
// query; the search run that fills the result records, and the hand-over of
// the results to the race card and the race list. The window (FormRaceSearch) is a thin view
// over TRaceSearchPresenter.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "screens/UnitRaceSearchJoken.h"

class TQuery;

// One schedule row.
struct TKaisaibiInfo {
    TDateTime Date;
    bool Valid = false;
    std::array<bool, 85> Jomei{};                   // [1..84] the venue races that day
    std::array<std::string, 85> GradeRaceName;      // [1..84]
    std::array<std::string, 85> GradeCode;          // [1..84]
    std::array<std::string, 14> JomeiCode;          // [1..13] "%.2d", "" when unused
};

// One search result.
struct TKensakuRec {
    std::string DataKubun;
    TDateTime KaisaiDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    std::string KyosomeiRyaku;
    uint8_t TorokuTosu = 0;
    std::string HassoJikoku;  // hhmm
    uint8_t ShussoTosu = 0;
    uint8_t ShubetsuCode = 0;
    int16_t JokenCode = 0;
    uint8_t TrackCode = 0;
    int16_t Kyori = 0;
    std::string JusokuRitsu;                 // "%3d"
    std::array<std::string, 7> ShosoRitsu;   // [1..6]
};

// What the search needs of the race card. The race card implements it; the
// program installs RaceCardProvider, which finds the open card or creates it
// (owned by the application, so closing the search leaves it open).
class TRaceCardHandOver {
public:
    virtual ~TRaceCardHandOver() = default;
    virtual void SetRaceKeyCount(int count) = 0;
    virtual void SetRaceKey(int index, const std::string& keibajoCode, const std::string& hassoJikoku,
                            uint8_t raceNo, TDateTime kaisaiDate) = 0;
    virtual void SetupTimers() = 0;
    virtual int ShowRace(int index) = 0;
    // Brings the card's window to the front.
    virtual void ShowCard() = 0;
};

// nullptr while the program has no race card to hand results to.
extern std::function<TRaceCardHandOver*()> RaceCardProvider;

class TRaceSearchPresenter;

// What the search needs of the race list window (FormRaceBrowse).
class TRaceListHandOver {
public:
    virtual ~TRaceListHandOver() = default;
    // Takes the search's results: 0 or -900.
    virtual int ShowList(const TRaceSearchPresenter& search) = 0;
    virtual void CloseList() = 0;
};

// A venue box of the date page.
struct TJomeiBox {
    bool Visible = false;
    bool Checked = false;
    std::string Caption;
};

class TRaceSearchPresenter {
public:
    static constexpr int kScheduleRows = 17;
    static constexpr int kJomeiBoxes = 13;

    std::array<TKaisaibiInfo, kScheduleRows> KaisaibiInfo;
    int KaisaibiCount = 0;
    std::vector<TKensakuRec> KensakuRec;
    int KensakuCount = 0;
    std::array<TJomeiBox, kJomeiBoxes + 1> Jomei;  // [1..13]
    // Set when a failed query wants the focus on the first venue box.
    bool FocusFirstJomei = false;

    // The condition page. While ByJoken is set the runs use its query and
    // filters instead of the date page's (the row is then unused).
    TRaceSearchJokenPage JokenPage;
    bool ByJoken = false;
    // The control a refused condition wants focused; empty for none.
    std::string JokenFocus;
    // The progress window of the condition page's run.
    std::function<void()> BeginWait, EndWait;

    // Reads the schedule from the race table: the 17 latest race days up to
    // today + 3. 0, or -999 (the rows read so far stay).
    int LoadSchedule();
    // The display rows: 開催日, 競馬場, 重賞.
    std::vector<std::array<std::string, 3>> ScheduleRows() const;
    static std::string DateText(TDateTime date);

    // The venue boxes of a schedule row, ticked as the two group boxes say.
    void ShowJomeiBoxes(int row, bool chuo, bool chiho);
    // Re-applies one group box to its venues only.
    void ApplyChuo(int row, bool chuo) { ApplyGroup(row, true, chuo); }
    void ApplyChiho(int row, bool chiho) { ApplyGroup(row, false, chiho); }

    // Sets the date query of a schedule row: 0 or -900.
    int BuildDateQuery(int row, TQuery& query);
    // Checks the condition page and sets its query; the filters for the run.
    // 0, or -900 after the message (JokenFocus names the control).
    int BuildJokenQuery(TQuery& query, TSearchFilters& filters);
    // The shared run of the current page: 0 or -900 (-999 on a failure).
    int Run(int row, const TSearchFilters& filters = {});
    // Runs the search and hands every result to the race card: 0, -900 or -999.
    // The card comes from RaceCardProvider once the run succeeded.
    int ShowRaceCard(int row, const TSearchFilters& filters = {});
    // Runs the search and hands the results to the race list from the
    // provider, closing the list when it refuses them: 0, -900 or -999.
    int ShowRaceList(int row, const std::function<TRaceListHandOver*()>& provider,
                     const TSearchFilters& filters = {});

private:
    void ApplyGroup(int row, bool jra, bool ticked);
    void CloseWait();
    bool waiting_ = false;
    int RunQuery(TQuery& query, const TSearchFilters& filters);
};
