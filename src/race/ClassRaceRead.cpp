// Race and runner loading: the race row of レース詳細, the runner rows of
// 馬毎レース情報, the horse master and the user's rank marks.
#include <cstdio>
#include <exception>

#include "app/DataModuleQV.h"
#include "app/JisCode.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "platform/DatabaseTable.h"
#include "platform/Numeric.h"
#include "race/ClassMarkHorse.h"
#include "race/ClassRace.h"

namespace {

// Text that does not parse counts as 0, so callers cannot tell a blank column from a real 0.
int32_t IntOr0(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(text, v) ? v : 0;
}

int32_t HexOr0(const std::string& text) {
    int32_t v = 0;
    return TryHexToInt32(text, v) ? v : 0;
}

// Reads the column at 64 bits and leaves the narrowing to the member's own type to CheckedCast.
template <typename T>
T Field(const TDataSet& t, const char* column) {
    return CheckedCast<T>(t.GetInt64(column));
}

// Rows whose breed code lies in "A" .. "I" hold body weight and change as
// hexadecimal digits.
bool IsHexBreed(const TDataSet& t) {
    // The comparison is between strings, not single characters: a blank code sorts before "A" and
    // so means decimal digits.
    const std::string breed = t.GetString("品種コード");
    return breed >= "A" && breed <= "I";
}

// 馬体重: 0 when it is not a number (announced later, blank).
int32_t ReadBataiju(const TDataSet& t, bool hex) {
    const std::string text = t.GetString("馬体重");
    // Hexadecimal "1F4" gives 500. Blank or non-numeric text ends as 0 in either notation.
    return hex ? HexOr0(JTrim(text)) : IntOr0(text);
}

// Seeks the first runner row of the race; false when the race has none.
bool SeekFirstRunner(TTable& t, const TRace& race) {
    // Runner number 0 with After lands on the first row behind that key, whichever number the race
    // starts with. If the race has no rows, the cursor may stand on another race, so the three key
    // columns are compared before the row is accepted.
    t.Seek({race.KaisaiDate, race.KeibajoCode, race.RaceNo, 0}, TSeekOption::After);
    return t.HasRow() && t.GetDateTime("開催年月日") == race.KaisaiDate &&
           t.GetString("競馬場コード") == race.KeibajoCode && t.GetInteger("レース番号") == race.RaceNo;
}

// Loop condition of the runner loops. Rows are read in key order, so the first row with another
// date, course or race number ends the race. Eof and HasRow come first because the column reads
// need a current row.
bool IsRaceRow(const TTable& t, const TRace& race) {
    return !t.Eof() && t.HasRow() && t.GetDateTime("開催年月日") == race.KaisaiDate &&
           t.GetString("競馬場コード") == race.KeibajoCode && t.GetInteger("レース番号") == race.RaceNo;
}

// Turns a missing data module into an exception, which the loaders' catch blocks report like a
// database error.
TdmdQV& Dm() {
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    return *dmdQV;
}

}  // namespace

