// Past performances of the runners: the horse's earlier races from the
// results rows with the race data of each, the user's comment and race mark,
// the horse-column file of the index kinds that deliver one, and the
// suitable body weight. Races the horse-column file and the results disagree
// on go to the day's missing-data log.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "index/ClassSisu.h"
#include "index/SisuRecords.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/DatabaseTable.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "race/ClassRace.h"

namespace {

// Must differ from the Race result codes: ReadKakoSeiseki uses it to tell that there is no
// horse-column file to compare with, as opposed to a file without this race.
constexpr int32_t NoBachuFile = -2;

// Throws where the global is missing, so callers need no null check. In ReadKakoSeiseki the
// exception ends up in the error log and as RaceFailed.
const TConfig& Config() {
    if (gConfig == nullptr) throw Exception("設定がありません");
    return *gConfig;
}

TSisu& Sisu() {
    if (gSisu == nullptr) throw Exception("指数商品一覧がありません");
    return *gSisu;
}

TdmdQV& Dm() {
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    return *dmdQV;
}

// Text that is not a number counts as 0, so a blank field and a real 0 look the same to the
// caller.
int32_t IntOr0(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(text), v) ? v : 0;
}

int32_t HexOr0(const std::string& text) {
    int32_t v = 0;
    return TryHexToInt32(JTrim(text), v) ? v : 0;
}

// A field of a fixed-width line; the part beyond a short line reads as blanks.
std::string Sub(const std::string& line, size_t at, size_t width) {
    // The length test is needed because substr throws when the start lies beyond the end. With
    // width 4 and two bytes left, the result is those two bytes and two blanks.
    std::string f = at < line.size() ? line.substr(at, width) : std::string();
    f.resize(width, ' ');
    return f;
}

// The format must take exactly one int; output beyond 31 characters is cut.
std::string Printf(const char* format, int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// A CP932 character can take two bytes, so the cut length comes from Cp932PrefixLength instead of
// the plain byte count, which could split a character.
std::string FirstBytes(const std::string& text, size_t bytes) {
    return text.substr(0, Cp932PrefixLength(text, bytes));
}

bool IsSeisekiKubun(const std::string& kubun) { return kubun == "7" || kubun == "A" || kubun == "B"; }

// Whole days from the later date back to the earlier one.
int32_t DaysFrom(TDateTime earlier, TDateTime later) { return static_cast<int32_t>(later.Value - earlier.Value); }

// Starting from 0 means that a race enters the ranking with a value above 0 only.
struct TBest {
    int32_t Value = 0;
    int32_t Weight = 0;
};

}  // namespace

// Named after the current day, not the race day, so races read on the same day share one log.
std::string TRace::BachuErrorLogPath() {
    return Config().AppDir + "/Log/BachuErrorLog" + FormatDateTime("yyyymmdd", Date()) + ".txt";
}

// The cells must have been sized before. A KankakuPrev of -1 means that no older race has been
// stored after this one, which a plain 0 could not tell from a gap of no days.
void TRace::ClearKakoSeiseki() {
    for (int r = 1; r <= TorokuTosu; ++r) {
        TMemberInfo& m = Members[r];
        for (TSeisekiCell& c : m.Seiseki) {
            c = TSeisekiCell{};
            c.KankakuPrev = -1;
        }
        m.NextOlderDate = TDateTime{};
    }
}

