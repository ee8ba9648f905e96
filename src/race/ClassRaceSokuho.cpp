// Live data of the loaded race from the day's live-data files that the
// realtime import writes: weather and going (WE), scratches and exclusions
// (AV), body weights (WH) and jockey changes (JC).
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <string_view>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "import/ClassTablesBase.h"
#include "platform/Files.h"
#include "race/ClassRace.h"
#include "race/RaceFields.h"

namespace {

using RaceField::HexOf;
using RaceField::HexOrZero;
using RaceField::IntOf;
using RaceField::IntOrZero;

// The field at a 0-based byte position of a line, blank beyond its end.
std::string At(const std::string& line, size_t pos, size_t len) { return RaceField::Field(line, pos + 1, len); }

// A file's lines sorted by their text, each distinct line once; empty when
// the file is missing.
std::set<std::string> ReadSortedLines(const std::string& path) {
    std::set<std::string> lines;
    if (!FileExists(path)) return lines;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("Cannot open file " + path);
    std::string_view rest(bytes);
    while (!rest.empty()) {
        const size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty()) lines.emplace(line);
    }
    return lines;
}

// Results are in: live data no longer applies.
bool IsFinal(const TRace& race) {
    const bool nar = IntOrZero(race.KeibajoCode) > 10;
    return race.DataKubun >= (nar ? "7" : "3");
}

std::string RaceFile(const TRace& race, const char* id) {
    char no[8];
    std::snprintf(no, sizeof no, "%.2d", race.RaceNo);
    return IncludeTrailingPathDelimiter(TTablesBase::SokuhoFolder(race.KaisaiDate)) + id + race.KeibajoCode + no +
           ".dat";
}

// The runner a line names: checked before it indexes anything.
int RunnerOf(const std::string& line) {
    const int32_t n = IntOf(At(line, 35, 2));
    if (n < 1 || n > 24) ThrowIndexError(n, 1, 24);
    return n;
}

// The first bytes of a CP932 text, never ending inside a character.
std::string LeadingBytes(const std::string& s, size_t count) {
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t width = IsLeadByteAt(s, pos) && pos + 1 < s.size() ? 2 : 1;
        if (pos + width > count) break;
        pos += width;
    }
    return s.substr(0, pos);
}

}  // namespace

int32_t TRace::ReadSokuhoTenkoBaba() {
    if (IsFinal(*this)) return RaceOk;
    try {
        const std::string path =
            IncludeTrailingPathDelimiter(TTablesBase::SokuhoFolder(KaisaiDate)) + "WE" + KeibajoCode + ".dat";
        const bool banei = IsBaneiKeibajo(KeibajoCode);
        for (const std::string& line : ReadSortedLines(path)) {
            // Announced after the start: not this race's conditions.
            if (At(line, 29, 2) + At(line, 31, 2) > HassoJikoku) continue;
            const std::string kind = At(line, 33, 1);
            if (kind == "1" || kind == "2") TenkoText = WeatherName(IntOf(At(line, 34, 1)));
            if (kind != "1" && kind != "3") continue;
            if (banei) {
                // Water content in tenths of a percent, two hexadecimal digits.
                const int32_t tenths = HexOf(At(line, 35, 2));
                if (tenths == 0) {
                    BabaText = "　";
                } else {
                    char text[16];
                    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
                    BabaText = text;
                }
            } else {
                BabaCode = ByTrackType(TrackCode, static_cast<uint8_t>(IntOf(At(line, 35, 1))),
                                       static_cast<uint8_t>(IntOf(At(line, 36, 1))));
                BabaText = BabaName(BabaCode);
            }
        }
        return RaceOk;
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr) gErrorLog->Error(RaceException, "RACEクラス - 速報レースデータ読込み", e.what(), "");
        return RaceException;
    }
}

int32_t TRace::ReadSokuhoUmagoto() {
    SokuhoTorikeshi = 0;
    if (IsFinal(*this)) return RaceOk;
    try {
        const bool banei = IsBaneiKeibajo(KeibajoCode);

        const std::set<std::string> scratches = ReadSortedLines(RaceFile(*this, "AV"));
        for (const std::string& line : scratches) {
            const int n = RunnerOf(line);
            const int32_t code = IntOf(At(line, 2, 1));  // 1 取消, 2 除外
            TMemberInfo& m = Members[n];
            if (code != m.ScratchFlag) {
                m.ScratchFlag = static_cast<uint8_t>(code);
                SokuhoTorikeshi = 1;
            }
        }
        if (!scratches.empty()) CalcWakuAndHeikinTekichuRitsu();

        const std::set<std::string> weights = ReadSortedLines(RaceFile(*this, "WH"));
        if (!weights.empty()) {
            // One record holds 18 runner groups of 45 bytes.
            if (TorokuTosu > 18) ThrowIndexError(TorokuTosu, 0, 18);
            const std::string& line = *weights.begin();
            for (int n = 1; n <= TorokuTosu; ++n) {
                const size_t group = 45 * static_cast<size_t>(n - 1);
                TMemberInfo& m = Members[n];
                const std::string weight = At(line, 73 + group, 3);
                m.Bataiju = banei ? HexOrZero(weight) : IntOrZero(weight);
                // A cancelled runner keeps the change it was shown with.
                if (m.ScratchFlag == 1) continue;
                const std::string sign = At(line, 76 + group, 1), diff = At(line, 77 + group, 3);
                m.BataijuZogen = banei ? FormatBataijuZogenHex(sign, diff) : FormatBataijuZogen(sign, diff);
            }
        }

        for (const std::string& line : ReadSortedLines(RaceFile(*this, "JC"))) {
            const int n = RunnerOf(line);
            TMemberInfo& m = Members[n];
            const std::string weight = At(line, 73, 3);
            m.KishuCode = IntOf(At(line, 76, 5));
            m.KishuName = LeadingBytes(At(line, 81, 34), 6);
            m.Futanjuryo = (banei ? HexOf(weight) : IntOf(weight)) / 10.0;
            m.KishuHenko = 1;
        }
        return RaceOk;
    } catch (const std::exception& e) {
        ReportError("RACEクラス - 速報出馬データ読込み", e);
        return RaceException;
    }
}
