#pragma once
// What the automatic mode writes down of its purchases: the listing of one
// condition's tickets and of one account's merged bet lines (files in the
// run's folder, run-log lines, the race listing of test mode), the substitute
// bet types applied in a race, the hit information of a past-day simulation
// and the finishing-order text of the result mails. Lives beside the run
// whose day, folder, mode and log it uses.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"

class TAutoHandle;
class TTohyoKaime;

struct TTekichuStatWork {
    int64_t Konyu = 0;         // yen
    int64_t Haraimodoshi = 0;  // yen per 100 yen, summed
    int32_t RaceCount = 0;
    int32_t TekichuCount = 0;
};

// One extraction range of the editor as typed.
struct TJokenRangeState {
    std::string Lower, Upper;
    bool Range = false;  // the range box
};

// The condition editor's state that the purchase conditions of the hit
// information read; the editor window fills it.
struct TKonyuJokenState {
    std::string SisuText;      // the index combo
    int Haibun = 0;            // 0 均等買い, 1 的中率買い, 2 均等払い戻し
    std::string KingakuText;   // the amount box
    std::string SikiText;      // the win-rate formula combo
    bool YosoOdds = false;     // odds kind 予測
    bool HoseiNyuryoku = false;
    int ChoseiOption = 0;      // 0 none, 1 減算, 2 調整
    std::string ChoseiText1, ChoseiText2;
    bool HeikinTekichuRitsu = false;  // the 平均的中率 switch
    bool TanHeikin = false;           // the 単平均 switch of the hit-rate sum
    TJokenRangeState TekichuRitsu, Kitaichi, Hyoukachi, Odds, TekichuRitsuGokei, KitaichiGokei;
};

class TAutoHandleListing {
public:
    TAutoHandleListing(TAutoHandle& run, TTohyoKaime& kaime);
    TAutoHandleListing(const TAutoHandleListing&) = delete;
    TAutoHandleListing& operator=(const TAutoHandleListing&) = delete;

    std::vector<std::string> KaimeList;
    std::vector<std::string> RaceKaimeList;
    int64_t RaceKaimeCount = 0;
    int64_t RaceKaimeAmount = 0;
    std::vector<std::string> MatomeList;
    // (planned bet type, substitute bet type); (0, 0) ends the used part.
    std::array<std::array<uint8_t, 2>, 10> DaiyoList{};
    // Present only while a past-day simulation writes hit information.
    std::unique_ptr<std::vector<std::string>> TekichuList;
    std::array<TTekichuStatWork, 9> TekichuStat{};  // bet types 1-8
    bool TekichuJohoShutsuryoku = false;             // the 的中情報出力 box

    // The start of a race: the race listing and its counters.
    void ClearRaceKaimeList();

    // Listing files; a file that cannot be written raises.
    void OutputKaimeList(const std::string& courseCode, uint8_t raceNo, int32_t row, uint8_t jokenKakeshiki);
    void OutputMatomeList(const std::string& courseCode, uint8_t raceNo, int32_t patNo);
    std::string KaimeListFile(const std::string& courseCode, uint8_t raceNo, int32_t row) const;
    std::string MatomeListFile(const std::string& courseCode, uint8_t raceNo, int32_t patNo) const;

    void ClearDaiyoList();
    void AddDaiyo(uint8_t planned, uint8_t substitute);
    void OutputDaiyoList();
    std::string GetDaiyoText() const;

    void ClearTekichuStat();
    void AddKonyuJokenHtml(const TKonyuJokenState& state);
    void AddJokenRangeHtml(const std::string& label, const std::string& unit, const std::string& lower,
                           const std::string& upper, bool range);
    void AddHeaderHtml(const TKonyuJokenState& state);
    void AddTekichuHtml(const std::string& courseCode, uint8_t raceNo, uint8_t kakeshiki);
    void AddClosingHtml();

    // Never fails its caller: empty after an error.
    std::string MakeChakujunText(const std::string& courseCode, uint8_t raceNo, int runnerCount, TDateTime date);

private:
    std::string RaceTitle(const std::string& courseCode, uint8_t raceNo) const;
    void Log(const std::string& text, bool timed);
    void TekichuAdd(const std::string& line);

    TAutoHandle& run_;
    TTohyoKaime& kaime_;
};

// Text cut to at most n CP932 bytes without splitting a character, padded
// with blanks to n on the right (left false) or on the left.
std::string FitBytes(const std::string& text, size_t n, bool left);
