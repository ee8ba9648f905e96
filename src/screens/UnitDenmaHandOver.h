#pragma once
// What the race card hands to the windows of the betting road: the kaime
// sets and flags for the navigation, one line for the pack vote. The windows
// live in later folders; the shell installs the calls (TDenmaHooks).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One kaime set worked out from the check marks.
struct TDenmaKaimeSet {
    uint8_t Kakeshiki = 0;  // 0 empty, else 1-8
    uint8_t Hoshiki = 0;    // check-mark method code
    int32_t Tensu = 0;
    double Kitaichi = 0;    // percent

    bool operator==(const TDenmaKaimeSet&) const = default;
};

// TfrmBakenNavi: its set list emptied (or the window made), the rows added in
// order, then ExecNavi with the flags, and the window shown.
struct TDenmaNaviCall {
    uint8_t NaviKubun = 0;     // 1 投票, 2 投票→, 3 brackets
    uint8_t SisuReadFlag = 0;  // index (or correction) read flag of the product
    uint8_t OddsFlag = 0;
    int32_t SisuPos = -1;      // catalogue position of the product
    std::vector<TDenmaKaimeSet> Rows;
};

// TfrmPackTohyo: its list emptied (or the window made), this line added
// selected with unit amount 0, and the window shown.
struct TDenmaPackLine {
    std::string RaceDate;  // yyyymmdd
    std::string Course;
    std::array<std::string, 3> Masks;  // 18 characters "0"/"1" by horse number
    int RaceNo = 0;
    int Kakeshiki = 0;
    int Hoshiki = 0;  // IPAT method number
    int32_t Tensu = 0;
    bool Multi = false;
};
