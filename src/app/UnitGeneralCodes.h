#pragma once
// Racing codes to the texts that grids, race cards and reports show, and the
// small formatters of combinations, weights, times and report HTML.
// Every text is CP932. Functions keep no state; only GetKyakushitsu shows a
// box (through UiServices) when its computation fails.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"

// Racecourses. Codes are two-digit texts; KeibajoName reads them as a number
// ("1" and "01" alike) and gives "？？" for anything it does not know.
std::string KeibajoName(const std::string& code);
// Name for 01-10 and 42-45, else the code itself; EConvertError when the
// code is not a number.
std::string KeibajoNameOrCode(const std::string& code);
// Course name to its code; "00" for a name not in the table.
std::string KeibajoCode(const std::string& name);
bool IsJraKeibajo(const std::string& code);          // "01" <= code <= "10" as text
bool IsMinamiKantoKeibajo(const std::string& code);  // "42" <= code <= "45" as text
bool IsBaneiKeibajo(const std::string& code);        // 81-84 as a number
// Four-digit course part of a regional race-video id; empty when unknown.
std::string RaceMovieJoCode(const std::string& code);
// Whether the race-video button may offer the race.
bool IsRacingViewerTarget(const std::string& code, const std::string& gradeCode, TDateTime raceDate);

// Tracks: 1 turf, 2 dirt, 3 obstacle (TrackKind); 1 turf incl. obstacle, 2 dirt (SurfaceKind).
std::string TrackTypeName(int trackCode);
int TrackKind(int trackCode);
int SurfaceKind(int trackCode);
uint8_t ByTrackType(int trackCode, uint8_t turfValue, uint8_t dirtValue);

std::string SexName(int sexCode);
std::string WeatherName(int weatherCode);
std::string BabaName(int babaCode);
std::string AbnormalName(int abnormalCode);
std::string KyakushitsuName(int kyakushitsu);
std::string TrecenName(int trecenKubun);
std::string GradeName(const std::string& gradeCode);
std::string RaceClassShortName(int jokenCode);
std::string RaceClassName(int jokenCode);
int JokenCodeToIndex(int jokenCode);
int JokenIndexToCode(int index);
std::string SeireiText(int sexCode, int age);
std::string ChakujunText(int chakujun, int abnormalCode);
std::string BlinkerMark(int blinker);
std::string ChakusaName(const std::string& chakusaCode);

// Bet types 1-8 of the system, 1-9 of the regional service.
std::string BetTypeName(int betType);
std::string BetTypeShortName(int betType);
std::string BetTypeNamePadded(int betType);
std::string NarBetTypeName(int narBetType);
std::string NarBetTypeNamePadded(int narBetType);
std::string KaimeSeparator(int betType);
std::string NarKaimeSeparator(int narBetType);
std::string HoshikiName(int betType, int hoshiki);
// ワイド is listed before 馬連.
int GetKakeshikiDspOrder(int betType);
std::string Win5TekichuMark(int legsHit);
std::string TripleUmatanTekichuMark(int racesHit);

// Running style 0-4 from the first non-zero corner position.
int GetKyakushitsu(int tosu, int corner1, int corner2, int corner3, int corner4);

// Combinations and record fields.
std::string FormatKaime(int betType, int no1, int no2, int no3);
std::string FormatWin5Kaime(int no1, int no2, int no3, int no4, int no5);
std::string FormatTripleUmatanKaime(int no1, int no2, int no3, int no4, int no5, int no6);
// EConvertError when the difference is not a number.
std::string FormatBataijuZogen(const std::string& sign, const std::string& diff);
std::string FormatBataijuZogenHex(const std::string& sign, const std::string& diff);
std::string FormatSohaTime(int time);
std::string FormatChakukaisu(const std::string& field);
std::string FlagsToList(const std::string& flags);
int CountFlags(const std::string& flags);
std::string RemoveBrackets(const std::string& text);
std::string CircledNumber(int n);
std::string ZenkakuSpaces(int n);

// Report HTML. A colour holds red in the low byte, then green, then blue.
std::string ColorToHtml(uint32_t color);
std::string HtmlDiv(const std::string& text);
std::string FormatHaitoHtml(int betType, int64_t payout);
std::string FormatRitsuHtml(double percent);