// Reports which side lacks a race. When the horse-column date is the later one, the results are
// missing that race; when it is earlier or blank, the horse-column file is missing the results'
// race. Plain string comparison works because both dates are year, month, day with fixed widths.
void TRace::AddBachuErrorLine(const std::string& bachuDate, const std::string& seisekiDate, uint8_t horse) {
    std::string text = FormatDateTime("yyyy'年'mm'月'dd'日'", KaisaiDate) + ::KeibajoName(KeibajoCode) +
                       Printf("%2d", RaceNo) + "R" + "馬番" + Printf("%2d", horse) + "の";
    auto ymd = [](const std::string& d) {
        const std::string s = Sub(d, 0, 8);
        return s.substr(0, 4) + "年" + s.substr(4, 2) + "月" + s.substr(6, 2) + "日の";
    };
    if (bachuDate >= seisekiDate && !JTrim(bachuDate).empty()) {
        text += ymd(bachuDate) + "馬毎レース情報成績" + "データがありません";
    } else {
        text += ymd(seisekiDate) + "QV☆Valmor!馬柱" + "データがありません";
    }
    // Inserting into a set drops repeats, which the comparison in ReadKakoSeiseki does produce.
    BachuErrorLines.insert(text);
}

// Finds the race's header line by its key and copies the runner lines below it. The lines are
// blanked first, so runners without a line, and races without a header, read as blanks and not as
// the previous race.
int32_t TRace::ReadBachuFile(int32_t kind) {
    for (std::string& l : BachuLines) l.assign(BachuFile::RunnerLength, ' ');
    try {
        const std::string path = Config().AppDir + "/Data/Bachu/" + Sisu().GetSisuCode(kind) + "/" +
                                 FormatDateTime("yyyy", KaisaiDate) + "/" + FormatDateTime("mmdd", KaisaiDate) + ".DAT";
        if (!FileExists(path)) return NoBachuFile;
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) throw EInOutError("ファイルを読み込めません: " + path);
        const std::vector<std::string> lines = SplitLines(bytes);
        // Date, course and two-digit race number must have the same widths as the start of a
        // header line, since they are compared as a prefix.
        const std::string key = FormatDateTime("yyyymmdd", KaisaiDate) + KeibajoCode + Printf("%.2d", RaceNo);
        auto header = std::find_if(lines.begin(), lines.end(), [&key](const std::string& l) {
            return l.size() >= key.size() && l.compare(0, key.size(), key) == 0;
        });
        if (header == lines.end()) return RaceNoData;
        int32_t value = 0;
        // A header value that is not a number becomes 100000, not 0.
        BachuRaceValue = TryStrToInt32(JTrim(Sub(*header, BachuFile::HeaderValue, BachuFile::HeaderValueWidth)), value)
                             ? value
                             : 100000;
        int slot = 1;
        // A line as long as a header ends the block, so runner lines must have another length.
        // Runners are assigned by position: the first line below the header belongs to horse 1,
        // and slot 0 stays blank.
        for (auto it = header + 1; it != lines.end() && it->size() != BachuFile::HeaderLength; ++it, ++slot)
            BachuLines[slot] = Sub(*it, 0, BachuFile::RunnerLength);  // a 19th runner line is a range error
        return RaceOk;
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr) gErrorLog->Error(RaceException, "RaceClass - 馬柱情報読込", e.what(), "");
        return RaceFailed;
    }
}

