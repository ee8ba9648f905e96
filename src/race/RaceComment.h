#pragma once
// The user's comment of one race, in the custom database's table
// レースコメント (key 開催年月日, 競馬場コード, レース番号). The race list's
// remarks column and the results window read and store it here.
// Failures (closed database, missing table) reach the caller as exceptions.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"

// The race's comment, "" when it has none.
std::string ReadRaceComment(TDateTime kaisaiDate, const std::string& keibajoCode, uint8_t raceNo);
// Stores the text unchanged, also when it is empty: edits the race's row or
// appends one.
void StoreRaceComment(TDateTime kaisaiDate, const std::string& keibajoCode, uint8_t raceNo, const std::string& text);
