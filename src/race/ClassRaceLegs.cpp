/*
 * Holds one TRace per leg of a bet that spans several races, and fills the legs from a fixed-width
 * record that names each leg's course and race number. LatestRecordDate and ReadDayRecord find the
 * record, ImportRecordOdds fetches current odds for it, and LoadLegs then reads the legs in order,
 * averages the hit rates and builds the combination table. The getters read what that load left in
 * the legs, so they come after it. reached_ and sisuRead_ remember how far a load came and which
 * legs have index values, which NameLegs and LegSisuRead use.
 */
#include "race/ClassRaceLegs.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "import/LinkRequestHooks.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/UiServices.h"
#include "race/RaceFields.h"

namespace {

void Warn(const std::string& text) { UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK); }

// A line too short to hold a record is no data; nothing of it is read.
bool Whole(const std::string& line) { return line.size() >= DayRecordLength; }

// A whole line of a closed day ("0", "9").
bool Skipped(const std::string& line) { return line[2] == '0' || line[2] == '9'; }

// Field positions count from 1. The date is compared as text, which follows the calendar because
// it is year, month, day with fixed widths.
std::string LineDate(const std::string& line) { return RaceField::Field(line, 12, 8); }

TDateTime DateOfText(const std::string& yyyymmdd) {
    return EncodeDate(RaceField::IntOf(yyyymmdd.substr(0, 4)), RaceField::IntOf(yyyymmdd.substr(4, 2)),
                      RaceField::IntOf(yyyymmdd.substr(6, 2)));
}

// An empty file returns false, which callers report as no data, whereas a read error throws and
// becomes RaceFailed.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw EInOutError("cannot read " + path);
    lines = SplitLines(bytes);
    return !lines.empty();
}

// Searching backwards from position 0 can match at the start only, so this is a prefix test.
bool IsHoseiCode(const std::string& code) { return code.rfind("HOSEIO", 0) == 0; }

Currency GensanKeisuSetting() { return gConfig != nullptr ? gConfig->TanshoRitsuGensanKeisu : Currency(); }

}  // namespace

// A negative leg count is taken as 0 before the cast, which would otherwise ask for a huge vector.
// sisuRead_ is sized from family_, so family_ must be declared before it in the class.
TRaceLegs::TRaceLegs(TRaceLegsFamily family)
    : family_(std::move(family)), sisuRead_(static_cast<size_t>(std::max(family_.Legs, 0)), false) {
    for (int i = 0; i < family_.Legs; ++i) Races.push_back(std::make_unique<TRace>(0));
}

TRaceLegs::~TRaceLegs() = default;

TRace& TRaceLegs::Leg(int leg) {
    if (leg < 0 || leg >= LegCount()) ThrowIndexError(leg, 0, LegCount() - 1);
    return *Races[static_cast<size_t>(leg)];
}

const TRace& TRaceLegs::Leg(int leg) const {
    if (leg < 0 || leg >= LegCount()) ThrowIndexError(leg, 0, LegCount() - 1);
    return *Races[static_cast<size_t>(leg)];
}

// Horse numbers start at 1; returning the checked number lets it be used directly as an index.
int TRaceLegs::CheckHorse(int horse) const {
    if (horse < 1 || horse > family_.MaxHorse) ThrowIndexError(horse, 1, family_.MaxHorse);
    return horse;
}

const TMemberInfo& TRaceLegs::Runner(int leg, int horse) const { return Leg(leg).Members[CheckHorse(horse)]; }

// ---- Per leg and runner ---------------------------------------------------------

void TRaceLegs::GetKeibajoName(int leg, std::string& name) const { name = KeibajoName(Leg(leg).KeibajoCode); }
uint8_t TRaceLegs::GetRaceNo(int leg) const { return Leg(leg).RaceNo; }
void TRaceLegs::GetRaceRyakusho(int leg, std::string& text) const { text = Leg(leg).RaceRyakusho; }

void TRaceLegs::GetHassoJikoku(int leg, std::string& text) const {
    const std::string& t = Leg(leg).HassoJikoku;
    // A start time of "1540" becomes "15:40".
    text = RaceField::Field(t, 1, 2) + ":" + RaceField::Field(t, 3, 2);
}

uint8_t TRaceLegs::GetTosu(int leg) const { return Leg(leg).TorokuTosu; }

