#pragma once
// Bet lines: the fixed-width digit texts that carry one voting instruction
// to a betting service, their masks and the display texts of the masks.
//
// Three layouts: IpatKaimeLine (72 characters, JRA through IPAT or UMACA),
// RakutenKaimeLine (90, regional races through Rakuten) and Win5KaimeLine
// (107, the five WIN5 legs). Inside the program a bet is held in program
// codes (bet type 1-8, method 0-8, partners of a one-axis wheel in mask 3);
// the regional layout's own codes and mask order exist only in the line.
#include <array>
#include <cstdint>
#include <string>

inline constexpr size_t IpatKaimeLineLength = 72;
inline constexpr size_t RakutenKaimeLineLength = 90;
inline constexpr size_t Win5KaimeLineLength = 107;
inline constexpr size_t UmabanMaskLength = 18;     // JRA and WIN5 masks
inline constexpr size_t UmabanMaskLengthNar = 24;  // regional masks

// ---- Masks ------------------------------------------------------------------

// 18 characters "0" with "1" at the horse number; all "0" for 0 or above 18.
std::string MakeUmabanFlag(uint8_t umaban);
// 24 characters "0" with "1" at the horse number; all "0" for 0 or above 16.
std::string MakeUmabanFlagNar(uint8_t umaban);

// The numbers of the masks as display text: each mask's numbers ascending
// joined by ","; mask 2 and mask 3 follow the separator of the bet type
// ("-", ">" for 馬単 and ３連単) when they are not empty. "3-5,7", "1>2>3".
std::string MaskToKumibanText(int kakeshiki, const std::array<std::string, 3>& masks);
// The five legs' numbers always joined by ">", also an empty leg: "1>2>>4>5".
std::string MaskToKumibanTextWin5(const std::array<std::string, 5>& masks);

// A method character as a number: a digit its value, any other character
// its code minus 55 ("A" -> 10). EConvertError for a text that is not one
// character.
uint8_t CodeCharToInt(const std::string& code);

// ---- Program and regional codes ---------------------------------------------

// Regional method code of a program method (0-8) for a program bet type
// (1-8): 0 -> 0, 1 -> 9, 2 -> 3 (4 for 馬単 and ３連単), 3 -> 1, 4 -> 2,
// 5-8 unchanged. ERangeError for a method outside 0-8.
int HoshikiToNar(int hoshiki, int kakeshiki);

// ---- Lines ------------------------------------------------------------------

// One JRA or regional bet line in program codes. Masks are 18 characters;
// the partners of a one-axis wheel (methods 3-5) stand in mask 3.
struct TKaimeLine {
    int Month = 0, Day = 0;
    std::string Course;  // two digits
    int RaceNo = 0;
    int Kakeshiki = 0;   // bet type 1-8
    int Hoshiki = 0;     // method 0-8
    std::array<std::string, 3> Masks;
    int Units = 0;       // stake per combination in 100 yen
    bool Multi = false;
    bool operator==(const TKaimeLine&) const = default;
};

struct TWin5KaimeLine {
    int Month = 0, Day = 0;
    std::array<std::string, 5> Masks;
    int Units = 0;
    bool operator==(const TWin5KaimeLine&) const = default;
};

// Builders throw ERangeError for a value that does not fit its positions
// (a mask of another length or with other characters than "0"/"1", units
// beyond the field, a date or race number out of range).
std::string MakeIpatKaimeLine(const TKaimeLine& k);
// Bet type and method are converted to the regional codes and the masks
// placed in the regional order (one-axis wheels: partners in mask 2).
std::string MakeRakutenKaimeLine(const TKaimeLine& k);
std::string MakeWin5KaimeLine(const TWin5KaimeLine& k);

// Readers throw EConvertError for a line of the wrong length, with a
// character that is not a digit, or with a code the layout does not know.
TKaimeLine ReadIpatKaimeLine(const std::string& line);
// Back to program codes: KakeshikiFromNar, HoshikiFromNar, UmabanFlagsFromNar.
TKaimeLine ReadRakutenKaimeLine(const std::string& line);
TWin5KaimeLine ReadWin5KaimeLine(const std::string& line);

// ---- Merged lines -----------------------------------------------------------
// The merge of the ticket list packs single-combination lines of one race
// and one stake into 流し lines. These turn a single line into its merged
// form and add a further single line's last leg to a merged line.

enum class TKaimeLayout { Ipat, Rakuten, Win5 };

// JRA two-leg types: method "3", partners in mask 3; three-leg: method "6",
// third leg in mask 3. Regional two-leg: method "1", partners in mask 2;
// three-leg: method "6". WIN5: unchanged (leg 5 collects). 単勝 and 複勝 are
// never merged: ERangeError.
std::string MakeMergedKaimeLine(TKaimeLayout layout, const std::string& single);
// Sets the last-leg horse of single in the merged line's collecting mask.
void AddToMergedKaimeLine(TKaimeLayout layout, std::string& merged, const std::string& single);
