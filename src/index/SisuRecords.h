#pragma once
// Layouts of the stored index files under Data: byte positions (0-based) and
// widths of every field that a writer or reader of these files touches. All
// files are CP932 text with CR LF line ends.
//
//   index day file     Data/{code}/{yyyy}/{mmdd}.DAT        one SisuRecord per race
//   correction file    Data/Hosei/{code}/{yyyy}/{mmdd}.DAT  one HoseiRecord per race, sorted by race key
//   fill-rate file     Data/Jusoku/{newdata|yyyy}/{region}.TXT  one JusokuLine per race
//   horse-column file  Data/Bachu/{code}/{yyyy}/{mmdd}.DAT  blocks: a 17-byte header, then runner lines
#include <cstddef>

namespace SisuRecord {
inline constexpr size_t Length = 358;        // without the line end: 360 bytes with CR LF
inline constexpr size_t DataKind = 0;        // 1 digit; "0" in records made from QLL lines
inline constexpr size_t RaceKey = 1;         // 12: yyyymmdd, course code (2), race number (2)
inline constexpr size_t RaceKeyWidth = 12;
inline constexpr size_t Values = 13;         // 18 index values, horse numbers 1..18
inline constexpr size_t ValueWidth = 4;      // decimal text with one decimal, blank for none
inline constexpr size_t Jusoku = 85;         // fill-rate information: rate (3) + six ratios (6 x 3)
inline constexpr size_t JusokuWidth = 21;
inline constexpr size_t JusokuRate = 85;     // fill rate, 3 digits
inline constexpr size_t FirstTimeRatios = 88;  // six ratios of 3 digits
inline constexpr size_t Groups = 106;        // 18 groups, horse numbers 1..18
inline constexpr size_t GroupWidth = 14;
inline constexpr size_t WinRateWidth = 4;    // first characters of a group: win rate in percent
inline constexpr size_t Horses = 18;
// Start of horse number h's (1-based) value and group.
constexpr size_t ValueAt(size_t h) { return Values + ValueWidth * (h - 1); }
constexpr size_t GroupAt(size_t h) { return Groups + GroupWidth * (h - 1); }
}  // namespace SisuRecord

namespace HoseiRecord {
inline constexpr size_t Length = 123;        // without the line end: 125 bytes with CR LF
inline constexpr size_t Year = 0;            // 4
inline constexpr size_t Month = 4;           // 2
inline constexpr size_t Day = 6;             // 2
inline constexpr size_t Course = 8;          // 2
inline constexpr size_t RaceNo = 10;         // 2
inline constexpr size_t RaceKeyWidth = 12;   // the first 12 characters are the race key
inline constexpr size_t Values = 12;         // 18 correction values, right-aligned, blank for none
inline constexpr size_t ValueWidth = 5;
inline constexpr size_t Jusoku = 102;        // fill-rate information, as in SisuRecord
inline constexpr size_t JusokuWidth = 21;
inline constexpr size_t JusokuRate = 102;
inline constexpr size_t FirstTimeRatios = 105;
inline constexpr size_t Horses = 18;
constexpr size_t ValueAt(size_t h) { return Values + ValueWidth * (h - 1); }
}  // namespace HoseiRecord

namespace JusokuLine {
inline constexpr size_t RaceKey = 0;         // 12
inline constexpr size_t RaceKeyWidth = 12;
inline constexpr size_t Jusoku = 12;         // 21 characters: the fill-rate information
inline constexpr size_t JusokuWidth = 21;
inline constexpr size_t JusokuRate = 12;     // 3
inline constexpr size_t FirstTimeRatios = 15;  // 6 x 3; characters after 32 are not read
}  // namespace JusokuLine

namespace BachuFile {
inline constexpr size_t HeaderLength = 17;   // a line of exactly this length starts a block
inline constexpr size_t HeaderDate = 0;      // 8, yyyymmdd
inline constexpr size_t HeaderCourse = 8;    // 2
inline constexpr size_t HeaderRaceNo = 10;   // 2
inline constexpr size_t HeaderValue = 12;    // 5, decimal text (readers take 100000 when unreadable)
inline constexpr size_t HeaderValueWidth = 5;
inline constexpr size_t MaxRunners = 18;     // a reader takes at most this many runner lines
inline constexpr size_t RunnerLength = 212;
inline constexpr size_t RunnerText1 = 2;     // 4
inline constexpr size_t RunnerText2 = 6;     // 4
inline constexpr size_t RunnerNumber = 10;   // 3, an integer
inline constexpr size_t RunnerMark = 13;     // 1
inline constexpr size_t RunnerText3 = 14;    // 6
inline constexpr size_t PastRaces = 20;      // 10 cells of 19: date (8), text (6), mark (1), value (4)
inline constexpr size_t PastRaceWidth = 19;
inline constexpr size_t PastRaceCount = 10;
inline constexpr size_t PastDate = 0;        // offsets inside a cell
inline constexpr size_t PastText = 8;
inline constexpr size_t PastMark = 14;
inline constexpr size_t PastValue = 15;
inline constexpr size_t PastValueWidth = 4;
constexpr size_t PastRaceAt(size_t j) { return PastRaces + PastRaceWidth * j; }
}  // namespace BachuFile

// Delivered QLL line of the third provider's index service; converted into a
// SisuRecord by the split step. At most the first InputLength bytes are used.
namespace QllLine {
inline constexpr size_t InputLength = 688;
inline constexpr size_t Date = 0;            // 8
inline constexpr size_t RaceKeyWidth = 12;   // date, course code, race number
inline constexpr size_t EntryCount = 16;     // 2, number n of entries, 1..18
inline constexpr size_t Entries = 46;        // entry i at Entries + 7i: horse number (2), value (3), 2 unread
inline constexpr size_t EntryWidth = 7;
inline constexpr size_t EntryValue = 2;      // offset of the value inside an entry
inline constexpr size_t MaxEntries = 18;
}  // namespace QllLine
