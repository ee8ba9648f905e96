/*
 * Replays the races of a period against a betting plan and adds up what the plan would have staked
 * and won back. Run builds the helper objects, SearchRaces opens the query and ExecSimulation
 * steps through it, calling RunRace for each row. RunRace puts the race through filters, index
 * values and odds, has kaime_ fill tohyo_ with tickets and lets Judge price them. The race's tally
 * goes into group_ and total_, which WriteRow and ShowTotals turn into text for the view. Rows
 * must come in date order, because a day or month group closes when its key changes.
 */
#include "strategy/ClassBakenSimulation.h"

#include <cstdlib>
#include <exception>
#include <initializer_list>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "index/ClassSisu.h"
#include "platform/DatabaseTable.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassHaito.h"
#include "race/ClassRace.h"
#include "strategy/UnitBakenSimulationJoken.h"

namespace {

constexpr const char* kCaption = "QVVALMOR";

// A whole number of digits only; def otherwise.
int WholeOr(const std::string& text, int def) {
    // The limit of nine digits keeps atoi within int. A sign or a space also gives def: "05" is 5,
    // while "-1" and " 5" give def.
    if (text.empty() || text.size() > 9) return def;
    for (char c : text)
        if (c < '0' || c > '9') return def;
    return std::atoi(text.c_str());
}

// There is no guard against a zero whole, so each caller tests for that first.
std::string Percent(int64_t part, int64_t whole) {
    return FormatFloatTrunc(1, static_cast<double>(part) / static_cast<double>(whole) * 100) + "%";
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The first match wins, so a class derived from another in this list has to be tested before it.
std::string ClassNameOf(const std::exception& e) {
    if (dynamic_cast<const EIntOverflow*>(&e)) return "EIntOverflow";
    if (dynamic_cast<const ERangeError*>(&e)) return "ERangeError";
    if (dynamic_cast<const EConvertError*>(&e)) return "EConvertError";
    if (dynamic_cast<const EInOutError*>(&e)) return "EInOutError";
    if (dynamic_cast<const EDatabaseError*>(&e)) return "EDatabaseError";
    return "Exception";
}

// Bet types whose odds the substitutes of a planned type need, besides it.
std::array<bool, 9> DaiyoOdds(uint8_t kakeshiki) {
    // Indexed by bet type 1 to 8, with slot 0 unused. A planned type 3 switches on 3, 4 and 6; a
    // type outside the range leaves the array all false.
    std::array<bool, 9> on{};
    if (kakeshiki >= 1 && kakeshiki <= 8) on[kakeshiki] = true;
    switch (kakeshiki) {
        case 1: on[6] = on[8] = true; break;
        case 2: on[5] = true; break;
        case 3: on[4] = on[6] = true; break;
        case 4: on[3] = on[6] = true; break;
        case 5: on[7] = true; break;
        case 6: on[8] = true; break;
        case 7: on[8] = true; break;
        default: break;
    }
    return on;
}

}  // namespace

void TBakenSimulation::TTally::Add(const TTally& t) {
    KaimeCount = CheckedAdd(KaimeCount, t.KaimeCount);
    RaceCount = CheckedAdd(RaceCount, t.RaceCount);
    KaimeTekichu = CheckedAdd(KaimeTekichu, t.KaimeTekichu);
    RaceTekichu = CheckedAdd(RaceTekichu, t.RaceTekichu);
    Konyu = CheckedAdd(Konyu, t.Konyu);
    Haraimodoshi = CheckedAdd(Haraimodoshi, t.Haraimodoshi);
}

TBakenSimulation::TBakenSimulation(bool cacheDayFiles) : cacheDayFiles_(cacheDayFiles) {}

TBakenSimulation::~TBakenSimulation() = default;

bool TBakenSimulation::IsTaishoBabaJotai(uint8_t babaCode) const {
    return ::IsTaishoBabaJotai(joken_.BabaJotai, babaCode);
}

int32_t TBakenSimulation::Run(const TBakenSimulationRunJoken& joken, TBakenSimulationView& view) {
    if (running_) return Failed;
    running_ = true;
    joken_ = joken;
    view_ = &view;
    // Starting from NoRace means that a search which fails or finds nothing returns that code
    // without further work.
    int32_t rc = NoRace;
    try {
        race_ = std::make_unique<TRace>(1);
        temp_ = std::make_unique<TTempKaime>();
        kaime_ = std::make_unique<TBakenSimulationKaime>(*race_, *temp_, tohyo_);
        kaime_->SetJoken(joken);
        race_->DayFiles = cacheDayFiles_ ? &dayFiles_ : nullptr;
    } catch (const std::exception& e) {
        view.ProgressClose();
        if (gErrorLog) gErrorLog->Error(Failed, "馬券購入シミュレーション - 統計処理", "", e.what());
        rc = Failed;
    }
    if (rc != Failed && SearchRaces() == 1) rc = ExecSimulation();
    // Users are released before what they use: kaime_ refers to race_ and temp_, and race_ may
    // point at dayFiles_. running_ is cleared last, when the members are ready for another run.
    if (query_) query_->Close();
    query_.reset();
    haito_.reset();
    kaime_.reset();
    temp_.reset();
    race_.reset();
    dayFiles_.Clear();
    view_ = nullptr;
    running_ = false;
    return rc;
}

// ---- Race query ----------------------------------------------------------------

int32_t TBakenSimulation::SearchRaces() {
    const TBakenSimulationRunJoken& j = joken_;
    sql_ = "SELECT * FROM レース詳細 WHERE データ区分 IN (:区分1, :区分2, :区分3, :区分4)"
           " AND 開催年月日 >= :開催年月日1 AND 開催年月日 <= :開催年月日2";
    std::vector<std::pair<std::string, TDbValue>> params = {
        {"区分1", TDbValue("5")}, {"区分2", TDbValue("6")}, {"区分3", TDbValue("7")}, {"区分4", TDbValue("A")},
        {"開催年月日1", TDbValue(DateOf(j.DateFrom))}, {"開催年月日2", TDbValue(DateOf(j.DateTo))}};
    if (!j.JomeiCode.empty()) {
        sql_ += " AND 競馬場コード = :競馬場コード";
        params.emplace_back("競馬場コード", TDbValue(j.JomeiCode));
    }
    // Every value is bound, the area's course codes and the track codes too.
    int n = 0;
    // Each call registers its value and returns the matching placeholder in one step, so name and
    // value stay paired whatever order the operands of a long expression are evaluated in.
    auto bind = [&](const TDbValue& value) {
        const std::string name = "値" + std::to_string(++n);
        params.emplace_back(name, value);
        return ":" + name;
    };
    // Course codes are bound as text, which sorts like a number as long as they have two digits:
    // 05 falls under area 0, 43 under 1 and 2, 50 under 1 and 3. Another value adds no
    // restriction.
    switch (j.TohyoArea) {
        case 0: sql_ += " AND 競馬場コード <= " + bind("10"); break;
        case 1: sql_ += " AND 競馬場コード > " + bind("10"); break;
        case 2: sql_ += " AND 競馬場コード BETWEEN " + bind("42") + " AND " + bind("45"); break;
        case 3:
            sql_ += " AND 競馬場コード > " + bind("10") + " AND 競馬場コード NOT BETWEEN " + bind("42") + " AND " +
                    bind("45");
            break;
        default: break;
    }
    auto tracks = [&](std::initializer_list<int> codes) {
        std::string list;
        for (int c : codes) list += (list.empty() ? "" : ", ") + bind(c);
        return list;
    };
    switch (j.Track) {
        case 1:
            sql_ += " AND トラックコード IN (" + tracks({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}) + ")";
            break;
        case 2: sql_ += " AND トラックコード IN (" + tracks({23, 24, 25, 26, 29}) + ")"; break;
        case 3: sql_ += " AND トラックコード >= " + bind(51); break;
        default: break;
    }
    auto code = [&](int value, const char* column, const char* name) {
        // A negative code means the filter is not set, while 0 is a real value and is bound.
        if (value < 0) return;
        sql_ += std::string(" AND ") + column + " = :" + name;
        params.emplace_back(name, TDbValue(value));
    };
    code(j.ShubetsuCode, "競走種別コード", "競走種別コード");
    code(j.JokenCode, "競走条件コード最若年条件", "競走条件コード");
    code(j.JuryoCode, "重量種別コード", "重量種別コード");
    // All these ranges include both ends. The sort order is part of the logic: unsorted rows would
    // split one day over several groups in RunRace.
    sql_ += " AND (距離 >= :距離1 AND 距離 <= :距離2) AND (出走頭数 >= :頭数1 AND 出走頭数 <= :頭数2)"
            " AND (レース番号 >= :レース番号1 AND レース番号 <= :レース番号2)"
            " ORDER BY 開催年月日, 競馬場コード, レース番号";
    params.emplace_back("距離1", TDbValue(j.Kyori1));
    params.emplace_back("距離2", TDbValue(j.Kyori2));
    params.emplace_back("頭数1", TDbValue(j.Tosu1));
    params.emplace_back("頭数2", TDbValue(j.Tosu2));
    params.emplace_back("レース番号1", TDbValue(j.RaceNo1));
    params.emplace_back("レース番号2", TDbValue(j.RaceNo2));
    try {
        if (dmdQV == nullptr) throw EDatabaseError("データモジュールがありません");
        query_ = std::make_unique<TQuery>(dmdQV->conRace);
        query_->SetSQL(sql_);
        for (const auto& [name, value] : params) query_->SetParam(name, value);
        query_->Open();
    } catch (const std::exception& e) {
        if (query_) query_->Close();
        view_->ProgressClose();
        if (gErrorLog) gErrorLog->Error(-999, "馬券購入シミュレーション - 検索実行", "SQL文 = " + sql_, e.what());
        // Run answers this 0 with NoRace, also after a database error; the log entry is what tells
        // the two apart.
        return 0;
    }
    if (query_->IsEmpty()) {
        view_->ProgressClose();
        UiServices().MessageBox("該当するレースがありません", kCaption, TMsgIcon::Information, TMsgButtons::OK);
        query_->Close();
        return 0;
    }
    return 1;
}

// ---- Race loop -------------------------------------------------------------------

int32_t TBakenSimulation::ExecSimulation() {
    TQuery& q = *query_;
    try {
        // Built outside the main try because no race is in hand yet, so this report carries no
        // race details.
        haito_ = std::make_unique<THaito>(dmdQV->conRace);
    } catch (const std::exception& e) {
        view_->ProgressClose();
        if (gErrorLog) gErrorLog->Error(Failed, "馬券購入シミュレーション - 統計処理", "", e.what());
        return Failed;
    }
    needOdds_ = DaiyoOdds(joken_.Kakeshiki);
    group_ = total_ = TTally{};
    ruikei_.Reset();
    betStage_ = 0;
    date_ = TDateTime{};
    course_.clear();
    raceNo_ = 0;
    view_->ClearRows();
    view_->ProgressSetMax(static_cast<int>(q.RecordCount()));
    // An empty key means no group is open yet; RunRace fills it at the first race that reaches
    // betting.
    std::string groupKey;
    int32_t rc = Finished;
    try {
        for (q.First(); !q.Eof(); q.Next()) {
            TTally race;
            const TStep step = RunRace(race, groupKey);
            if (step == TStep::Stop) {
                rc = stopCode_;
                break;
            }
        }
        // RunRace writes a group when the next one begins, so the last group is still open here.
        // After a stop or a cancel neither it nor the totals are written.
        if (rc == Finished) {
            if ((joken_.ShukeiTanni == 2 || joken_.ShukeiTanni == 3) && !groupKey.empty())
                WriteRow(group_, true, groupKey);
            ShowTotals();
        }
    } catch (const std::exception& e) {
        view_->ProgressClose();
        UiServices().ProcessMessages();
        const std::string content = "開催日 = " + DateToStr(date_) + "\r\n競馬場 = " + course_ +
                                    "\r\nレース番号 = " + std::to_string(raceNo_);
        if (gErrorLog)
            gErrorLog->Error(Failed, "馬券購入シミュレーション - 統計処理", content,
                             ClassNameOf(e) + " " + e.what());
        return Failed;
    }
    view_->ProgressClose();
    UiServices().ProcessMessages();
    if (rc != Finished) return rc;
    // betStage_ counts races that came as far as betting, with or without a ticket. At 0 the user
    // is warned, though the totals have been shown and the result stays Finished.
    if (betStage_ == 0)
        UiServices().MessageBox("シミュレーション可能なレースが1件もありません", kCaption, TMsgIcon::Warning,
                                TMsgButtons::OK);
    if (gConfig && gConfig->SimulationEndSound && FileExists(gConfig->SimulationEndSoundFileName))
        UiServices().PlaySound(gConfig->SimulationEndSoundFileName);
    return Finished;
}

// Skip drops this race alone and leaves the tallies untouched; Stop ends the run with the code
// left in stopCode_.
TBakenSimulation::TStep TBakenSimulation::RunRace(TTally& tally, std::string& groupKey) {
    TQuery& q = *query_;
    TRace& r = *race_;
    const TBakenSimulationRunJoken& j = joken_;
    auto stop = [this](int32_t code) {
        stopCode_ = code;
        return TStep::Stop;
    };

    view_->ProgressStep();
    if (view_->ProgressCanceled()) return stop(Canceled);

    date_ = q.GetDateTime("開催年月日");
    course_ = q.GetString("競馬場コード");
    raceNo_ = q.GetInteger("レース番号");
    const int kyori = q.GetInteger("距離");
    const uint8_t raceNo = CheckedCast<uint8_t>(raceNo_);

    // With all four goings ticked the test is bypassed, so a race with no recorded going (0)
    // passes as well; a distance of 200 bypasses it too. Otherwise the going of the race's own
    // track type is compared, and a blank code counts as 0.
    if (kyori != 200 && !(j.BabaJotai[0] && j.BabaJotai[1] && j.BabaJotai[2] && j.BabaJotai[3])) {
        const uint8_t baba = ByTrackType(q.GetInteger("トラックコード"),
                                         static_cast<uint8_t>(WholeOr(q.GetString("芝馬場状態コード"), 0)),
                                         static_cast<uint8_t>(WholeOr(q.GetString("ダート馬場状態コード"), 0)));
        if (!IsTaishoBabaJotai(baba)) return TStep::Skip;
    }
    // Judge needs the payouts and reads them from haito_ as positioned here, so a race without
    // them is dropped before any file is read.
    if (haito_->FindRace(course_, raceNo, date_) != 0) return TStep::Skip;

    r.SetRace(course_, raceNo, date_, 0);
    // An index family without a product for the course has no index line.
    const std::string code = gSisu ? gSisu->GetSisuCodeForKeibajo(j.SisuComboText, r.KeibajoCode) : std::string();
    const int32_t kind = gSisu && !code.empty() ? gSisu->IndexOfSisuCode(code) : -1;
    if (kind < 0) return TStep::Skip;
    // CalcRitsu and SetTaishoBa use this index, so it must be set before they run.
    kaime_->SisuIndex = kind;

    r.SetTosu(CheckedCast<uint8_t>(q.GetInteger("登録頭数")), CheckedCast<uint8_t>(q.GetInteger("出走頭数")));
    r.TrackCode = CheckedCast<uint8_t>(q.GetInteger("トラックコード"));

    // Bad runner data ends the whole run, while a missing payout or index costs just the one race.
    if (r.ReadDenmaSim() != 0) {
        UiServices().MessageBox("馬毎レース情報が正しくありません\r\n\r\n開催年月日：" + DateToStr(date_) + "\r\n" +
                                    "競馬場：" + KeibajoName(course_) + "\r\n" + "レース番号：" +
                                    std::to_string(raceNo_),
                                kCaption, TMsgIcon::Error, TMsgButtons::OK);
        return stop(Stopped);
    }

    const Currency gensan = gConfig ? gConfig->TanshoRitsuGensanKeisu : Currency{};
    // A HOSEIO code uses the correction file whether or not corrections were asked for, and a race
    // without correction data is skipped. For other codes missing corrections do not stop the
    // race.
    const bool hoseiSlot = StartsWith(code, "HOSEIO");
    const bool useHosei = j.HoseiNyuryoku || hoseiSlot;
    if (!hoseiSlot) {
        r.TanshoRitsuGensanKeisu = gensan;
        const int32_t rc = r.ReadSisuFile(kind, j.TanshoRitsuKeisan);
        if (rc == RaceFailed) return stop(Stopped);
        if (rc != 0 || !r.SisuLoaded[kind]) return TStep::Skip;
    }
    if (useHosei) {
        const int32_t rc = r.ReadHoseiFile(kind);
        if (rc == RaceFailed) return stop(Stopped);
        if (rc == RaceNoData && hoseiSlot) return TStep::Skip;
    }
    if (!StartsWith(code, "VMR") && !StartsWith(code, "VM2") && !StartsWith(code, "VM3") && !StartsWith(code, "QTP") &&
        !StartsWith(code, "KWX")) {
        r.TanshoRitsuGensanKeisu = gensan;
        r.ReadSisuFile(kind, j.TanshoRitsuKeisan);
    }
    r.TanshoRitsuGensanKeisu = gensan;
    if (r.SetGassanSisuTanshoRitsu(kind, useHosei ? 1 : 0, 0, j.TanshoRitsuKeisan) == RaceFailed) return stop(Stopped);
    if (gConfig && gConfig->TanshoRitsuHensoku &&
        r.SetGassanSisuHensokuTanshoRitsu(kind, useHosei ? 1 : 0) == RaceFailed)
        return stop(Stopped);

    // Race ratios: whole percent, lower inclusive, upper exclusive.
    auto within = [](int v, int lo, int hi, int off) { return (lo == 0 && hi == off) || (lo <= v && v < hi); };
    if (!within(WholeOr(r.JusokuRitsuText, 0), j.JusokuRitsu1, j.JusokuRitsu2, 101)) return TStep::Skip;
    // The order must follow ShosoRitsu[1] to ShosoRitsu[6], since the loop pairs them by position.
    const std::array<std::pair<uint8_t, uint8_t>, 6> ratios = {{{j.HatsuSyussoRitsu1, j.HatsuSyussoRitsu2},
                                                                {j.YasumiakeRitsu1, j.YasumiakeRitsu2},
                                                                {j.HatsuTrackRitsu1, j.HatsuTrackRitsu2},
                                                                {j.HatsuKyoriRitsu1, j.HatsuKyoriRitsu2},
                                                                {j.HatsuCourseRitsu1, j.HatsuCourseRitsu2},
                                                                {j.HatsuBabaJotaiRitsu1, j.HatsuBabaJotaiRitsu2}}};
    // The first ratio is off at 0 to 101, the other five at 0 to 100. For those five, a value of
    // 100 passes with 0 to 100 because the filter is off, but fails with 10 to 100 at the
    // exclusive upper end.
    for (int i = 0; i < 6; ++i)
        if (!within(r.ShosoRitsu[i + 1], ratios.at(static_cast<size_t>(i)).first,
                    ratios.at(static_cast<size_t>(i)).second, i == 0 ? 101 : 100))
            return TStep::Skip;

    // 05 gives 5 and takes the JRA readers; 44, or a code that is not all digits (99), takes the
    // NAR ones.
    const bool jra = WholeOr(course_, 99) <= 10;
    int32_t odds = 0;
    if (j.Hoshiki != 0) {
        odds = jra ? r.ReadOddsJRASim(j.OddsKubun) : r.ReadOddsNARSim(j.OddsKubun);
    } else if (j.DaiyoEnabled && j.OddsKubun == 0) {
        // A later type's result overwrites the previous one, so the loop has to end at RaceFailed
        // or the failure would be lost. Planned type 5 reads 5 and 7.
        for (uint8_t k = 1; k <= 8 && odds != RaceFailed; ++k)
            if (needOdds_.at(k)) odds = jra ? r.ReadOddsKakeshikiJRA(k) : r.ReadOddsKakeshikiNAR(k);
    } else if (j.OddsKubun == 0) {
        odds = jra ? r.ReadOddsKakeshikiJRA(j.Kakeshiki) : r.ReadOddsKakeshikiNAR(j.Kakeshiki);
    } else {
        odds = jra ? r.ReadOddsJRASim(1) : r.ReadOddsNARSim(1);
    }
    if (odds == RaceFailed) return stop(Stopped);
    if (!r.IsHatsubai(j.Kakeshiki)) return TStep::Skip;

    if (j.TenMAOddsKubun == 1) r.CalcTenMAOddsNperDown(j.TenMAOddsNperDown);
    if (j.TenMAOddsKubun == 2) r.CalcTenMAOddsVirHyo(j.TenMAOddsVirHyoALL, j.TenMAOddsVirHyoVMR);

    betStage_ = CheckedAdd<int64_t>(betStage_, 1);
    // Grouping comes before tickets are formed, so a day whose races reach this point but yield no
    // ticket still gets a row of zeros. Races on two days of one month make two keys in unit 2 and
    // one in unit 3.
    if (j.ShukeiTanni == 2 || j.ShukeiTanni == 3) {
        const std::string key = FormatDateTime(j.ShukeiTanni == 2 ? "yyyy/mm/dd" : "yyyy/mm", date_);
        if (key != groupKey) {
            if (!groupKey.empty()) WriteRow(group_, true, groupKey);
            group_ = TTally{};
            groupKey = key;
        }
    }

    tally = TTally{};
    tally.RaceCount = 1;
    // Target horses are chosen on the rates of option 0. The plan's own option is applied after
    // SetTaishoBa, so it changes the rates used for tickets but not the choice of horses.
    kaime_->CalcRitsu(0);
    kaime_->CheckYukoUmaban();
    kaime_->SetTaishoBa();
    if (j.TekichuRitsuChoseiOption != 0) kaime_->CalcRitsu(j.TekichuRitsuChoseiOption);
    // The list lives across races and MakeKaime adds to it, so the last race's tickets have to go
    // first.
    tohyo_.Clear();
    kaime_->MakeKaime(j.Kakeshiki);
    // No ticket means no bet: the race stays out of RaceCount and so out of the hit rates.
    if (tohyo_.KaimeCount == 0) return TStep::Skip;

    // These limits judge the race as a whole, by the sum of the hit rates and by KitaichiSum,
    // which DecideKonyuKaime has already divided by the stake.
    const TChushutsuJoken& frame = kaime_->Chushutsu();
    const bool gokei = j.Chushutsu.TekichuRitsuGokeiTHTREnabled
                           ? frame.MatchTekichuRitsuGokeiTHTR(r.HeikinTekichuRitsu[1], tohyo_.TekichuRitsuSum)
                           : frame.MatchTekichuRitsuGokei(tohyo_.TekichuRitsuSum);
    if (!gokei || !frame.MatchKitaichiGokei(tohyo_.KitaichiSum)) return TStep::Skip;
    // Equal payout is spread again over all tickets of the race. This rebuilds tohyo_, so the
    // count and stake below must be read afterwards.
    if (j.KingakuHaibun == 2) {
        int32_t count = 0;
        int64_t total = 0;
        if (kaime_->KingakuHaibunRace(count, total) != 0) return TStep::Skip;
    }

    tally.KaimeCount = tohyo_.KaimeCount;
    tally.Konyu = tohyo_.KingakuSum;
    Judge(tally);
    if (j.ShukeiTanni == 1) WriteRow(tally, false, "");
    group_.Add(tally);
    total_.Add(tally);
    return TStep::Next;
}

void TBakenSimulation::Judge(TTally& t) {
    for (int32_t i = 0; i < tohyo_.KaimeCount; ++i) {
        const TTohyoKaimeItem& k = tohyo_.Kaime.at(static_cast<size_t>(i));
        // Payouts are per 100 yen: 350 on a stake of 500 adds 350 x 5 = 1750. Zero means the
        // ticket lost; a negative value means the payout could not be read and ends the run
        // through the handler in ExecSimulation.
        const int32_t paid = haito_->GetHaraimodoshi(k.Kakeshiki, k.Umaban1, k.Umaban2, k.Umaban3);
        if (paid < 0) throw EDatabaseError("払戻が読めません");
        if (paid == 0) continue;
        t.Haraimodoshi = CheckedAdd(t.Haraimodoshi, CheckedMul<int64_t>(paid, k.Kingaku / 100));
        t.KaimeTekichu = CheckedAdd<int64_t>(t.KaimeTekichu, 1);
    }
    // Two winning tickets in one race count 2 in KaimeTekichu but 1 here.
    t.RaceTekichu = t.KaimeTekichu > 0 ? 1 : 0;
}

// ---- Rows and totals -----------------------------------------------------------

std::string TBakenSimulation::KaimeText() const {
    std::string text;
    for (int32_t i = 0; i < tohyo_.KaimeCount; ++i) {
        const TTohyoKaimeItem& k = tohyo_.Kaime.at(static_cast<size_t>(i));
        if (k.Kingaku <= 0) continue;
        if (!text.empty()) text += " ";
        // A star marks a substitute: with type 4 planned, a type 6 ticket gets one.
        if (k.Kakeshiki != joken_.Kakeshiki) text += "*";
        text += FormatKaime(k.Kakeshiki, k.Umaban1, k.Umaban2, k.Umaban3);
        if (text.size() > 30000) return "※買い目多数につき表示不可";
    }
    return text;
}

// Each call moves the running balance on, so it must be made once per row and in row order;
// ShowTotals later takes the extremes from the same ruikei_.
void TBakenSimulation::WriteRow(const TTally& t, bool group, const std::string& groupKey) {
    const bool race100 = gConfig && gConfig->RaceTekichuRitsu100;
    const int64_t shushi = ruikei_.AddRow(t.Haraimodoshi, t.Konyu);

    TBakenSimulationRow row;
    row.Group = group;
    row.KaimeCount = t.KaimeCount;
    row.RaceCount = t.RaceCount;
    row.KaimeTekichu = t.KaimeTekichu;
    row.RaceTekichu = t.RaceTekichu;
    row.Konyu = t.Konyu;
    row.Haraimodoshi = t.Haraimodoshi;
    row.Ruikei = ruikei_.Ruikei();
    auto& c = row.Cells;
    if (group) {
        c[0] = groupKey;
        c[1] = joken_.JomeiText;
    } else {
        c[0] = FormatDateTime("yyyy/mm/dd", date_);
        c[1] = KeibajoName(course_);
        c[2] = std::to_string(raceNo_);
        c[3] = KaimeText();
        c[4] = t.KaimeTekichu > 0 ? "的中" : "×";
    }
    c[5] = FormatThousands(t.Konyu);
    c[6] = FormatThousands(t.Haraimodoshi);
    c[7] = t.KaimeCount > 0 ? Percent(t.KaimeTekichu, t.KaimeCount) : "0.0%";
    // With 6 winning tickets in 3 of 4 races, race100 gives 3 / 4 = 75 percent; without it the
    // tickets are counted and the rate is 6 / 4 = 150.
    c[8] = t.RaceCount > 0 ? Percent(race100 ? t.RaceTekichu : t.KaimeTekichu, t.RaceCount) : "0.0%";
    c[9] = FormatThousands(shushi);
    c[10] = FormatThousands(ruikei_.Ruikei());
    view_->AddRow(row);
}

// Must follow the last WriteRow, or the extremes would miss the closing group.
void TBakenSimulation::ShowTotals() {
    const bool race100 = gConfig && gConfig->RaceTekichuRitsu100;
    TBakenSimulationTotals s;
    ruikei_.Extremes(joken_.ShukeiTanni, s.MaxShushi, s.MinShushi, s.MaxRuikei, s.MinRuikei);
    s.TotalKonyuKingaku = FormatThousands(total_.Konyu);
    s.TotalHaraimodoshiKingaku = FormatThousands(total_.Haraimodoshi);
    if (total_.KaimeCount > 0) s.TotalTenTekichuRitsu = Percent(total_.KaimeTekichu, total_.KaimeCount);
    if (total_.RaceCount > 0)
        s.TotalRaceTekichuRitsu = Percent(race100 ? total_.RaceTekichu : total_.KaimeTekichu, total_.RaceCount);
    s.TotalShushi = FormatThousands(CheckedSub(total_.Haraimodoshi, total_.Konyu));
    // Payout as a share of stake: 9000 back on 10000 is 90 percent. No stake gives a fixed text
    // instead of a division by zero.
    s.TotalKaishuRitsu = total_.Konyu == 0 ? "0%" : Percent(total_.Haraimodoshi, total_.Konyu);
    s.RaceCount = std::to_string(total_.RaceCount);
    s.TekichuCount = std::to_string(race100 ? total_.RaceTekichu : total_.KaimeTekichu);
    view_->ShowTotals(s);
}
