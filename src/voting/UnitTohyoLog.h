#pragma once
// Vote logs and the bet-history day files.
//
// Every accepted ticket is written to a vote log in TohyoLog right after its
// batch returns; DivideLog later sorts the logs into one day file per kind
// and race date and deletes them. Records are comma text, files CP932 with
// CR LF line ends.
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

// The account a send used: number 1-5 an IPAT slot, 6 the UMACA card.
struct TTohyoLogAccount {
    int Number = 0;
    std::string InetID;  // the selected IPAT slot's INET-ID (empty for UMACA)
};

// A vote-log or day-file record split into its fields and joined again
// (comma text; the one place the bet history converts it).
std::vector<std::string> SplitTohyoRecord(const std::string& line);
std::string JoinTohyoRecord(const std::vector<std::string>& fields);

// TohyoLog in the program folder (gConfig->AppDir), with no trailing "/".
std::string TohyoLogDir();

// Appends one KOBELLOG001 record to folder/ipat<yymmddhhnnss>.log for every
// flag "0" of the batch: flag k (1-based) stands for lines[50 x batch + k - 1].
// A batch with no accepted line writes nothing. 0, or -999 after a failure,
// which is also reported to the application log.
int WriteIpatLog(const std::string& folder, int batch, const std::vector<std::string>& lines,
                 const std::string& flags, TDateTime raceDate, const TTohyoLogAccount& account);
// The same with XRAKULOG001 records to nar<yymmddhhnnss>.log, read from
// Rakuten lines and converted back to program codes.
int WriteRakutenLog(const std::string& folder, int batch, const std::vector<std::string>& lines,
                    const std::string& flags, TDateTime raceDate);

// The records themselves (vote moment = now), for the automatic mode's logs.
std::string MakeIpatLogRecord(const std::string& tag, const std::string& line, TDateTime now, TDateTime raceDate,
                              const TTohyoLogAccount& account);
std::string MakeRakutenLogRecord(const std::string& tag, const std::string& line, TDateTime now,
                                 TDateTime raceDate);

// One WIN5 vote as the web-voting library logs it.
struct TWin5LogRecord {
    std::string VoteDate;     // "yyyymmdd"
    std::string ReceiptNo;    // "????" when not found
    std::string ReceiptTime;  // "??:??" when not found
    std::string LineIndex;    // two characters of the bet code
    std::string RaceDate;     // "yyyymmdd"
    std::string Masks;        // 90 characters: five 18-character masks
    int Units = 0;            // stake per combination in 100 yen
};
std::string MakeWin5LogRecord(const TWin5LogRecord& r);
// folder/<prefix><yymmddhhnnss>.log of the moment ("ipat", "nar", "ipatWin5").
std::string VoteLogFileName(const std::string& folder, const std::string& prefix, TDateTime now);

// Appends records (each followed by CR LF) to a vote log, creating the folder
// and the file when missing, and flushes. EInOutError on failure.
void AppendVoteLog(const std::string& path, const std::vector<std::string>& records);

// The day-file prefix of a record tag: "skjra" (KOBELLOG...), "sknar"
// (XRAKULOG...), "skwin5" (KOBELWIN5LOG...), empty for any other tag.
std::string TohyoRirekiPrefix(const std::string& tag);
// folder/yyyy/mm/<prefix><yyyymmdd>.txt
std::string TohyoRirekiDayFile(const std::string& folder, const std::string& prefix, const std::string& ymd);

// Sorts every vote log of folder into the day files and deletes the logs.
// A record no reader could take goes whole to folder/skerror.txt and is
// reported with its log and line; its log is then kept as
// <name>.damaged instead (never listed again). Returns the number of records
// not placed (0: every one placed), or -999 after an error (reported; the
// log being sorted stays and a rerun finishes it). Stopped at any point, a
// rerun leaves the day files of an uninterrupted run.
int DivideLog(const std::string& folder);
// DivideLog for the bet-history windows: records not placed are told in one box.
int DivideLogAndNotify(const std::string& folder);

// The JRA and regional records (KOBELLOG, XRAKULOG) of the race date ymd
// ("yyyymmdd") that folder holds: those of its vote logs, then those of the
// date's two day files. Nothing is moved. EInOutError when a file cannot be
// read.
std::vector<std::string> ReadVoteRecords(const std::string& folder, const std::string& ymd);

// Called before each change DivideLog makes in the folder, with the kind of
// step; a test stops the run there by throwing, as a kill would.
using TDivideLogStepHook = std::function<void(const char* step)>;
void SetDivideLogStepHook(TDivideLogStepHook hook);