bool TRaceLegs::LegSisuRead(int leg) const {
    Leg(leg);  // the range check
    return sisuRead_[static_cast<size_t>(leg)];
}

// Gives the legs that the last load did not get to their course and number, so they can still be
// shown. If the third of five legs failed, reached_ is 3 and legs 3 and 4 are named here. Call it
// after LoadLegs, with the same record.
void TRaceLegs::NameLegs(const std::string& record, TDateTime date) {
    for (int i = reached_; i < LegCount(); ++i) {
        const std::string course = RecordCourse(record, i);
        if (course.find_first_not_of(' ') == std::string::npos) continue;  // the record names no race
        TRace& race = Leg(i);
        race.SetRace(course, RecordRaceNo(record, i), date, 0);
        // A race the data do not hold keeps its key: its course and number still name it.
        race.ReadRaceInfo();
        // Its runners were not read: none are listed.
        race.TorokuTosu = 0;
    }
}

uint8_t TRaceLegs::GetWakuBan(int leg, int horse) const { return Runner(leg, horse).Wakuban; }
uint8_t TRaceLegs::GetIjoKubun(int leg, int horse) const { return Runner(leg, horse).ScratchFlag; }
double TRaceLegs::GetSisuValue(int leg, int horse, int32_t kind) const { return Runner(leg, horse).GassanSisu[kind]; }

double TRaceLegs::GetTanshoRitsu(int leg, int horse, int32_t kind) const {
    return Runner(leg, horse).TanshoRitsu[kind].ToDouble();
}

double TRaceLegs::GetRenshoRitsu(int leg, int horse) const { return Runner(leg, horse).RenshoRitsu; }
double TRaceLegs::GetFukushoTekichuRitsu(int leg, int horse) const { return Runner(leg, horse).FukushoTekichuRitsu; }
double TRaceLegs::GetFukushoRitsu(int leg, int horse) const { return Runner(leg, horse).FukushoRitsu; }

int32_t TRaceLegs::GetTanshoOdds(int leg, int horse) const {
    return Leg(leg).KumibanTable.Tansho[CheckHorse(horse)].Odds;
}

// A runner that does not start gets its status in the index column and blanks in the others.
void TRaceLegs::GetCheckGridTexts(int leg, int horse, int32_t kind, std::string& sisuText, std::string& ritsuText,
                                  std::string& renshoText, std::string& fukushoText) {
    TRace& race = Leg(leg);
    const TMemberInfo& m = race.Members[CheckHorse(horse)];
    sisuText.clear();
    ritsuText.clear();
    renshoText.clear();
    fukushoText.clear();
    if (m.ScratchFlag == 1) {
        sisuText = "取消";
        return;
    }
    if (m.ScratchFlag == 2 || m.ScratchFlag == 3) {
        sisuText = "除外";
        return;
    }
    sisuText = FormatFloatTrunc(1, m.GassanSisu[kind]);
    if (!family_.TruncRitsuText) {
        char buf[64];
        // Rounds to one decimal, so 12.37 shows as 12.4; the other branch formats the rate with
        // the same function as the neighbouring columns.
        std::snprintf(buf, sizeof buf, "%.1f", m.TanshoRitsu[kind].ToDouble());
        ritsuText = buf;
    } else {
        ritsuText = FormatFloatTrunc(1, m.TanshoRitsu[kind].ToDouble());
    }
    // The finishing rates are worked out anew for the index kind asked for, in this order, before
    // they are read. m is a reference into the same race, so it shows the new values.
    race.CalcChakujunKakuritsu(kind);
    race.CalcRentaiRitsuChakujun();
    renshoText = FormatFloatTrunc(1, m.RenshoRitsu);
    fukushoText = FormatFloatTrunc(1, m.FukushoTekichuRitsu);
}

bool TRaceLegs::IsTanshoKitaichiInRange(int horse, int32_t kind, const std::string& lower, const std::string& upper,
                                        int leg) const {
    // Runner checks leg and horse, which the direct table access below depends on.
    const TMemberInfo& m = Runner(leg, horse);
    const double ev =
        ExpectedValue(Leg(leg).KumibanTable.Tansho[horse].Odds / 10.0, m.TanshoRitsu[kind].ToDouble());
    double lo = 0, hi = 0;
    // Limits that do not parse leave the range open from 0 to 999999. The lower limit belongs to
    // the range and the upper one does not.
    if (!TIniFile::TryStrToFloat(lower, lo)) lo = 0;
    if (!TIniFile::TryStrToFloat(upper, hi)) hi = 999999;
    return lo <= ev && ev < hi;
}