// Needs KaisaiDate, KeibajoCode and RaceNo set. It supplies TorokuTosu, which limits the loops of
// ReadDenma, ReadDenmaSim and ReadKettoInfo, so it runs before them unless SetTosu gave the
// counts. A missing row returns RaceFailed with the members untouched; an exception returns
// RaceException and leaves the fields assigned so far.
int32_t TRace::ReadRaceInfo() {
    try {
        TTable& t = RaceTable();
        if (!t.Seek({KaisaiDate, KeibajoCode, RaceNo}, TSeekOption::FirstEq)) return RaceFailed;
        TdmdQV& dm = Dm();
        Kaiji = Field<uint8_t>(t, "開催回");
        Nichiji = Field<uint8_t>(t, "開催日目");
        DataKubun = t.GetString("データ区分");
        TorokuTosu = Field<uint8_t>(t, "登録頭数");
        ShussoTosu = Field<uint8_t>(t, "出走頭数");
        HassoJikoku = t.GetString("発走時刻");
        KeibajoName = dm.RefJomei(t);
        JokenName = dm.CalcJoken(t);
        RaceName = dm.CalcRaceName(t);
        Kyori = t.GetInteger("距離");
        CourseKubun = JTrim(t.GetString("コース区分"));
        TrackCode = Field<uint8_t>(t, "トラックコード");
        // Both kinds are derived from TrackCode, which therefore has to be assigned first.
        SurfaceKubun = static_cast<uint8_t>(SurfaceKind(TrackCode));
        TrackKubun = static_cast<uint8_t>(TrackKind(TrackCode));
        TenkoText = WeatherName(t.GetInteger("天候コード"));
        for (int i = 1; i <= 5; ++i) Honshokin[i] = t.GetInteger("本賞金" + std::to_string(i));
        RaceRyakusho = t.GetString("競走名略称10文字");
        const std::string shiba = t.GetString("芝馬場状態コード");
        const std::string dirt = t.GetString("ダート馬場状態コード");
        if (Kyori == 200) {
            // Banei: the two codes together are the water content x 10 in hexadecimal.
            const int32_t v = HexOr0(JTrim(shiba + dirt));
            // 0 covers blank and unreadable codes alike, and shows as a full-width space instead
            // of "0.0".
            if (v == 0) {
                BabaText = "　";
            } else {
                char buf[32];
                // Codes "1" and "F" join to "1F", which is 31 and prints as "3.1".
                std::snprintf(buf, sizeof buf, "%.1f", v / 10.0);
                BabaText = buf;
            }
        } else {
            BabaCode = ByTrackType(TrackCode, CheckedCast<uint8_t>(IntOr0(shiba)), CheckedCast<uint8_t>(IntOr0(dirt)));
            BabaText = BabaName(BabaCode);
        }
        GradeCode = t.GetString("グレードコード");
        JokenText = dm.RefJoken(t);
        JuryoText = dm.RefJuryo(t);
        TMarkRace mark;
        mark.GetRank(KeibajoCode, RaceNo, KaisaiDate, RaceMarkRank);
        return RaceOk;
    } catch (const std::exception& e) {
        ReportError("RaceClass - レース情報読込", e);
        return RaceException;
    }
}

