/*
 * Builds the files of an offline data server from stored race data. ReadRunners collects races and
 * runners from both replay folders into one map ordered by race key, and BuildIndexDemo groups
 * them by region file and writes index, fill-rate and horse-column files for each region. The
 * numbers are hashes of race key, product and horse number, so no state is needed to repeat them.
 * Both replay folders are read before the output folder is deleted, so a read error leaves the old
 * files in place.
 */
#include "index/IndexDemo.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "index/ClassDownload.h"
#include "index/ClassSisu.h"
#include "index/SisuRecords.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/LinkReplay.h"

namespace {

// Race key (yyyymmdd + course + race) -> race, in key order.
using TDemoRaces = std::map<std::string, TDemoRace>;

// Positions in the race (RA) and runner (SE) records of the replay data.
constexpr size_t kDate = 11, kCourse = 19, kRaceNo = 25, kRaTrack = 705, kSeUmaban = 28, kSeAbnormal = 331;

// Adds the races of one replay folder to the map, then drops those that are not of the folder's
// latest day.
void ReadRunners(TLinkKind kind, const std::string& folder, TDemoRaces& races) {
    TLinkReplaySettings settings;
    settings.Folder = folder;
    TLinkReplay link(kind, settings);
    link.Faults().Cached = true;
    int readCount = 0, downloadCount = 0;
    std::string last;
    if (link.Init("QVVALMOR") != 0 || link.Open("RACE", "20000101000000", 1, readCount, downloadCount, last) != 0)
        throw EInOutError("cannot open the demo race data in " + folder);
    std::string buffer, fileName;
    int size = 0;
    std::vector<std::string> day;  // the race keys of this folder
    for (;;) {
        int r = link.Read(buffer, size, fileName);
        // Only 0 ends the reading; NoData just means going on to the next call.
        if (r == 0) break;
        if (r == LinkResult::NoData) continue;
        if (r < 0) throw EInOutError("cannot read the demo race data in " + folder);
        // The length tests cover the fixed positions read below: an RA record needs at least 708
        // bytes, an SE record at least 332. Shorter ones are skipped like other record kinds.
        const bool ra = buffer.compare(0, 2, "RA") == 0 && buffer.size() > kRaTrack + 2;
        const bool se = buffer.compare(0, 2, "SE") == 0 && buffer.size() > kSeAbnormal;
        if (!ra && !se) continue;
        const std::string key = buffer.substr(kDate, 8) + buffer.substr(kCourse, 2) + buffer.substr(kRaceNo, 2);
        day.push_back(key);
        // RA and SE records may come in any order: whichever is first creates the race, and the
        // others complete it.
        TDemoRace& race = races[key];
        race.Key = key;
        if (ra) {
            race.Track = std::stoi(buffer.substr(kRaTrack, 2));
            continue;
        }
        race.Umaban.push_back(std::stoi(buffer.substr(kSeUmaban, 2)));
        // Pushed together with the horse number, so that Umaban and Scratched keep the same length
        // and order, which IndexDemoLine checks. Any mark other than '0' counts as scratched.
        race.Scratched.push_back(buffer[kSeAbnormal] != '0');
    }
    link.Close();
    // The server sells the index of the folder's race day only; the results
    // of earlier days are there for the runners' past races.
    std::string latest;
    // Dates as yyyymmdd sort as text in calendar order. Only keys seen in this folder are
    // compared, so the two folders may have different latest days.
    for (const std::string& key : day) latest = std::max(latest, key.substr(0, 8));
    for (const std::string& key : day)
        if (key.compare(0, 8, latest) != 0) races.erase(key);
}

// FNV-1a: the same invented numbers on every run and machine.
uint32_t Hash(const std::string& text) {
    // The multiplication wraps at 32 bits by design. Bytes are taken as unsigned char, so CP932
    // bytes above 0x7F hash alike whether char is signed or not.
    uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

std::string Format(const char* format, double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string Format(const char* format, int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string JusokuInfo(const std::string& raceKey) {
    // A rate of 60 to 100 and six ratios of 0 to 100, each as three digits: 3 + 6 x 3 = 21
    // characters, the JusokuWidth. Only the race key enters the hash, so a race's index lines and
    // its fill-rate line agree for every product.
    std::string s = Format("%03d", 60 + static_cast<int>(Hash("jusoku" + raceKey) % 41));
    for (int i = 0; i < 6; ++i) s += Format("%03d", static_cast<int>(Hash("ratio" + raceKey + char('0' + i)) % 101));
    return s;
}

}  // namespace

std::string IndexDemoLine(const std::string& product, const TDemoRace& race, const std::vector<double>& winRates) {
    // The three lists are read by the same index below, so a wrong count must stop here. An empty
    // winRates is allowed and leaves the rate columns blank.
    if (race.Scratched.size() != race.Umaban.size() || (!winRates.empty() && winRates.size() != race.Umaban.size()))
        throw ERangeError("demo race " + race.Key + ": " + std::to_string(race.Umaban.size()) + " runners, " +
                          std::to_string(race.Scratched.size()) + " scratch marks, " +
                          std::to_string(winRates.size()) + " win rates");
    // Starts as 358 blanks; whatever is not filled in below reads as "none".
    std::string line(SisuRecord::Length, ' ');
    line[SisuRecord::DataKind] = '1';
    line.replace(SisuRecord::RaceKey, SisuRecord::RaceKeyWidth, race.Key);
    line.replace(SisuRecord::Jusoku, SisuRecord::JusokuWidth, JusokuInfo(race.Key));
    for (size_t i = 0; i < race.Umaban.size(); ++i) {
        const int h = race.Umaban[i];
        // Columns go by horse number, not by position in the list, so a skipped runner leaves its
        // own columns blank and moves no other.
        if (race.Scratched[i] || h < 1 || h > static_cast<int>(SisuRecord::Horses)) continue;
        // Gives 30.0 to 79.9, which always fits the four columns. A remainder of 123 becomes 42.3,
        // and for horse 3 it goes to position 13 + 4 x 2 = 21.
        const double value = 30.0 + (Hash(product + race.Key + std::to_string(h)) % 500) / 10.0;
        line.replace(SisuRecord::ValueAt(static_cast<size_t>(h)), SisuRecord::ValueWidth, Format("%4.1f", value));
        if (!winRates.empty())
            line.replace(SisuRecord::GroupAt(static_cast<size_t>(h)), SisuRecord::WinRateWidth,
                         Format("%4.1f", winRates[i]));
    }
    return line;
}

namespace {

// Makes one block of a horse-column file: the header, then a line for each runner, scratched ones
// included.
std::vector<std::string> BachuLinesOf(const std::string& raceKey, const TDemoRace& race) {
    static const char* const text1[] = {"逃げ", "先行", "差し", "追込"};
    static const char* const text2[] = {"Ａ１", "Ｂ２", "Ｃ３", "Ｄ４"};
    static const char* const text3[] = {"上昇中", "平行線", "下降気"};
    static const char marks[] = {'S', 'A', 'B', 'C'};
    std::vector<std::string> lines;
    // The 12-character key and a 5-character number make the 17 characters by which a header is
    // recognised.
    lines.push_back(raceKey + Format("%5d", 100 + static_cast<int>(Hash("race" + raceKey) % 900)));
    for (const int umaban : race.Umaban) {
        // One hash supplies all columns of the runner, through different shifts.
        const uint32_t h = Hash("bachu" + raceKey + std::to_string(umaban));
        // No earlier races: the demo horses have none in the results either.
        std::string line = "  " + std::string(text1[h % 4]) + text2[(h >> 4) % 4] +
                           Format("%3d", static_cast<int>((h >> 8) % 1000)) + marks[(h >> 18) % 4] +
                           text3[(h >> 20) % 3];
        // The columns above fill the first 20 bytes; the blanks up to 212 stand for ten empty past
        // races.
        line.resize(BachuFile::RunnerLength, ' ');
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<std::string> BuildIndexDemo(const std::string& jvFolder, const std::string& nvFolder,
                                        const std::string& outFolder, const TIndexDemoWinRates& winRates) {
    // Tested first, before anything is read or deleted.
    if (!winRates) throw ERangeError("the demo index needs the model's win rates");
    TDemoRaces races;
    ReadRunners(TLinkKind::JV, jvFolder, races);
    ReadRunners(TLinkKind::NV, nvFolder, races);

    // Region file -> races of that region, in key order.
    std::map<std::string, std::vector<TDemoRace>> regions;
    // Characters 8 and 9 of the key are the course code. A course without a region file is left
    // out of all output.
    for (auto& [key, race] : races) {
        const std::string region = TSisu::GetJusokuFileName(key.substr(8, 2));
        if (!region.empty()) regions[region].push_back(race);
    }

    std::error_code ec;
    std::filesystem::remove_all(ToPath(outFolder), ec);
    std::vector<std::string> written;
    auto write = [&](const std::string& relative, const std::vector<std::string>& lines) {
        const std::string path = outFolder + "/" + relative;
        if (!ForceDirectories(ExtractFilePath(path))) throw EInOutError("cannot create the folder of " + path);
        WriteFileAtomic(path, JoinLinesCrLf(lines));
        // Recorded only after the file was written, since a failure throws before this line.
        written.push_back(relative);
    };
    // Today's folder and every past period that holds June 2024: one month,
    // its quarter and the year.
    static const char* const periods[] = {"newdata", "202406", "20240406", "2024"};
    static const char* const products[] = {"VMR", "VM2", "VM3", "QTP", "KWX"};
    for (const auto& [regionFile, list] : regions) {
        // Cuts off the four-character extension: "101.TXT" gives "101", and the horse-column file
        // becomes "b101.TXT".
        const std::string region = regionFile.substr(0, regionFile.size() - 4);
        std::vector<std::string> jusoku, bachu;
        for (const TDemoRace& race : list) {
            jusoku.push_back(race.Key + JusokuInfo(race.Key));
            for (std::string& l : BachuLinesOf(race.Key, race)) bachu.push_back(std::move(l));
        }
        for (const char* folder : {"newdata", "2024"}) write("jyuusoku/" + std::string(folder) + "/" + regionFile, jusoku);
        for (const char* product : products) {
            std::vector<std::string> index;
            // Win rates are asked for once per product and race, and the finished lines then go
            // unchanged into all four period folders.
            for (const TDemoRace& race : list) index.push_back(IndexDemoLine(product, race, winRates(product, race)));
            for (const char* period : periods)
                write(TDownload::IndexFolderOf(product) + "/" + period + "/" + regionFile, index);
        }
        // KWX gets no horse-column files. The lines do not depend on the product, so the other
        // four share them.
        for (const char* product : {"VMR", "VM2", "VM3", "QTP"})
            for (const char* folder : {"newdata", "2024"})
                write(TDownload::BachuFolderOf(product) + "/" + folder + "/b" + region + ".TXT", bachu);
    }
    return written;
}