bool TRaceLegs::IsOverAverage(const std::string& keisuText, double ritsu, double average) {
    double keisu = 0;
    if (!TIniFile::TryStrToFloat(keisuText, keisu)) keisu = 0;
    // The threshold is rounded to two decimals: 1.2 x 8.33 = 9.996 becomes 10.00, so a rate of
    // 9.998 fails. A factor that does not parse counts as 0, and any rate from 0 up passes.
    return ritsu >= RoundHalfAway(keisu * average, 2);
}

void TRaceLegs::SetTanshoRitsuKeisanComboSim(TRaceList& combo) {
    combo.Clear();
    combo.Add("競馬場・トラック別");
}

// ---- Estimated odds -------------------------------------------------------------

bool TRaceLegs::BeforeRateChange() const { return FormatDateTime("yyyymmdd", Leg(0).KaisaiDate) < "20140607"; }

// The date of leg 0 decides for the whole bet, so the legs must have their keys before this is
// asked.
int32_t TRaceLegs::SuiteiOddsCap() const { return BeforeRateChange() ? 20000000 : MaxSuiteiOdds; }

// Estimated odds in tenths from a combination's share, between 10 and the cap. With a payout part
// of 70 and share x den of 0.5 the result is 140. A share of 0 or less, or one that is not a
// number, gives 0, meaning no odds.
int32_t TRaceLegs::SuiteiOddsOf(double share, double num, double den, int32_t cap) const {
    if (!(share > 0)) return 0;
    // Tiny shares go straight to the cap, without dividing by a value near zero. The cap is also
    // applied before the cast below, as a double too large for int32 has no defined conversion.
    if (share < 1e-8) return cap;
    const double v = std::floor(HaraimodoshiRitsu * num / (share * den) + 0.5);
    if (v > cap) return cap;
    return v >= 10 ? static_cast<int32_t>(v) : 10;
}

double TRaceLegs::AdjustTekichuRitsu(double ritsu, uint8_t option, int64_t gensanKeisu,
                                     int64_t choseiKeisu) const {
    double r = ritsu;
    if (option == 1)
        r = (r * 10000.0 - HeikinTekichuRitsu * static_cast<double>(gensanKeisu)) / 10000.0;
    else if (option == 2)
        r = r * static_cast<double>(choseiKeisu) / 10000.0;
    return r < 0 ? 0 : r;
}

// ---- Record file ----------------------------------------------------------------

int32_t TRaceLegs::LatestRecordDate(const TDayRecordFile& file, bool notAfterToday, TDateTime& date,
                                    std::string* courseCode) {
    try {
        std::vector<std::string> lines;
        if (!FileExists(file.Path) || !ReadLines(file.Path, lines)) {
            Warn(file.NoDataText);
            return RaceNoData;
        }
        const std::string today = FormatDateTime("yyyymmdd", Date());
        // Read from the end, as the file runs in ascending date order: the first usable line met
        // is the latest.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            // The length check must come first, because Skipped reads the third byte without one.
            if (!Whole(*it) || Skipped(*it)) continue;
            const std::string d = LineDate(*it);
            if (notAfterToday && d > today) continue;
            date = DateOfText(d);
            if (courseCode != nullptr) *courseCode = RaceField::Field(*it, 22, 2);
            return RaceOk;
        }
        Warn(file.NoDataText);
        return RaceNoData;
    } catch (const std::exception&) {
        return RaceFailed;
    }
}

int32_t TRaceLegs::ReadDayRecord(const TDayRecordFile& file, TDateTime date, const std::string* courseCode,
                                 std::string& record) {
    const std::string wanted = FormatDateTime("yyyymmdd", date);
    try {
        if (!FileExists(file.Path)) {
            Warn(file.NoFileText);
            return RaceNoData;
        }
        std::vector<std::string> lines;
        if (!ReadLines(file.Path, lines)) {
            Warn(file.NoDataText);
            return RaceNoData;
        }
        // From here on a failed search leaves a blank record, in which NameLegs finds no races.
        record.assign(DayRecordLength, ' ');
        for (const std::string& line : lines) {
            if (!Whole(line)) continue;
            const std::string d = LineDate(line);
            // Stopping at the first later date depends on the file being in date order; a line out
            // of order would hide the ones after it.
            if (d > wanted) break;
            // Without a course pointer the first open line of the day is taken. An empty code
            // matches nothing, and a one-character code is compared with the first character only.
            if (d == wanted && !Skipped(line) &&
                (courseCode == nullptr || (!courseCode->empty() && courseCode->size() <= 2 &&
                                           RaceField::Field(line, 22, courseCode->size()) == *courseCode))) {
                record.assign(line, 0, DayRecordLength);
                return RaceOk;
            }
        }
        Warn(file.NotFoundPrefix + "(" + FormatDateTime("yyyy/mm/dd", date) + ")");
        return RaceNoData;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(RaceException, file.Operation, e.what(), "レース日付 = " + wanted);
        return RaceFailed;
    }
}