// Fills Members from the runner rows. RaceNoData means no row at all, RaceFailed fewer rows than
// TorokuTosu or an exception; in both RaceFailed cases the runners already read stay filled.
int32_t TRace::ReadDenma() {
    try {
        TMarkHorse markHorse;
        TMarkKishu markKishu;
        TMarkChokyoshi markChokyoshi;
        TdmdQV& dm = Dm();
        TTable& t = RunnerTable();
        if (!SeekFirstRunner(t, *this)) return RaceNoData;
        int count = 0;
        bool lacksNinki = false;
        // The count limit makes rows beyond TorokuTosu be ignored, not treated as an error. With
        // TorokuTosu still 0 no runner is stored, yet the final comparison 0 == 0 returns RaceOk.
        for (; IsRaceRow(t, *this) && count < TorokuTosu; t.Next()) {
            const int n = t.GetInteger("馬番");
            // The slot is the horse number, not the row's position, so a gap in the numbers does
            // not shift later runners.
            TMemberInfo& m = Members[n];
            m.IjoKubun = Field<uint8_t>(t, "異常区分コード");
            // Only codes 1 to 3 set the flag; a runner with code 4 keeps 0 and still counts as a
            // starter.
            m.ScratchFlag = m.IjoKubun >= 1 && m.IjoKubun <= 3 ? m.IjoKubun : 0;
            m.Wakuban = Field<uint8_t>(t, "枠番");
            // Decided once per row, since weight and weight change share the same notation.
            const bool hex = IsHexBreed(t);
            m.Bataiju = ReadBataiju(t, hex);
            m.KettoTorokuBango = t.GetInt64("血統登録番号");
            m.Bamei = JTrim(t.GetString("馬名"));
            m.UmaKigo = JTrim(dm.RefUmaKigo(t));
            m.Blinker = BlinkerMark(t.GetInteger("ブリンカー使用区分"));
            const std::string sign = t.GetString("増減符号"), diff = t.GetString("増減差");
            m.BataijuZogen = hex ? FormatBataijuZogenHex(sign, diff) : FormatBataijuZogen(sign, diff);
            m.KishuCode = t.GetInteger("騎手コード");
            m.KishuName = t.GetString("騎手名略称");
            m.Futanjuryo = t.GetFloat("負担重量");
            m.Fukushoku = JTrim(t.GetString("服色標示"));
            m.ChokyoshiCode = t.GetInteger("調教師コード");
            m.ChokyoshiName = t.GetString("調教師名略称");
            m.BanushiName = t.GetString("馬主名(法人格無)");
            // Sizes here are bytes, two per character: 栗毛 (4 bytes) becomes 栗, 黒鹿毛 (6 bytes)
            // becomes 黒鹿, and a single character stays whole.
            std::string keiro = JTrim(dm.RefKeiro(t));
            // Drop the trailing 毛 of a colour name longer than one character.
            if (keiro.size() > 3) keiro.resize(keiro.size() - 2);
            m.Keiro = keiro;
            const int sex = t.GetInteger("性別コード");
            m.SeibetsuText = SexName(sex);
            m.Barei = Field<int16_t>(t, "馬齢");
            m.SeireiText = SeireiText(sex, m.Barei);
            // The three mark lookups use the codes stored above, so they must follow those
            // assignments.
            markHorse.GetRank(m.KettoTorokuBango, m.MarkHorseRank);
            markKishu.GetRank(m.KishuCode, m.MarkKishuRank);
            markChokyoshi.GetRank(m.ChokyoshiCode, m.MarkChokyoshiRank);
            // Compared as text: a blank fails, and letters pass because they sort after the
            // digits. Below "3" the result members are not written.
            if (t.GetString("データ区分") >= "3") {
                m.KakuteiChakujun = Field<uint8_t>(t, "確定着順");
                m.SohaTime = t.GetInteger("走破タイム");
                m.Chakusa[1] = JCopy(t.GetString("着差コード"), 1, 3);
                m.Chakusa[2] = JCopy(t.GetString("＋着差コード"), 1, 3);
                m.Chakusa[3] = JCopy(t.GetString("＋＋着差コード"), 1, 3);
                const uint8_t ninki = Field<uint8_t>(t, "単勝人気順");
                // A popularity of 0 is stored for a scratched runner only. For a starter it means
                // not supplied: the member keeps its value and lacksNinki is raised.
                if (m.ScratchFlag != 0 || ninki != 0) m.TanshoNinki = ninki;
                if (m.ScratchFlag == 0 && ninki == 0) lacksNinki = true;
            }
            ++count;
        }
        // One starter without popularity is enough to trigger this, and it waits until the loop
        // has read every runner.
        if (lacksNinki) SetTanshoNinki();
        CalcWakuAndHeikinTekichuRitsu();
        return count == TorokuTosu ? RaceOk : RaceFailed;
    } catch (const std::exception& e) {
        ReportError("RaceClass - 出馬表情報読込", e);
        return RaceFailed;
    }
}

// Reduced form of ReadDenma with the same row limit and return codes. It reads only identity,
// scratch state, bracket and body weight; names, marks and results keep their former values.
int32_t TRace::ReadDenmaSim() {
    try {
        TTable& t = RunnerTable();
        if (!SeekFirstRunner(t, *this)) return RaceNoData;
        int count = 0;
        for (; IsRaceRow(t, *this) && count < TorokuTosu; t.Next()) {
            TMemberInfo& m = Members[t.GetInteger("馬番")];
            m.KettoTorokuBango = t.GetInt64("血統登録番号");
            m.IjoKubun = Field<uint8_t>(t, "異常区分コード");
            // Same rule as in ReadDenma; change both together.
            m.ScratchFlag = m.IjoKubun >= 1 && m.IjoKubun <= 3 ? m.IjoKubun : 0;
            m.Wakuban = Field<uint8_t>(t, "枠番");
            m.Bataiju = ReadBataiju(t, IsHexBreed(t));
            ++count;
        }
        CalcWakuAndHeikinTekichuRitsu();
        return count == TorokuTosu ? RaceOk : RaceFailed;
    } catch (const std::exception& e) {
        ReportError("RaceClass - 出馬表情報読込", e);
        return RaceFailed;
    }
}

