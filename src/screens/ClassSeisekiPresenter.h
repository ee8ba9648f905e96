#pragma once
// The logic of the results window (競走成績): the list of races it pages
// through, the race switch, the race read with its header, lap line and
// corner orders, the runners in finishing order, the two runner grids and
// the payout grid. The window (FormSeiseki) is its view; tests drive it
// through a view of their own.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "platform/GridCells.h"
#include "race/RaceHeaderView.h"

struct TSeisekiRaceKey {
    TDateTime RaceDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    uint8_t VideoAsked = 0;
    uint8_t VideoAvailable = 0;
};

struct TSeisekiRaceInfo {
    std::string DataKubun;
    TDateTime RaceDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    uint8_t TorokuTosu = 0;
    std::string GradeCode;
    std::string RaceComment;
    uint16_t TrackCode = 0;
    uint16_t Kyori = 0;
    std::string RaceMark;
};

struct TSeisekiInfo {
    uint8_t Chakujun = 0;
    uint8_t SortKey = 0;
    std::string ChakujunText;
    uint8_t Umaban = 0;
    uint8_t Wakuban = 0;
    int64_t KettoTorokuBango = 0;
    std::string Bamei;
    int32_t KishuCode = 0;
    std::string KishuName;
    double Futan = 0;
    uint8_t IjoKubun = 0;
    int32_t SohaTime = 0;
    std::string ChakusaText;
    std::string NinkiText;
    std::string Comment;
    std::string HorseMark;
    std::string KishuMark;
};

// What the presenter asks of the window.
class TSeisekiView {
public:
    virtual ~TSeisekiView() = default;
    virtual TRaceHeaderView& RaceHeader() = 0;
    virtual TGridCells& MainCells() = 0;     // grdSeisekiMain
    virtual TGridCells& CommentCells() = 0;  // grdSeisekiComment
    virtual TGridCells& HaitoCells() = 0;    // grdHaito
    virtual void SetRankColor(const std::string& rank) = 0;
    virtual void SetNaviButtons(bool priorVisible, bool nextVisible) = 0;
    // This window and the main window together.
    virtual void SetWindowsEnabled(bool enabled) = 0;
    virtual void SetMainGridVisible(bool visible) = 0;
    virtual void SetRaceComment(const std::string& text) = 0;
    virtual void SetLapTime(const std::string& text) = 0;
    // n 1..4: the corner label and the running order at that corner.
    virtual void SetCorner(int n, const std::string& corner, const std::string& order) = 0;
    // The payout cells are written: size the rows to their lines.
    virtual void HaitoFilled() = 0;
    // The video and course-picture steps of a race switch: at its start the
    // picture is hidden, the video check stopped and the video button
    // disabled; after the grids the button and the picture of the race.
    virtual void RaceSwitchStarting() {}
    virtual void ShowRaceVideoAndCourse() {}
};

class TSeisekiPresenter {
public:
    static constexpr int MaxUmaban = 24;
    static constexpr int MainColCount = 12;
    static constexpr int CommentColCount = 9;

    explicit TSeisekiPresenter(TSeisekiView& view, std::string caption = "競走成績");

    // Headers, widths and labels of the three grids (window creation).
    void SetupGrids();

    void SetRaceKeyCount(int count);
    void SetRaceKey(int position, const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate);
    // A position outside the list does nothing.
    void ShowRaceIndex(int position);
    void ShowSpotRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate);
    void Redisplay();
    void Prior();
    void Next();

    // The race switch: reads and shows the race at the current position.
    void ChangeRace();
    int32_t ReadRaceInfo();   // 0, -900, -999
    int32_t ReadSeiseki();    // 0, -900
    void DisplaySeiseki();
    void DisplayHaraimodoshi();

    // Finish text and display-order key of a runner.
    static void FinishTextAndKey(uint8_t ijoKubun, uint8_t chakujun, std::string& text, uint8_t& sortKey);
    // Display rows 1..n as (sort key, horse number): ascending by key, equal
    // keys in horse-number order.
    static std::vector<std::pair<uint8_t, uint8_t>> SortOrder(const std::vector<std::pair<uint8_t, uint8_t>>& pairs);
    // A payout slot's number as the grid shows it (bet type 1..8).
    static std::string FormatHaitoNumber(int betType, const std::string& number);

    static TCellAlign MainAlignment(int col, int row);
    static TCellAlign grdSeisekiCommentGetAlignment(int col, int row);
    static TCellAlign HaitoAlignment(int col, int row);

    const std::vector<TSeisekiRaceKey>& RaceKeys() const { return keys_; }
    int Position() const { return position_; }
    // The entry at the current position; nullptr outside the list.
    TSeisekiRaceKey* CurrentKey();
    bool Spot() const { return spot_; }
    const TSeisekiRaceInfo& RaceInfo() const { return raceInfo_; }
    const TSeisekiInfo& Seiseki(int umaban) const { return seiseki_.at(static_cast<size_t>(umaban)); }
    // The horse number of each display row 1.. (index 0 unused).
    const std::vector<std::pair<uint8_t, uint8_t>>& Order() const { return order_; }

    // The comment side (ClassSeisekiComment) plugs in here. OnLeaveRace runs
    // before every race switch (the save question; a failure keeps paging on
    // its race); OnRaceSwitch at its start; OnRaceShown once the runner grids
    // are filled.
    std::function<int32_t()> OnLeaveRace;
    std::function<void()> OnRaceSwitch;
    std::function<void()> OnRaceShown;

private:
    friend class TSeisekiComment;
    void ShowRaceIndex(int position, bool offerSave);
    int32_t LeaveRace();

    void Log(const std::string& text) const;
    std::string ErrorContent() const;
    const TSeisekiRaceKey& Current() const;
    void ColorRunnerCells(TGridCells& cells, int row, int markCol, const TSeisekiInfo& s) const;

    TSeisekiView& view_;
    std::string caption_;
    std::vector<TSeisekiRaceKey> keys_;
    int position_ = 0;
    bool spot_ = false;
    TSeisekiRaceInfo raceInfo_;
    std::array<TSeisekiInfo, MaxUmaban + 1> seiseki_;
    std::vector<std::pair<uint8_t, uint8_t>> order_;
};
