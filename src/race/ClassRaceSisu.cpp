// Index values, corrections and fill rates of a race: the index day file of
// one kind, the correction files of every kind (read and written back), the
// fill-rate files, and the combined index with the win rates made from it.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitGeneralFiles.h"
#include "app/jString.h"
#include "index/ClassDownload.h"
#include "index/ClassSisu.h"
#include "index/SisuRecords.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "race/RaceDayFiles.h"

namespace {

constexpr int MaxLineRunners = 18;  // the index and correction lines hold 18 runners
// ReadSisuFile cuts a line to this width and then pads it back, so the substr calls on fixed
// positions never meet a short line.
constexpr size_t SisuReadWidth = 360;
constexpr size_t HoseiRecordWidth = 125;

// Throws instead of returning null. Inside a try block that becomes RaceFailed; IsHoseiSlot,
// ReadHoseiFile and the file-rate branch of SetGassanSisuTanshoRitsu let the exception reach their
// caller.
TSisu& Sisu() {
    if (gSisu == nullptr) throw Exception("指数商品一覧がありません");
    return *gSisu;
}

const TConfig& Config() {
    if (gConfig == nullptr) throw Exception("設定がありません");
    return *gConfig;
}

// For fields that may be blank or malformed: both read as 0. StrictInt is the counterpart for
// fields where bad text must stop the read.
int32_t IntOr0(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(text), v) ? v : 0;
}

int32_t StrictInt(const std::string& text) {
    int32_t v = 0;
    if (!TryStrToInt32(JTrim(text), v)) throw EConvertError("'" + text + "' は整数ではありません");
    return v;
}

double FloatOr0(const std::string& text) {
    double v = 0;
    return TIniFile::TryStrToFloat(text, v) ? v : 0;
}

// A field of a fixed-width line; the part beyond a short line reads as blanks.
std::string Field(const std::string& line, size_t at, size_t width) {
    // substr throws when the start lies beyond the end, hence the check first. A line of 10
    // characters read at 9 with width 2 gives its last character and one blank.
    std::string f = at < line.size() ? line.substr(at, width) : std::string();
    f.resize(width, ' ');
    return f;
}

// The strict flag decides what text that is not a number does: it throws, or it counts as 0.
uint8_t Ratio(const std::string& text, bool strict) {
    return CheckedCast<uint8_t>(strict ? StrictInt(text) : IntOr0(text));
}

// Callers outside the day-file cache test FileExists first, so a missing file is "no data" while a
// file that exists but can't be read is an error.
std::vector<std::string> LoadLines(const std::string& path) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("ファイルを読み込めません: " + path);
    return SplitLines(bytes);
}

// Must run before any loop over ValueAt(i): with 19 registered runners the last position would lie
// beyond the runner fields of the line.
void CheckLineRunners(int torokuTosu) {
    if (torokuTosu > MaxLineRunners) ThrowIndexError(torokuTosu, 0, MaxLineRunners);
}

std::string Format1(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", n);
    return buf;
}

// Index families whose lines carry win rates of their own.
bool TakesFileRates(int32_t kind) {
    // The setting is tested first, so with it switched off the product list isn't consulted. Only
    // the first three characters of the product code decide the family.
    return Config().TanshoRitsuSisuFile && TDownload::IsMakerProduct(Sisu().GetSisuCode(kind).substr(0, 3));
}

}  // namespace

// The correction lines of these kinds also carry fill-rate fields, which ReadHoseiFile reads and
// MakeHoseiRecord fills in.
bool TRace::IsHoseiSlot(int32_t kind) { return Sisu().GetSisuCode(kind).starts_with("HOSEIO"); }