std::string TRaceLegs::RecordCourse(const std::string& record, int leg) {
    // A leg takes eight bytes in the record: leg 0 has its course at 22 and its race number at 28,
    // leg 2 at 38 and 44.
    return RaceField::Field(record, static_cast<size_t>(22 + 8 * leg), 2);
}

uint8_t TRaceLegs::RecordRaceNo(const std::string& record, int leg) {
    const int32_t n = RaceField::IntOf(RaceField::Field(record, static_cast<size_t>(28 + 8 * leg), 2));
    // Catches a negative number before the cast would turn it into a large one.
    if (n < 0 || n > 99) ThrowIndexError(n, 0, 99);
    return static_cast<uint8_t>(n);
}

// Asks for the legs one after the other and stops at the first failure, so odds already fetched
// for earlier legs stay.
int32_t TRaceLegs::RequestLegOdds(const std::string& record, TDateTime date, bool jra) {
    const TSokuhoOddsRequest& link = jra ? JVSokuhoOddsRequest() : NVSokuhoOddsRequest();
    for (int i = 0; i < LegCount(); ++i) {
        // Without a link window nothing can be fetched: that is a failure, not stale odds.
        const int32_t r = link.RequestSokuhoOdds
                              ? link.RequestSokuhoOdds(RecordCourse(record, i), RecordRaceNo(record, i), date)
                              : RaceFailed;
        if (r != 0) {
            Warn("速報オッズを取得できませんでした\r\n\r\n内容 = " +
                 (link.GetErrorText ? link.GetErrorText(r) : std::string("その他エラー")));
            return r;
        }
    }
    return RaceOk;
}

// Takes the result of reading the record as its first argument and hands a nonzero one back
// unchanged. The record is not used in that case.
int32_t TRaceLegs::ImportRecordOdds(int32_t read, const std::string& record, TDateTime date) {
    if (read != 0) return read;
    try {
        return RequestLegOdds(record, date, family_.Jra);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(RaceException, family_.Operation + " - 速報オッズ取得", e.what(), "");
        return RaceFailed;
    }
}

// ---- Table ----------------------------------------------------------------------

int TRaceLegs::LegRunners(int leg) const {
    const int n = Leg(leg).TorokuTosu;
    // Loops up to this count pass the numbers to Runner, which refuses those above MaxHorse, so a
    // larger field is stopped here.
    if (n > family_.MaxHorse) ThrowIndexError(n, 0, family_.MaxHorse);
    return n;
}

void TRaceLegs::ReportNoMemory(size_t count) const {
    if (gErrorLog)
        gErrorLog->Error(RaceException, family_.Operation + " - 組番テーブル作成", "メモリを確保できませんでした",
                         "組番数 = " + std::to_string(count));
}

// ---- Loading ----------------------------------------------------------------------