// Needs TorokuTosu and the KettoTorokuBango values that a runner loader stored before.
int32_t TRace::ReadKettoInfo() {
    try {
        // A cursor of this call: the master is closed again in every case.
        TTable t(Dm().conHorse, "競走馬マスタ", "PrimaryKey");
        t.SetReadOnly(true);
        t.Open();
        // Reads whatever row the cursor is on, so it is valid only after a successful Seek.
        auto name = [&t](const char* column) { return JTrim(ToHankaku(t.GetString(column), 3)); };
        for (int i = 1; i <= TorokuTosu; ++i) {
            TMemberInfo& m = Members[i];
            // A runner without registration number, or unknown to the master, is skipped with its
            // names unchanged; the call still returns RaceOk.
            if (m.KettoTorokuBango == 0 || !t.Seek({m.KettoTorokuBango}, TSeekOption::FirstEq)) continue;
            m.Chichi = name("3代血統情報 馬名1");
            m.Haha = name("3代血統情報 馬名2");
            m.HahaChichi = name("3代血統情報 馬名5");
        }
        return RaceOk;
    } catch (const std::exception& e) {
        ReportError("RaceClass - 競走馬情報読込", e);
        return RaceFailed;
    }
}

// Works without ReadDenma, as it stores the registration number itself. Unlike the other runner
// loops it has no TorokuTosu limit and does not compare the row count.
int32_t TRace::ReadMarkHorseRank() {
    try {
        TMarkHorse mark;
        TTable& t = RunnerTable();
        if (!SeekFirstRunner(t, *this)) return RaceNoData;
        for (; IsRaceRow(t, *this); t.Next()) {
            TMemberInfo& m = Members[t.GetInteger("馬番")];
            m.KettoTorokuBango = t.GetInt64("血統登録番号");
            mark.GetRank(m.KettoTorokuBango, m.MarkHorseRank);
        }
        return RaceOk;
    } catch (const std::exception& e) {
        ReportError("RaceClass - マークランクセット", e);
        return RaceFailed;
    }
}

// Leaves text empty when the read fails or no runner carries a rank. TorokuTosu must be set, as it
// bounds the search.
void TRace::GetMarkHorseShussoText(std::string& text) {
    text.clear();
    if (ReadMarkHorseRank() != RaceOk) return;
    std::string ranks;
    // Ranks form the outer loop, so the letters come out in order and once each: runners marked B,
    // A, B give "A,B".
    for (const char* rank : {"A", "B", "C", "D", "E"}) {
        for (int i = 1; i <= TorokuTosu; ++i) {
            if (Members[i].MarkHorseRank != rank) continue;
            ranks += std::string(rank) + ",";
            break;
        }
    }
    if (ranks.empty()) return;
    // Removes the last comma; the empty check before it matters because pop_back on an empty
    // string is undefined.
    ranks.pop_back();
    text = "マーク馬出走 " + ranks;
}

// Counts from the scratch flags, so a runner loader must have run: 16 registered with 2 flagged
// gives 14. ShussoTosu is neither read nor changed.
uint8_t TRace::CountShussoTosu() const {
    int n = TorokuTosu;
    for (int i = 1; i <= TorokuTosu; ++i)
        if (Members[i].ScratchFlag != 0) --n;
    return static_cast<uint8_t>(n < 0 ? 0 : n);
}

// Supplies the counts without reading the race row; call it before the runner loaders, which take
// TorokuTosu as their limit.
void TRace::SetTosu(uint8_t registered, uint8_t starters) {
    TorokuTosu = registered;
    ShussoTosu = starters;
}
