#pragma once
// What the web-voting library shares: its result codes and their
// explanation, the reading of a vote page that failed, and the small text and
// wait functions of the voting steps. Texts are CP932.
#include <cstdint>
#include <string>

#include "voting/UnitIpatUtility.h"

// 0 is success; a failure is -(reason) - 1000 * step - 100000 * screen, so
// the absolute value written with seven digits reads screen, step, reason.
using IpatRenkeiErrorCode = int32_t;

// Screen offsets, added by the vote windows.
constexpr IpatRenkeiErrorCode ipatScreenKaime = -3100000;   // the vote page was requested
constexpr IpatRenkeiErrorCode ipatScreenGokei = -3200000;   // the total amount was sent
constexpr IpatRenkeiErrorCode ipatScreenKekka = -3300000;   // the result page was recognised
constexpr IpatRenkeiErrorCode ipatScreenSonota = -3900000;  // the vote window before its request

// Step offsets, added by the engine.
constexpr IpatRenkeiErrorCode ipatStepNinsho = -1000;        // credential check
constexpr IpatRenkeiErrorCode ipatStepParam = -2000;         // parameter conversion
constexpr IpatRenkeiErrorCode ipatStepBrowser = -3000;       // browser creation
constexpr IpatRenkeiErrorCode ipatStepTop = -11000;          // top page
constexpr IpatRenkeiErrorCode ipatStepLogin = -12000;        // login
constexpr IpatRenkeiErrorCode ipatStepOshirase = -13000;     // notice page
constexpr IpatRenkeiErrorCode ipatStepMenu = -14000;         // main menu
constexpr IpatRenkeiErrorCode ipatStepTohyo = -15000;        // vote
constexpr IpatRenkeiErrorCode ipatStepGokei = -16000;        // total amount
constexpr IpatRenkeiErrorCode ipatStepKekka = -17000;        // vote result
constexpr IpatRenkeiErrorCode ipatStepShokaiLogin = -21000;  // inquiry login
constexpr IpatRenkeiErrorCode ipatStepShokai = -22000;       // inquiry

// Reasons.
constexpr IpatRenkeiErrorCode ipatNoData = -1;
constexpr IpatRenkeiErrorCode ipatTimeOver = -2;
constexpr IpatRenkeiErrorCode ipatAccessFailed = -3;  // also an expected page text missing
constexpr IpatRenkeiErrorCode ipatBadParam = -4;
constexpr IpatRenkeiErrorCode ipatSiteUnreachable = -5;
constexpr IpatRenkeiErrorCode ipatLoginFailed = -11;
constexpr IpatRenkeiErrorCode ipatLimitOver = -803;
constexpr IpatRenkeiErrorCode ipatBetCountOver = -804;
constexpr IpatRenkeiErrorCode ipatAllClosed = -805;
constexpr IpatRenkeiErrorCode ipatClosedOrCancelled = -891;
constexpr IpatRenkeiErrorCode ipatNotAccepted = -899;
constexpr IpatRenkeiErrorCode ipatGeneral = -900;
constexpr IpatRenkeiErrorCode ipatCancelled = -901;
constexpr IpatRenkeiErrorCode ipatUnexpected = -999;

struct TIpatCodeParts {
    int Screen = 0, Step = 0, Reason = 0;
};
// The three parts of a code as its seven-digit absolute value reads.
TIpatCodeParts SplitIpatCode(IpatRenkeiErrorCode code);
// IsIpatCodeFinal, the program's digit tests of a code, come with the
// voting-library calls.

// "IPAT連携エラー詳細" and the screen, step and reason lines, joined by CR LF; "" for 0.
std::string GetIpatErrorDetail(IpatRenkeiErrorCode code);

// The reason a vote page gives for not taking the votes: -803, -804, -805, -899 or -900.
IpatRenkeiErrorCode JudgeTohyoError(const std::string& page);

// The post data of a navigation: the text's bytes as they stand.
std::string TextToPostData(const std::string& text);

// The text behind the first start marker up to the first end marker of the
// whole text; empty when the start marker is missing or that end marker is
// not behind it.
std::string ExtractBetween(const std::string& text, const std::string& start, const std::string& end);
// The text behind the first start marker up to the first end marker behind
// it; empty when either is missing.
std::string ExtractBetweenAfter(const std::string& text, const std::string& start, const std::string& end);
// The digits of the text, in order, as a number; 0 when there are none.
// Too many digits for a 32-bit number throw EIntOverflow.
int32_t DigitsToInt(const std::string& text);
// The text without its commas.
std::string RemoveComma(const std::string& text);

// Waits, pumping messages, until the clock has advanced by ms.
void WaitByClock(int ms);
// The same on the tick counter (differences taken modulo 2^32).
void WaitByTick(int ms);
// Milliseconds since a tick count noted earlier, modulo 2^32.
uint32_t TicksSince(uint32_t start);