int32_t TRaceLegs::LoadLegs(const std::string& sisuCode, int32_t kind, TDateTime date, const std::string& record,
                            uint8_t useHosei, uint8_t* loaded, const int32_t* formulas, bool sim) {
    // formulas must hold one entry per leg. loaded may be null, which means a full read; a
    // back-test reads in full as well.
    SisuKind = kind;
    // Only a load that keeps the legs keeps their index values.
    if (sim || loaded == nullptr || *loaded == 0) std::fill(sisuRead_.begin(), sisuRead_.end(), false);
    // Declared outside the try block, so the handler knows which leg was being loaded.
    int leg = 0;
    reached_ = 0;
    try {
        for (; leg < LegCount(); ++leg) {
            // Set before the load, so the leg that fails counts as reached and NameLegs leaves it
            // alone.
            reached_ = leg + 1;
            const TLegLoad load{sisuCode,
                                kind,
                                date,
                                useHosei,
                                static_cast<uint8_t>(sim || loaded == nullptr ? 0 : *loaded),
                                static_cast<uint8_t>(formulas[leg]),
                                sim,
                                sim || family_.FinishingOnLoad};
            const int32_t r = LoadLeg(leg, record, load);
            if (r != 0) return r;
        }
        // Set after the last leg has succeeded, so a first load that breaks off is read in full
        // next time. The average comes before the table.
        if (!sim && loaded != nullptr) *loaded = 1;
        CalcHeikinTekichuRitsu();
        return CalcKumibanTable(kind);
    } catch (const std::exception& e) {
        // If the table step throws, leg is already one past the end, and leg 0 reports the error
        // instead.
        Leg(leg < LegCount() ? leg : 0).ReportError(family_.Operation + " - " + family_.LoadStep, e);
        return RaceFailed;
    }
}

// ---- Loading one leg ------------------------------------------------------------

int32_t TRaceLegs::LoadLeg(int leg, const std::string& record, const TLegLoad& load) {
    TRace& race = Leg(leg);
    // The interactive load says which step failed; the back-test stays silent.
    auto fail = [&](int32_t code, const char* text) {
        if (!load.Sim) Warn(text);
        return code;
    };
    const std::string course = RecordCourse(record, leg);
    const uint8_t raceNo = RecordRaceNo(record, leg);
    const bool hoseiCode = IsHoseiCode(load.SisuCode);
    int32_t r = 0;
    // Legs already loaded keep their runners, odds and index values. Just the key is set, and the
    // rates below are calculated again with the present settings.
    if (load.Loaded == 1 && !load.Sim) {
        race.SetRaceKey(course, raceNo, load.Date);
    } else {
        race.SetRace(course, raceNo, load.Date, 0);
        if ((r = race.ReadRaceInfo()) != 0) return fail(r, "レース情報を取得できませんでした");
        if ((r = race.ReadDenma()) != 0) return fail(r, "出馬情報を取得できませんでした");
        // A back-test leaves out the live runner changes.
        if (!load.Sim && (r = race.ReadSokuhoUmagoto()) != 0) return fail(r, "速報出馬情報を取得できませんでした");
        // Estimated odds rest on these odds: a leg without them is not loaded.
        r = family_.Jra ? race.ReadOddsJRAWithYoso() : race.ReadOddsNARWithYoso();
        if (r != 0) return fail(r, "オッズ情報を取得できませんでした");
        if (!hoseiCode) {
            // Set before the index file is read and once more further down, because the path for
            // legs already loaded skips this block.
            race.TanshoRitsuGensanKeisu = GensanKeisuSetting();
            if ((r = race.ReadSisuFile(load.Kind, load.Formula)) != 0) return fail(r, "指数情報を取得できませんでした");
            sisuRead_[static_cast<size_t>(leg)] = true;
        }
    }
    if (load.UseHosei == 1) {
        r = race.ReadHoseiFile(load.Kind);
        // Missing corrections are accepted when the index has values of its own. They end the load
        // for a correction product, which has no others, and after a read failure.
        if (r != 0 && (hoseiCode || r == RaceFailed)) return fail(r, "補正入力情報を取得できませんでした");
        // A correction product's values are its corrections.
        if (hoseiCode) sisuRead_[static_cast<size_t>(leg)] = true;
    }
    race.TanshoRitsuGensanKeisu = GensanKeisuSetting();
    r = race.SetGassanSisuTanshoRitsu(load.Kind, load.UseHosei, load.Sim ? 0 : 1, load.Formula);
    // In a back-test a nonzero result skips this step and is returned below. An interactive load
    // goes on, and the result of this step then replaces r.
    if (r == 0 || !load.Sim) {
        if (gConfig != nullptr && gConfig->TanshoRitsuHensoku)
            r = race.SetGassanSisuHensokuTanshoRitsu(load.Kind, load.UseHosei);
    }
    // Interactively, a result other than RaceFailed still counts as loaded, so the leg can be
    // shown with what it has.
    if (load.Sim ? r != 0 : r == RaceFailed) return r;
    if (load.Finishing) {
        race.CalcChakujunKakuritsu(load.Kind);
        race.CalcRentaiRitsuChakujun();
    }
    return RaceOk;
}