// Fills the past-race cells of the runners, newest race first, from four tables, and compares the
// races with the horse-column file on the way. r and p live outside the try block so that the
// error report can name the runner and the past race it stopped at.
int32_t TRace::ReadKakoSeiseki(int32_t kind) {
    int r = 0, p = 0;
    int32_t result = RaceOk;
    try {
        const TConfig& config = Config();
        // Enough cells for both the display and the weight calculation. With 5 and 8 configured,
        // eight races are stored in cells 0 to 7, and a ninth only supplies NextOlderDate.
        SeisekiCellCount = std::max<int32_t>({0, config.DenmaCellDspCount, config.DenmaTekiseiBataijuRaceCount});
        for (TMemberInfo& m : Members) m.Seiseki.resize(static_cast<size_t>(SeisekiCellCount) + 1);
        ClearKakoSeiseki();

        TSisu& sisu = Sisu();
        int32_t h = NoBachuFile;
        if (kind >= 0 && (kind == sisu.IndexOfVmrSisu(KeibajoCode) || kind == sisu.IndexOfVm2Sisu(KeibajoCode) ||
                          kind == sisu.IndexOfVm3Sisu(KeibajoCode) || kind == sisu.IndexOfQtpSisu(KeibajoCode)))
            h = ReadBachuFile(kind);

        // The log is rewritten as a whole at the end, so the lines already in it are taken in
        // first. Without this step an earlier race's lines would be lost.
        BachuErrorLines.clear();
        const std::string logPath = BachuErrorLogPath();
        if (FileExists(logPath)) {
            std::string bytes;
            if (!ReadFileBytes(logPath, bytes)) throw EInOutError("ファイルを読み込めません: " + logPath);
            for (std::string& l : SplitLines(bytes))
                if (!l.empty()) BachuErrorLines.insert(std::move(l));
        }

        TdmdQV& dm = Dm();
        // The walk below depends on the order of SeisekiKey: a horse's rows together, going back
        // in time from the race day. The intervals and the comparison with the horse-column file
        // break in any other order.
        TTable results(dm.conRacese, "馬毎レース情報", "SeisekiKey");
        results.SetReadOnly(true);
        results.Open();
        TTable comments(dm.conCustom, "馬コメント", "PrimaryKey");
        comments.SetReadOnly(true);
        comments.Open();
        TTable marks(dm.conCustom, "マークレース", "PrimaryKey");
        marks.SetReadOnly(true);
        marks.Open();
        TTable& races = RaceTable();
        const int32_t weightRaces = config.DenmaTekiseiBataijuRaceCount;

        for (r = 1; r <= TorokuTosu; ++r) {
            p = 0;
            TMemberInfo& m = Members[r];
            // Runner lines exist for horse numbers 1..18 only.
            const std::string* line = h != NoBachuFile ? &BachuLines[r] : nullptr;
            // When the file exists but lacks this race, line points to blanks: the texts are
            // cleared here, and past races are still compared and logged as absent from the
            // horse-column file.
            if (h == RaceOk) {
                m.BachuText1 = Sub(*line, BachuFile::RunnerText1, 4);
                m.BachuText2 = Sub(*line, BachuFile::RunnerText2, 4);
                m.BachuText3 = Printf("%04d", IntOr0(Sub(*line, BachuFile::RunnerNumber, 3)));
                m.BachuText4 = Sub(*line, BachuFile::RunnerMark, 1);
                m.BachuText5 = Sub(*line, BachuFile::RunnerText3, 6);
            } else {
                m.BachuText1.clear();
                m.BachuText2.clear();
                m.BachuText3.clear();
                m.BachuText4.clear();
                m.BachuText5.clear();
            }
            TBest b1, b2;
            // Starts at the day of this race, so the newest past race gets its distance to today's
            // start.
            TDateTime newer = KaisaiDate;
            // e is the first horse-column entry not yet matched and n counts the past races
            // accepted so far.
            int e = 0, n = 0;
            const int64_t ketto = m.KettoTorokuBango;
            // Without a registration number the horse has no earlier races to find.
            bool more = ketto != 0 && results.Seek({ketto, KaisaiDate}, TSeekOption::After);
            for (; more && !results.Eof() && results.GetInt64("血統登録番号") == ketto; results.Next()) {
                const std::string kubun = results.GetString("データ区分");
                const TDateTime d = results.GetDateTime("開催年月日");
                const std::string course = results.GetString("競馬場コード");
                const uint8_t raceNo = CheckedCast<uint8_t>(results.GetInteger("レース番号"));
                const uint8_t umaban = CheckedCast<uint8_t>(results.GetInteger("馬番"));
                // Rows with other data kinds, or without race data, are passed over before n is
                // raised. They take no cell, and the intervals run between the accepted races.
                if (!IsSeisekiKubun(kubun) || !races.Seek({d, course, raceNo}, TSeekOption::FirstEq)) continue;
                ++n;
                p = n - 1;
                if (n == SeisekiCellCount + 1) {
                    m.NextOlderDate = d;
                    break;
                }
                TSeisekiCell& c = m.Seiseki.at(static_cast<size_t>(p));
                const std::string dText = FormatDateTime("yyyymmdd", d);

                if (line != nullptr) {
                    // Steps through two lists that both run from new to old. With column days 30,
                    // 20, 10 and results 20, 10, day 30 is logged as missing in the results, 20
                    // matches and moves e to 2, and 10 matches next. e moves on a match only, so
                    // skipped entries can be met again.
                    for (int s = e; s < static_cast<int>(BachuFile::PastRaceCount);) {
                        const std::string entry = Sub(*line, BachuFile::PastRaceAt(static_cast<size_t>(s)),
                                                      BachuFile::PastRaceWidth);
                        const std::string bachuDate = entry.substr(BachuFile::PastDate, 8);
                        if (bachuDate == dText) {
                            c.BachuValue = entry.substr(BachuFile::PastValue, BachuFile::PastValueWidth);
                            c.BachuMark = entry.substr(BachuFile::PastMark, 1);
                            c.BachuText = entry.substr(BachuFile::PastText, 6);
                            e = s + 1;
                            break;
                        }
                        // Courses without a numeric code are not in the horse-column file.
                        if (IntOr0(course) == 0) break;
                        AddBachuErrorLine(bachuDate, dText, static_cast<uint8_t>(r));
                        // An older or blank entry means that this result has no column entry. The
                        // entry is kept for the next, older result.
                        if (bachuDate < dText || JTrim(bachuDate).empty()) break;
                        ++s;
                    }
                }

                c.KankakuNext = DaysFrom(d, newer);
                newer = d;
                if (p > 0) {
                    // The same gap seen from the newer race. It needs the date stored in that cell
                    // on the previous pass. The last cell keeps -1.
                    TSeisekiCell& prev = m.Seiseki.at(static_cast<size_t>(p - 1));
                    prev.KankakuPrev = DaysFrom(d, prev.KaisaiDate);
                }

                c.DataKubun = kubun;
                c.KaisaiDate = d;
                c.KeibajoCode = course;
                c.RaceNo = raceNo;
                c.JomeiRyakusho = FirstBytes(dm.RefJomeiRyakusho1(results), 2);
                c.DateText = FormatDateTime("mm/dd", d);
                c.Umaban = umaban;
                c.NyusenJuni = CheckedCast<uint8_t>(results.GetInteger("入線順位"));
                c.KakuteiChakujun = CheckedCast<uint8_t>(results.GetInteger("確定着順"));
                c.ChakujunText = ChakujunText(c.KakuteiChakujun, results.GetInteger("異常区分コード"));
                char buf[64];
                // The margin is stored in tenths: 12 is shown as 1.2, padded to four characters.
                std::snprintf(buf, sizeof buf, "%4.1f", results.GetInteger("タイム差") / 10.0);
                c.TimeSaText = buf;
                c.NinkiText = CircledNumber(results.GetInteger("単勝人気順"));
                c.Agari3FText = Printf("%.3d", results.GetInteger("後3ハロンタイム"));
                if (c.Agari3FText == "000") c.Agari3FText = "---";
                c.BlinkerText = BlinkerMark(results.GetInteger("ブリンカー使用区分"));
                c.KishuName = FirstBytes(results.GetString("騎手名略称"), 6);
                c.Futanjuryo = results.GetFloat("負担重量");
                c.BataijuText = results.GetString("馬体重");
                c.CornerText.clear();
                for (int i = 1; i <= 4; ++i) {
                    c.Corner[i] = CheckedCast<int16_t>(results.GetInteger("コーナーでの順位" + std::to_string(i)));
                    c.CornerText += CircledNumber(c.Corner[i]);
                }
                c.SohaTime = results.GetInteger("走破タイム");

                c.Kyori = races.GetInteger("距離");
                c.TrackCode = CheckedCast<uint8_t>(races.GetInteger("トラックコード"));
                const std::string shiba = races.GetString("芝馬場状態コード");
                const std::string dirt = races.GetString("ダート馬場状態コード");
                // A distance of 200 marks Banei. Codes "2" and "1" join to "21", hexadecimal for
                // 33, which gives a water content of 3.3; the usual going code does not apply.
                if (c.Kyori == 200) {
                    // Banei: the two codes together are the water content x 10 in hexadecimal.
                    c.Suibun = HexOr0(shiba + dirt) / 10.0;
                    c.BabaCode = 0;
                } else {
                    c.BabaCode =
                        ByTrackType(c.TrackCode, CheckedCast<uint8_t>(IntOr0(shiba)), CheckedCast<uint8_t>(IntOr0(dirt)));
                }
                c.RaceRyakusho = races.GetString("競走名略称3文字");
                // Without a short name the race's marks are used, with their brackets removed and
                // filled with blanks to at least six bytes.
                if (JTrim(c.RaceRyakusho).empty()) {
                    c.RaceRyakusho = JPadRight(RemoveBrackets(dm.RefKigo(races)), 3);
                    if (c.RaceRyakusho.size() < 6) c.RaceRyakusho.resize(6, ' ');
                }
                c.TosuText = Printf("%.2d", races.GetInteger("登録頭数"));
                c.ClassText = RaceClassShortName(races.GetInteger("競走条件コード最若年条件"));
                c.ShussoTosu = CheckedCast<uint8_t>(races.GetInteger("出走頭数"));
                c.GradeCode = races.GetString("グレードコード");

                // Looked up under the number the horse carried in that past race, not its number
                // today.
                c.Comment = comments.Seek({d, course, raceNo, umaban}, TSeekOption::FirstEq)
                                ? comments.GetString("コメント")
                                : std::string();
                c.RaceMarkRank =
                    marks.Seek({d, course, raceNo}, TSeekOption::FirstEq) ? marks.GetString("ランク") : std::string();

                if (n <= weightRaces) {
                    // Keeps the two highest values with their body weights. Values 80, 95, 90
                    // leave 95 and 90. A race without a column match has blank text, reads as 0
                    // and is not ranked.
                    const int32_t v = IntOr0(c.BachuValue);
                    // Banei weights are hexadecimal text, so "3E8" is 1000.
                    const int32_t w = c.Kyori == 200 ? HexOr0(c.BataijuText) : IntOr0(c.BataijuText);
                    // Equal values keep the newer race.
                    if (v > b1.Value) {
                        b2 = b1;
                        b1 = {v, w};
                    } else if (v > b2.Value) {
                        b2 = {v, w};
                    }
                }
                c.Kyakushitsu = CheckedCast<uint8_t>(GetKyakushitsu(c.ShussoTosu, c.Corner[1], c.Corner[2],
                                                                     c.Corner[3], c.Corner[4]));
            }
            // Runs for horses without past races too, whose weights are 0. Definition 0 takes the
            // weight of the best race, any other setting combines the best two.
            m.TekiseiBataiju = config.DenmaTekiseiBataijuTeigi == 0 ? b1.Weight : AverageNonZero(b1.Weight, b2.Weight);
        }
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, "RaceClass - 過去成績情報読込", e.what(),
                             RaceDetailText() + "\r\n馬番 = " + std::to_string(r) + "\r\n" + std::to_string(p) + "前走");
        result = RaceFailed;
    }
    // Outside the first try block, so differences found before a failure are still written. A
    // failure here makes the whole call fail, even when the cells were filled.
    if (!BachuErrorLines.empty()) {
        try {
            const std::string path = BachuErrorLogPath();
            ForceDirectories(ExtractFilePath(path));
            WriteFileAtomic(path, JoinLinesCrLf({BachuErrorLines.begin(), BachuErrorLines.end()}));
        } catch (const std::exception& e) {
            if (gErrorLog != nullptr) gErrorLog->Error(RaceException, "RaceClass - 過去成績情報読込", e.what(), "");
            result = RaceFailed;
        }
    }
    return result;
}
