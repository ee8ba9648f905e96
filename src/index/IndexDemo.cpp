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

struct TDemoRunner {
    int Umaban = 0;
    bool Scratched = false;
};

// Race key (yyyymmdd + course + race) -> runners, in key order.
using TDemoRaces = std::map<std::string, std::vector<TDemoRunner>>;

// Positions in the runner (SE) records of the replay data.
constexpr size_t kSeDate = 11, kSeCourse = 19, kSeRaceNo = 25, kSeUmaban = 28, kSeAbnormal = 331;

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
        if (r == 0) break;
        if (r == LinkResult::NoData) continue;
        if (r < 0) throw EInOutError("cannot read the demo race data in " + folder);
        if (buffer.compare(0, 2, "SE") != 0 || buffer.size() <= kSeAbnormal) continue;
        const std::string key = buffer.substr(kSeDate, 8) + buffer.substr(kSeCourse, 2) + buffer.substr(kSeRaceNo, 2);
        day.push_back(key);
        races[key].push_back({std::stoi(buffer.substr(kSeUmaban, 2)), buffer[kSeAbnormal] != '0'});
    }
    link.Close();
    // The server sells the index of the folder's race day only; the results
    // of earlier days are there for the runners' past races.
    std::string latest;
    for (const std::string& key : day) latest = std::max(latest, key.substr(0, 8));
    for (const std::string& key : day)
        if (key.compare(0, 8, latest) != 0) races.erase(key);
}

// FNV-1a: the same invented numbers on every run and machine.
uint32_t Hash(const std::string& text) {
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
    std::string s = Format("%03d", 60 + static_cast<int>(Hash("jusoku" + raceKey) % 41));
    for (int i = 0; i < 6; ++i) s += Format("%03d", static_cast<int>(Hash("ratio" + raceKey + char('0' + i)) % 101));
    return s;
}

std::string SisuLineOf(const std::string& product, const std::string& raceKey, const std::vector<TDemoRunner>& runners) {
    std::string line(SisuRecord::Length, ' ');
    line[SisuRecord::DataKind] = '1';
    line.replace(SisuRecord::RaceKey, SisuRecord::RaceKeyWidth, raceKey);
    std::vector<double> value(SisuRecord::Horses + 1, 0);
    double total = 0;
    for (const TDemoRunner& r : runners) {
        if (r.Scratched || r.Umaban < 1 || r.Umaban > static_cast<int>(SisuRecord::Horses)) continue;
        value[r.Umaban] = 30.0 + (Hash(product + raceKey + std::to_string(r.Umaban)) % 500) / 10.0;
        total += (value[r.Umaban] - 25) * (value[r.Umaban] - 25);
    }
    line.replace(SisuRecord::Jusoku, SisuRecord::JusokuWidth, JusokuInfo(raceKey));
    for (size_t h = 1; h <= SisuRecord::Horses; ++h) {
        if (value[h] <= 0) continue;
        line.replace(SisuRecord::ValueAt(h), SisuRecord::ValueWidth, Format("%4.1f", value[h]));
        const double win = 100.0 * (value[h] - 25) * (value[h] - 25) / total;
        line.replace(SisuRecord::GroupAt(h), SisuRecord::WinRateWidth, Format("%4.1f", win));
    }
    return line;
}

std::vector<std::string> BachuLinesOf(const std::string& raceKey, const std::vector<TDemoRunner>& runners) {
    static const char* const text1[] = {"逃げ", "先行", "差し", "追込"};
    static const char* const text2[] = {"Ａ１", "Ｂ２", "Ｃ３", "Ｄ４"};
    static const char* const text3[] = {"上昇中", "平行線", "下降気"};
    static const char marks[] = {'S', 'A', 'B', 'C'};
    std::vector<std::string> lines;
    lines.push_back(raceKey + Format("%5d", 100 + static_cast<int>(Hash("race" + raceKey) % 900)));
    for (const TDemoRunner& r : runners) {
        const uint32_t h = Hash("bachu" + raceKey + std::to_string(r.Umaban));
        // No earlier races: the demo horses have none in the results either.
        std::string line = "  " + std::string(text1[h % 4]) + text2[(h >> 4) % 4] +
                           Format("%3d", static_cast<int>((h >> 8) % 1000)) + marks[(h >> 18) % 4] +
                           text3[(h >> 20) % 3];
        line.resize(BachuFile::RunnerLength, ' ');
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<std::string> BuildIndexDemo(const std::string& jvFolder, const std::string& nvFolder,
                                        const std::string& outFolder) {
    TDemoRaces races;
    ReadRunners(TLinkKind::JV, jvFolder, races);
    ReadRunners(TLinkKind::NV, nvFolder, races);

    // Region file -> races of that region, in key order.
    std::map<std::string, std::vector<std::pair<std::string, std::vector<TDemoRunner>>>> regions;
    for (auto& [key, runners] : races) {
        const std::string region = TSisu::GetJusokuFileName(key.substr(8, 2));
        if (!region.empty()) regions[region].emplace_back(key, runners);
    }

    std::error_code ec;
    std::filesystem::remove_all(ToPath(outFolder), ec);
    std::vector<std::string> written;
    auto write = [&](const std::string& relative, const std::vector<std::string>& lines) {
        const std::string path = outFolder + "/" + relative;
        if (!ForceDirectories(ExtractFilePath(path))) throw EInOutError("cannot create the folder of " + path);
        WriteFileAtomic(path, JoinLinesCrLf(lines));
        written.push_back(relative);
    };
    // Today's folder and every past period that holds June 2024: one month,
    // its quarter and the year.
    static const char* const periods[] = {"newdata", "202406", "20240406", "2024"};
    static const char* const products[] = {"VMR", "VM2", "VM3", "QTP", "KWX"};
    for (const auto& [regionFile, list] : regions) {
        const std::string region = regionFile.substr(0, regionFile.size() - 4);
        std::vector<std::string> jusoku, bachu;
        for (const auto& [key, runners] : list) {
            jusoku.push_back(key + JusokuInfo(key));
            for (std::string& l : BachuLinesOf(key, runners)) bachu.push_back(std::move(l));
        }
        for (const char* folder : {"newdata", "2024"}) write("jyuusoku/" + std::string(folder) + "/" + regionFile, jusoku);
        for (const char* product : products) {
            std::vector<std::string> index;
            for (const auto& [key, runners] : list) index.push_back(SisuLineOf(product, key, runners));
            for (const char* period : periods)
                write(TDownload::IndexFolderOf(product) + "/" + period + "/" + regionFile, index);
        }
        for (const char* product : {"VMR", "VM2", "VM3", "QTP"})
            for (const char* folder : {"newdata", "2024"})
                write(TDownload::BachuFolderOf(product) + "/" + folder + "/b" + region + ".TXT", bachu);
    }
    return written;
}
