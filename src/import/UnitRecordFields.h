#pragma once
// Cutting fields out of the link's records, shared by the reflectors and the
// day-file writers.
#include <string>
#include <string_view>

// Bytes pos1..pos1+len-1 (1-based); what lies beyond the end reads as blanks.
std::string RecordField(std::string_view record, size_t pos1, size_t len);

// Date (bytes 12-19) and course (20-21) feed file paths and race keys:
// anything but digits there throws EConvertError, never a path.
void CheckDateAndCourse(std::string_view record);

// Date, course and race number (bytes 12-19, 20-21, 26-27).
std::string RecordRaceKey(std::string_view record);

// A record as a log line: without its line end, control bytes escaped.
std::string RecordForLog(std::string_view record);