std::string TRace::HoseiValueText(double value) {
    if (value == 0) return {};
    // Fixed notation of a very large or very small double runs to more than 300 characters; the
    // buffer holds the longest, so the error code of to_chars isn't tested.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

bool TRace::CheckHoseiValue(double value, std::string& message) {
    // The finite test is needed on its own, since "inf" and "nan" are short enough to pass the
    // width test. A sum such as 0.1 + 0.2 fails on width, because its exact text has many
    // decimals. The message is written only on refusal.
    if (std::isfinite(value) && HoseiValueText(value).size() <= HoseiRecord::ValueWidth) return true;
    message = "補正入力値は符号と小数点を含めて5文字以内で入力してください";
    return false;
}

// ---- Index day file -------------------------------------------------------------

int32_t TRace::ReadSisuFile(int32_t kind, uint8_t formula) {
    try {
        const std::string path =
            Sisu().GetSisuFilePath(kind, FormatDateTime("yyyy", KaisaiDate), FormatDateTime("mmdd", KaisaiDate));
        // With a day-file cache the lines come from there and a null result means no data; without
        // one the file is read from disk. Either way SisuLines holds its own copy.
        if (DayFiles != nullptr) {
            const std::vector<std::string>* lines = DayFiles->Lines(path);
            if (lines == nullptr) return RaceNoData;
            SisuLines = *lines;
        } else {
            if (!FileExists(path)) return RaceNoData;
            SisuLines = LoadLines(path);
        }
        // Course and race number are compared as numbers, so " 5" and "05" are the same course.
        // The first matching line wins.
        const int32_t course = IntOr0(KeibajoCode);
        std::string line;
        bool found = false;
        for (const std::string& l : SisuLines) {
            UiServices().ProcessMessages();
            const std::string s = l.substr(0, SisuReadWidth);
            if (IntOr0(Field(s, 9, 2)) != course || IntOr0(Field(s, 11, 2)) != RaceNo) continue;
            line = s;
            found = true;
            break;
        }
        if (!found) return RaceNoData;
        // The line holds at most 360 characters here, so this pads it to exactly that width.
        line.resize(std::max(line.size(), SisuReadWidth), ' ');

        CheckLineRunners(TorokuTosu);
        // The win rates have one source per kind: taken from the line, or calculated from it with
        // the given formula. ChoseiTanshoRitsu runs after either, and the further correction below
        // applies only to rates from the line.
        const bool fileRates = TakesFileRates(kind);
        if (fileRates)
            ReadTanshoRitsuSisuLine(line);
        else
            CalcTanshoRitsuSisuLine(line, formula);
        // A blank or unreadable index value becomes 0 and doesn't fail the read.
        for (int i = 1; i <= TorokuTosu; ++i)
            Members[i].SisuValue[kind] = FloatOr0(Field(line, SisuRecord::ValueAt(i), SisuRecord::ValueWidth));
        ChoseiTanshoRitsu(kind);
        if (fileRates && Config().TanshoRitsuSisuFileHensoku) CalcTokeiHensokuTanshoRitsu(kind);

        JusokuRitsuText = line.substr(SisuRecord::JusokuRate, 3);
        for (int j = 1; j <= 6; ++j)
            ShosoRitsu[j] = Ratio(line.substr(SisuRecord::FirstTimeRatios + 3 * (j - 1), 3), false);
        // The subtraction below is right only for a digit: '7' gives 7. A blank or a letter makes
        // the whole read end in RaceFailed.
        if (line[0] < '0' || line[0] > '9') throw EConvertError("'" + line.substr(0, 1) + "' は整数ではありません");
        SisuLineKubun[kind] = static_cast<uint8_t>(line[0] - '0');
        // Set last, so a line that fails in an earlier step doesn't mark the kind as loaded.
        SisuLoaded[kind] = true;
        return RaceOk;
    } catch (const std::exception& e) {
        ReportError("RaceClass - 指数ファイル読込", e);
        return RaceFailed;
    }
}

// ---- Correction files --------------------------------------------------------

namespace {

// Whether a correction line belongs to the race; a line whose course or race
// number is not a number fails the read.
bool IsHoseiLineOf(const std::string& line, const std::string& keibajoCode, uint8_t raceNo) {
    // The race number is parsed only when the course matches, so a bad race number on a line of
    // another course goes unnoticed. The race's own course code is read leniently, the one in the
    // file strictly.
    return StrictInt(Field(line, HoseiRecord::Course, 2)) == IntOr0(keibajoCode) &&
           StrictInt(Field(line, HoseiRecord::RaceNo, 2)) == raceNo;
}

void ReadHoseiValues(TRace& race, int32_t kind, const std::string& line) {
    CheckLineRunners(race.TorokuTosu);
    for (int i = 1; i <= race.TorokuTosu; ++i) {
        const std::string text = Field(line, HoseiRecord::ValueAt(i), HoseiRecord::ValueWidth);
        double v = 0;
        // Blank means no correction and stays 0; any other text that isn't a number throws.
        // Runners before it already have their new values then, but HoseiLoaded isn't set by this
        // call.
        if (!JTrim(text).empty() && !TIniFile::TryStrToFloat(text, v))
            throw EConvertError("'" + text + "' は数値ではありません");
        race.Members[i].HoseiValue[kind] = v;
    }
    race.HoseiLoaded[kind] = true;
}

}  // namespace

// Goes through every kind and skips those without a file. HoseiLoaded is set for each kind whose
// file held a line of this race. The try block surrounds the whole loop, so one bad line also
// keeps the later kinds from being read.
int32_t TRace::ReadHoseiFiles() {
    try {
        const std::string yyyy = FormatDateTime("yyyy", KaisaiDate), mmdd = FormatDateTime("mmdd", KaisaiDate);
        for (int32_t k = 0; k < KindCount(); ++k) {
            UiServices().ProcessMessages();
            const std::string path = Sisu().GetHoseiFilePath(k, yyyy, mmdd);
            if (!FileExists(path)) continue;
            SisuLines = LoadLines(path);
            // A later line of the race overwrites an earlier one.
            for (const std::string& line : SisuLines)
                if (IsHoseiLineOf(line, KeibajoCode, RaceNo)) ReadHoseiValues(*this, k, line);
        }
        return RaceNoData;
    } catch (const std::exception& e) {
        ReportError("RaceClass - 補正入力ファイル読込", e);
        return RaceFailed;
    }
}

// Unlike ReadHoseiFiles, this stops at the first line of the race and has no try block: errors
// from loading or parsing go to the caller.
int32_t TRace::ReadHoseiFile(int32_t kind) {
    const std::string path =
        Sisu().GetHoseiFilePath(kind, FormatDateTime("yyyy", KaisaiDate), FormatDateTime("mmdd", KaisaiDate));
    if (!FileExists(path)) return RaceNoData;
    SisuLines = LoadLines(path);
    for (const std::string& line : SisuLines) {
        UiServices().ProcessMessages();
        if (!IsHoseiLineOf(line, KeibajoCode, RaceNo)) continue;
        ReadHoseiValues(*this, kind, line);
        // Slot kinds bring their fill rate along, replacing what the race held in JusokuRitsuText
        // and ShosoRitsu.
        if (IsHoseiSlot(kind)) {
            JusokuRitsuText = Field(line, HoseiRecord::JusokuRate, 3);
            for (int j = 1; j <= 6; ++j)
                ShosoRitsu[j] = Ratio(Field(line, HoseiRecord::FirstTimeRatios + 3 * (j - 1), 3), false);
        }
        return RaceOk;
    }
    return RaceNoData;
}

// Starts from blanks and overwrites fields with texts of the same length, so the later positions
// never shift. Fields that are not filled stay blank. Throws when a correction value doesn't fit
// its field.
int32_t TRace::MakeHoseiRecord(int32_t kind, std::string& record, const std::string& jusokuLine) const {
    record.assign(HoseiRecordWidth, ' ');
    record.replace(HoseiRecord::Year, 4, FormatDateTime("yyyy", KaisaiDate));
    record.replace(HoseiRecord::Month, 2, FormatDateTime("mm", KaisaiDate));
    record.replace(HoseiRecord::Day, 2, FormatDateTime("dd", KaisaiDate));
    record.replace(HoseiRecord::Course, 2, Field(KeibajoCode, 0, 2));
    record.replace(HoseiRecord::RaceNo, 2, TwoDigits(RaceNo));
    CheckLineRunners(TorokuTosu);
    for (int i = 1; i <= TorokuTosu; ++i) {
        const double v = Members[i].HoseiValue[kind];
        const std::string t = HoseiValueText(v);
        // A text cut to the field would store another number than the one entered.
        std::string message;
        if (!CheckHoseiValue(v, message)) throw EConvertError(message + " (" + t + ")");
        // Right-aligned: in a field of 5, "-1.5" starts one position in. The check above also
        // keeps the width minus the text size from going below zero, which would put the text
        // outside its field. For 0 the text is empty and nothing is replaced.
        record.replace(HoseiRecord::ValueAt(i) + HoseiRecord::ValueWidth - t.size(), t.size(), t);
    }
    // A line that ends before the fill-rate part would make substr throw. A part that is cut short
    // replaces only as many characters as it has.
    if (IsHoseiSlot(kind) && jusokuLine.size() > JusokuLine::Jusoku) {
        const std::string info = jusokuLine.substr(JusokuLine::Jusoku, JusokuLine::JusokuWidth);
        record.replace(HoseiRecord::Jusoku, info.size(), info);
    }
    return RaceOk;
}

// Puts this race's line into the file of the kind, replacing the stored line or inserting a new
// one in order. The record is built before the file is loaded, so a value that doesn't fit ends
// the call with the stored lines unchanged.
int32_t TRace::WriteHoseiFile(int32_t kind) {
    try {
        const std::string date = FormatDateTime("yyyymmdd", KaisaiDate);
        bool fetched = false;
        std::string jusoku;
        const bool slot = IsHoseiSlot(kind);
        if (slot) {
            TDownload download;
            fetched = download.GetJusokuRitsuRec(TSisu::GetJusokuFolder(date), TSisu::GetJusokuFileName(KeibajoCode),
                                                 jusoku, false, date + KeibajoCode + TwoDigits(RaceNo)) == 0;
            // Whatever a failed fetch left in the text is dropped, so MakeHoseiRecord leaves the
            // fill-rate part blank.
            if (!fetched) jusoku.clear();
        }
        const std::string path = Sisu().GetHoseiFilePath(kind, date.substr(0, 4), date.substr(4, 4));
        // The file is created empty when missing, so that LoadLines below succeeds on the first
        // correction of a day.
        if (!ForceDirectories(ExtractFilePath(path)) || !EnsureFile(path))
            throw EInOutError("ファイルを作成できません: " + path);
        std::string record;
        MakeHoseiRecord(kind, record, jusoku);
        record.resize(HoseiRecord::Length);

        SisuLines = LoadLines(path);
        // Course and race number side by side, for example "0502". Both have two digits, so
        // comparing the texts gives the numeric order.
        const std::string key = record.substr(HoseiRecord::Course, 4);
        // Relies on the lines being in ascending key order. With "0501" and "0503" stored, "0502"
        // stops at "0503" and goes in before it; a key above all others goes to the end.
        auto at = SisuLines.begin();
        for (; at != SisuLines.end(); ++at)
            if (Field(*at, HoseiRecord::Course, 4) >= key) break;
        if (at != SisuLines.end() && Field(*at, HoseiRecord::Course, 4) == key) {
            // Without a fresh fill rate the stored one stays rather than blanks.
            if (slot && !fetched)
                record.replace(HoseiRecord::Jusoku, HoseiRecord::JusokuWidth,
                               Field(*at, HoseiRecord::Jusoku, HoseiRecord::JusokuWidth));
            // The stored fill rate has to be copied before this, as the old line is gone
            // afterwards. erase returns the following position, so the insert below puts the new
            // line in the same place.
            at = SisuLines.erase(at);
        }
        SisuLines.insert(at, record);
        // Through a temporary file and a rename: a failed write never leaves half a file.
        WriteFileAtomic(path, JoinLinesCrLf(SisuLines));
        return RaceOk;
    } catch (const std::exception& e) {
        ReportError("RaceClass - 補正入力ファイル読込", e);
        return RaceFailed;
    }
}

// ---- Combined index and win rates -----------------------------------------------

namespace {

// The combined index texts of the registered runners (runner n at n - 1):
// index value, plus the correction when asked, as "%.1f"; empty for scratched runners.
std::vector<std::string> GassanTexts(const TRace& race, int32_t kind, bool withHosei) {
    // Scratched runners keep their empty text and so still hold their place in the list;
    // SetGassanSisu later stores 0 for them.
    std::vector<std::string> texts(race.TorokuTosu);
    for (int i = 1; i <= race.TorokuTosu; ++i) {
        const TMemberInfo& m = race.Members[i];
        if (m.ScratchFlag != 0) continue;
        // The rounding to one decimal happens here, once: 45.2 with a correction of -1.5 gives
        // "43.7". The win rates and the stored combined index both start from this text, so they
        // agree.
        texts[static_cast<size_t>(i - 1)] = Format1(withHosei ? m.SisuValue[kind] + m.HoseiValue[kind] : m.SisuValue[kind]);
    }
    return texts;
}

void SetGassanSisu(TRace& race, int32_t kind, const std::vector<std::string>& texts) {
    for (int i = 1; i <= race.TorokuTosu; ++i) race.Members[i].GassanSisu[kind] = FloatOr0(texts[static_cast<size_t>(i - 1)]);
}

void SetSortTanshoRitsu(TRace& race, int32_t kind, const std::vector<std::string>& texts) {
    // The calculation leaves its results in JidoSortTanshoRitsu, which counts from 0, while
    // Members counts from 1.
    race.CalcTanshoRitsuJidoSort(texts);
    for (int i = 1; i <= race.TorokuTosu; ++i)
        race.Members[i].SortTanshoRitsu[kind] = Currency::FromDouble(race.JidoSortTanshoRitsu[i - 1]);
}

}  // namespace

// Of useHosei and withSort only the value 1 switches the option on. In the file-rate branch
// useHosei and formula have no effect.
int32_t TRace::SetGassanSisuTanshoRitsu(int32_t kind, uint8_t useHosei, uint8_t withSort, uint8_t formula) {
    if (TakesFileRates(kind)) {
        // The win rates came with the index line; the correction is not added.
        const std::vector<std::string> texts = GassanTexts(*this, kind, false);
        SetGassanSisu(*this, kind, texts);
        if (withSort == 1) SetSortTanshoRitsu(*this, kind, texts);
        return RaceOk;
    }
    try {
        const std::vector<std::string> texts = GassanTexts(*this, kind, useHosei == 1);
        CalcTanshoRitsuJido(texts, formula);
        SetGassanSisu(*this, kind, texts);
        ChoseiTanshoRitsu(kind);
        if (withSort == 1) SetSortTanshoRitsu(*this, kind, texts);
        return RaceOk;
    } catch (const std::exception& e) {
        ReportError("RaceClass - 合算指数・単勝率設定", e);
        return RaceFailed;
    }
}

// Calculates three sets of win rates from the same combined texts, each with a formula chosen in
// the settings. The first set also becomes the ordinary win rate of the kind, overwriting what was
// there.
int32_t TRace::SetGassanSisuHensokuTanshoRitsu(int32_t kind, uint8_t useHosei) {
    try {
        const TConfig& c = Config();
        const std::vector<std::string> texts = GassanTexts(*this, kind, useHosei == 1);
        const uint8_t sets[3] = {c.TanshoRitsuHensoku1, c.TanshoRitsuHensoku2, c.TanshoRitsuHensoku3};
        for (int j = 1; j <= 3; ++j) {
            // The formula number is the setting plus one, so a setting of 0 selects formula 1.
            // Each pass refills JidoTanshoRitsu, so its rates must be copied to the runners before
            // the next pass.
            CalcTanshoRitsuJido(texts, CheckedCast<uint8_t>(sets[j - 1] + 1));
            for (int i = 1; i <= TorokuTosu; ++i) {
                const Currency rate = Currency::FromDouble(JidoTanshoRitsu[i - 1]);
                Members[i].HensokuTanshoRitsu[j][kind] = rate;
                if (j == 1) Members[i].TanshoRitsu[kind] = rate;
            }
        }
        return RaceOk;
    } catch (const std::exception& e) {
        ReportError("RaceClass - 合算指数・変則単勝率設定", e);
        return RaceFailed;
    }
}

// ---- Fill rates ---------------------------------------------------------------

int32_t TRace::ReadJusokuRitsu() {
    // Cleared at the start, so a race without a fill rate doesn't keep the text of an earlier
    // read. A past race is looked up in the file for its own date first, then in the file for
    // today; other races only in the latter.
    JusokuRitsuText.clear();
    try {
        const std::string yyyy = FormatDateTime("yyyy", KaisaiDate), mmdd = FormatDateTime("mmdd", KaisaiDate);
        const int32_t course = IntOr0(KeibajoCode);
        const std::string ymd = yyyy + mmdd;
        auto searchLines = [&](const std::vector<std::string>& lines) {
            for (const std::string& l : lines) {
                // The date first: most lines of the year's file end there.
                if (l.size() < ymd.size() || l.compare(0, ymd.size(), ymd) != 0) continue;
                // The date takes the first 8 characters; course and race number follow with two
                // each.
                if (IntOr0(Field(l, 8, 2)) != course || IntOr0(Field(l, 10, 2)) != RaceNo) continue;
                char buf[16];
                // Right-aligned to three characters, so 85 becomes " 85". Parsing is strict here:
                // a rate that isn't a number ends in RaceFailed, not in 0. JusokuRitsuText is set
                // only after all the ratios have been read.
                std::snprintf(buf, sizeof buf, "%3d", StrictInt(Field(l, JusokuLine::JusokuRate, 3)));
                for (int j = 1; j <= 6; ++j)
                    ShosoRitsu[j] = Ratio(Field(l, JusokuLine::FirstTimeRatios + 3 * (j - 1), 3), true);
                JusokuRitsuText = buf;
                return true;
            }
            return false;
        };
        // A run over many races reads through its day-file cache, which
        // rereads a changed file; otherwise the lines of the last file read
        // stay cached, keyed by its path.
        auto search = [&](const std::string& path) {
            if (DayFiles != nullptr) {
                const std::vector<std::string>* lines = DayFiles->Lines(path);
                return lines != nullptr && searchLines(*lines);
            }
            // As long as the path stays the same, the lines are not read again, even if the file
            // has changed since.
            if (JusokuLines.empty() || JusokuFileName != path) {
                // Loaded before the name is stored: if loading throws, the cached lines and their
                // path still belong together.
                JusokuLines = LoadLines(path);
                JusokuFileName = path;
            }
            return searchLines(JusokuLines);
        };
        // The day-file cache finds a missing file itself, without a second look.
        auto present = [&](const std::string& path) { return DayFiles != nullptr || FileExists(path); };
        const TDateTime today = Date();
        // Compares days without the time, so a race of today doesn't count as past.
        if (DateOf(KaisaiDate) < today) {
            const std::string path = Sisu().GetJusokuFilePath(KeibajoCode, KaisaiDate);
            if (present(path)) {
                if (search(path)) return RaceOk;
                // Both dates may lead to the same path. Dropping the cached lines makes the second
                // search read the file afresh.
                JusokuLines.clear();
                JusokuFileName.clear();
            }
        }
        const std::string path = Sisu().GetJusokuFilePath(KeibajoCode, today);
        if (!present(path)) return RaceNoData;
        return search(path) ? RaceOk : RaceNoData;
    } catch (const std::exception& e) {
        JusokuRitsuText.clear();
        // Without a log object the error is only visible in the return value.
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, "ClassRace - 充足率取得", e.what(),
                             "開催年月日 = " + DateToStr(KaisaiDate) + "\r\n競馬場 = " + ::KeibajoName(KeibajoCode) +
                                 "\r\nレース = " + std::to_string(RaceNo) + "R");
        return RaceFailed;
    }
}
