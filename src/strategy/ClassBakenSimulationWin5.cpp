#include "strategy/ClassBakenSimulationWin5.h"

#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "index/ClassSisu.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassHaito.h"
#include "race/ClassRace.h"
#include "race/ClassRaceWin5.h"
#include "strategy/ClassBakenNaviWin5.h"

namespace {

constexpr const char* kCaption = "QVVALMOR";
constexpr const char* kOperation = "馬券シミュレーションWIN5 - 統計処理";

using namespace BakenSimulationLegs;

}  // namespace

TBakenSimulationWin5::TBakenSimulationWin5() {
    Loader = [](TRaceWin5& race, const std::string& code, int32_t kind, TDateTime day, const std::string& record,
                bool useHosei, uint8_t formula) {
        return race.LoadWin5RacesSim(code, kind, day, record, useHosei ? 1 : 0, formula);
    };
}

TBakenSimulationWin5::~TBakenSimulationWin5() = default;

void TBakenSimulationWin5::Report(const std::exception& e) const {
    if (gErrorLog) gErrorLog->Error(Failed, kOperation, "開催日 = " + DateToStr(day_), ClassNameOf(e) + " " + e.what());
}

int32_t TBakenSimulationWin5::Run(const TBakenSimulationWin5RunJoken& joken, TBakenSimulationWin5View& view) {
    if (running_) return Failed;
    running_ = true;
    joken_ = joken;
    chushutsu_ = TChushutsuJoken(joken.Chushutsu);
    view_ = &view;
    int32_t rc = Failed;
    try {
        navi_ = std::make_unique<TBakenNaviWin5>();
        race_ = std::make_unique<TRace>(0);
        rc = ExecSimulation();
    } catch (const std::exception& e) {
        view.ProgressClose();
        UiServices().ProcessMessages();
        Report(e);
    }
    haito_.reset();
    race_.reset();
    navi_.reset();
    view_ = nullptr;
    running_ = false;
    return rc;
}

// ---- Day loop ---------------------------------------------------------------------

int32_t TBakenSimulationWin5::LoadWin5File() {
    Lines.clear();
    std::string bytes;
    const std::string path = gConfig ? gConfig->Win5FilePath : std::string();
    if (!path.empty() && ReadFileBytes(path, bytes)) Lines = SplitLines(bytes);
    if (Lines.empty()) {
        view_->ProgressClose();
        UiServices().MessageBox("Win5のデータがありません", kCaption, TMsgIcon::Warning, TMsgButtons::OK);
        return NoData;
    }
    return 0;
}

int32_t TBakenSimulationWin5::ExecSimulation() {
    // The payout lookup lives for this step, freed on every path.
    struct TFreeHaito {
        std::unique_ptr<THaito>& Haito;
        ~TFreeHaito() { Haito.reset(); }
    } freeHaito{haito_};
    const TBakenSimulationWin5RunJoken& j = joken_;
    std::string key, prevKey, prevRecord;
    try {
        if (dmdQV == nullptr) throw EDatabaseError("データモジュールがありません");
        haito_ = std::make_unique<THaito>(dmdQV->conRace);
        row_ = total_ = TTally{};
        ruikei_.Reset();
        loadedAny_ = false;
        tekichu_ = 0;
        day_ = TDateTime{};
        view_->ClearRows();
        if (LoadWin5File() != 0) return NoData;

        view_->ProgressSetMax(static_cast<int>(Lines.size()));
        sisuCode_ = gSisu ? gSisu->GetSisuCodeForKeibajo(j.SisuComboText, "1") : std::string();
        sisuKind_ = gSisu ? gSisu->IndexOfSisuCode(sisuCode_) : -1;
        useHosei_ = sisuCode_.rfind("HOSEIO", 0) == 0 || j.HoseiNyuryoku;
        TWin5LoadInputs& in = navi_->Inputs;
        in.SisuCode = sisuCode_;
        in.SisuKind = sisuKind_;
        in.HoseiNyuryoku = useHosei_;
        in.ChoseiOption = j.TekichuRitsuChoseiOption;
        in.GensanKeisu = j.TekichuRitsuGensanKeisu;
        in.ChoseiKeisu = j.TekichuRitsuChoseiKeisu;

        for (const std::string& record : Lines) {
            view_->ProgressStep();
            if (view_->ProgressCanceled()) {
                view_->ProgressClose();
                return Canceled;
            }
            // A line shorter than a record holds no day.
            if (record.size() < MinLineLength) continue;
            if (record[2] != '3' && record[2] != '7') continue;
            TDateTime day;
            if (!DayOf(record, day)) continue;
            day_ = day;
            if (day < j.DateFrom) continue;
            if (day > j.DateTo) break;

            if (j.ShukeiTanni == 1 || j.ShukeiTanni == 2) {
                key = FormatDateTime(j.ShukeiTanni == 1 ? "yyyy/mm/dd" : "yyyy/mm", day);
                if (!prevKey.empty() && prevKey != key) {
                    AddResultRow(prevKey, prevRecord);
                    row_ = TTally{};
                    Tohyo.TekichuRitsuSum = 0;
                    Tohyo.KitaichiSum = 0;
                    tekichu_ = 0;
                }
                prevKey = key;
                prevRecord = record;
            }

            // Without an index of the family no leg can be loaded.
            if (sisuKind_ < 0 ||
                Loader(navi_->Race(), sisuCode_, sisuKind_, day, record, useHosei_, j.TanshoRitsuKeisan) != 0)
                continue;
            loadedAny_ = true;
            Tohyo.ClearWin5();
            MakeKaime();
            if (Tohyo.KaimeCount == 0) continue;
            if (!chushutsu_.MatchTekichuRitsuGokei(Tohyo.TekichuRitsuSum) ||
                !chushutsu_.MatchKitaichiGokei(Tohyo.KitaichiSum))
                continue;
            TTally t;
            t.KaimeCount = Tohyo.KaimeCount;
            t.RaceCount = 1;
            t.Konyu = Tohyo.KingakuSum;
            Judge(record, t);
            row_.Add(t);
            total_.Add(t);
        }
        if ((j.ShukeiTanni == 1 || j.ShukeiTanni == 2) && !prevKey.empty()) AddResultRow(prevKey, prevRecord);
        ShowTotals();
    } catch (const std::exception& e) {
        view_->ProgressClose();
        UiServices().ProcessMessages();
        Report(e);
        return Failed;
    }
    view_->ProgressClose();
    UiServices().ProcessMessages();
    if (!loadedAny_)
        UiServices().MessageBox("シミュレーション可能なレースが1件もありません", kCaption, TMsgIcon::Warning,
                                TMsgButtons::OK);
    if (gConfig && gConfig->SimulationEndSound && FileExists(gConfig->SimulationEndSoundFileName))
        UiServices().PlaySound(gConfig->SimulationEndSoundFileName);
    return Finished;
}

// ---- Tickets of a day ----------------------------------------------------------------

int32_t TBakenSimulationWin5::MakeKaime() {
    Temp.ClearWin5();
    const int32_t rc = CollectKaime();
    return rc == 0 ? DecideKonyuKaime() : rc;
}

int32_t TBakenSimulationWin5::SetTaishoBa() {
    return navi_->NarrowTaishoBa(joken_.TanRenFuku, joken_.HeikinTekichuRitsuKeisu, joken_.KitaichiFrom,
                                 joken_.KitaichiTo);
}

int32_t TBakenSimulationWin5::CollectKaime() {
    try {
        const int32_t narrowed = SetTaishoBa();
        if (narrowed != 0) return narrowed;
        const int rounding = gConfig ? gConfig->HaibunTekichuRitsuKubun : 2;
        int32_t rc = 0;
        navi_->ForEachKaime(chushutsu_, [&](const TNaviHorses& h, double odds, double ritsu, double) {
            const int32_t stake = RoundStake100(joken_.KingakuHaibun, joken_.HaibunKingaku, rounding, ritsu);
            rc = Temp.AddKaimeWin5(h[0], h[1], h[2], h[3], h[4], ritsu, odds * 10, stake);
            return rc == 0;
        });
        return rc;
    } catch (const std::exception& e) {
        Report(e);
        return Failed;
    }
}

int32_t TBakenSimulationWin5::DecideKonyuKaime() {
    if (Temp.KaimeCount == 0) return RaceNoData;
    try {
        for (const TTempKaimeEntry& e : Temp.Win5Entries) {
            // A ticket without a stake is not bought.
            if (e.Kingaku <= 0) continue;
            const int32_t rc = Tohyo.AddWin5({e.Num[1], e.Num[2], e.Num[3], e.Num[4], e.Num[5]}, e.Kingaku, e.Score);
            if (rc != 0) return rc;
            Tohyo.AddKitaichiSum(e.Kingaku, e.Score, e.Odds.ToDouble());
        }
        Tohyo.KitaichiSum = Tohyo.KingakuSum != 0 ? Tohyo.KitaichiSum / static_cast<double>(Tohyo.KingakuSum) : 0;
        return 0;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(Failed, "馬券シミュレーションWIN5 - 購入買い目の決定", "", e.what());
        return Failed;
    }
}

void TBakenSimulationWin5::Judge(const std::string& record, TTally& day) {
    tekichu_ = 0;
    // The day's payout items decoded once, then one lookup per ticket.
    payouts_.Load(record);
    const int64_t cap = payouts_.Jogen();
    for (const TTohyoKaimeWin5& k : Tohyo.KaimeWin5) {
        const int32_t pay = payouts_.Haraimodoshi(k.Umaban, tekichu_);
        if (pay <= 0) continue;
        int64_t amount = CheckedMul<int64_t>(pay, k.Units);
        if (cap > 0 && cap < amount) amount = cap;
        day.Haraimodoshi = CheckedAdd(day.Haraimodoshi, amount);
        day.KaimeTekichu = CheckedAdd<int64_t>(day.KaimeTekichu, 1);
    }
}

// ---- Rows and totals -------------------------------------------------------------------

std::string TBakenSimulationWin5::GetTancoroOddsText() const {
    // Every choice of one winner per leg, the first leg turning slowest.
    std::vector<double> products{1.0};
    for (const auto& leg : winnerOdds_) {
        std::vector<double> next;
        for (double p : products)
            for (double o : leg)
                if (o > 0) next.push_back(p * o);
        products.swap(next);
    }
    std::string text;
    for (double p : products) text += (text.empty() ? "" : " ") + Fixed1(p);
    return text;
}

std::string TBakenSimulationWin5::GetYosoOddsText(const std::string& record) const {
    TWin5HaitoTable table(record);
    std::string text;
    for (const TWin5HaitoTable::TItem& item : table.Items()) {
        const auto& l = item.Legs;
        // A damaged combination has no cell: no estimate.
        bool horses = navi_ != nullptr;
        for (int32_t h : l) horses = horses && h >= 1 && h <= TRaceWin5::MaxHorse;
        const int32_t odds = horses ? navi_->Race().GetSuiteiOdds(l[0], l[1], l[2], l[3], l[4]) : 0;
        text += (text.empty() ? "" : " ") + Fixed1(odds / 10.0);
    }
    return text;
}

std::string TBakenSimulationWin5::GetRealOddsText(const std::string& record) const {
    TWin5HaitoTable table(record);
    std::string text;
    for (const TWin5HaitoTable::TItem& item : table.Items())
        if (item.Haraimodoshi != 0) text += (text.empty() ? "" : " ") + Fixed1(item.Haraimodoshi / 100.0);
    return text.empty() ? "-" : text;
}

void TBakenSimulationWin5::AddResultRow(const std::string& key, const std::string& record) {
    if (key.empty()) return;
    TBakenSimulationWin5Row row;
    auto& c = row.Cells;
    c[0] = key;
    if (joken_.ShukeiTanni == 1) {
        for (auto& leg : winnerOdds_) leg.fill(0);
        TDateTime day;
        DayOf(record, day);
        int64_t kumiawase = 1;
        bool anyRow = false;
        for (size_t i = 0; i < 5; ++i) {
            const std::string course = record.substr(21 + 8 * i, 2);
            int32_t raceNo = 0;
            TryStrToInt32(JTrim(record.substr(27 + 8 * i, 2)), raceNo);
            std::string text = KeibajoName(course) + std::to_string(raceNo) + "R";
            if (haito_ && raceNo > 0 && raceNo <= 255 &&
                haito_->FindRace(course, static_cast<uint8_t>(raceNo), day) == 0) {
                std::array<uint8_t, 3> umaban{};
                std::array<int32_t, 3> pay{};
                haito_->GetTanshoHaraimodoshiList(umaban, pay);
                const uint8_t tosu = haito_->GetShussoTosu();
                bool denma = false;
                if (race_) {
                    race_->SetRace(course, static_cast<uint8_t>(raceNo), day, 0);
                    denma = race_->ReadRaceInfo() == 0 && race_->ReadDenma() == 0;
                }
                for (size_t w = 0; w < 3; ++w) {
                    if (umaban[w] == 0) continue;
                    const double odds = pay[w] / 100.0;
                    winnerOdds_[i][w] = odds;
                    const int ninki = denma ? race_->Members[umaban[w]].TanshoNinki : 0;
                    text += std::string(w > 0 ? "," : "") + " 馬番" + std::to_string(umaban[w]) + " " + Fixed1(odds) +
                            "倍" + " " + std::to_string(ninki) + "人";
                }
                text += " " + std::to_string(tosu) + "頭";
                kumiawase = CheckedMul<int64_t>(kumiawase, tosu);
                anyRow = true;
            }
            c[1 + i] = text;
        }
        c[6] = FormatThousands(DigitsOrZero(record.substr(136, 15)));
        c[7] = anyRow ? FormatThousands(kumiawase) : std::string();
        c[8] = GetTancoroOddsText();
        c[9] = GetYosoOddsText(record);
        c[10] = GetRealOddsText(record);
        c[12] = Win5TekichuMark(tekichu_);
        c[15] = FormatFloatTrunc(1, Tohyo.TekichuRitsuSum) + "%";
    }
    const int64_t shushi = ruikei_.AddRow(row_);
    c[11] = FormatThousands(row_.KaimeCount);
    c[13] = FormatThousands(row_.Konyu);
    c[14] = FormatThousands(row_.Haraimodoshi);
    c[16] = row_.RaceCount > 0 ? Percent(row_.KaimeTekichu, row_.RaceCount) : "0.0%";
    c[17] = FormatThousands(shushi);
    c[18] = FormatThousands(ruikei_.Ruikei());
    row.KaimeCount = row_.KaimeCount;
    row.RaceCount = row_.RaceCount;
    row.KaimeTekichu = row_.KaimeTekichu;
    row.Konyu = row_.Konyu;
    row.Haraimodoshi = row_.Haraimodoshi;
    row.Ruikei = ruikei_.Ruikei();
    view_->AddRow(row);
}

void TBakenSimulationWin5::ShowTotals() { view_->ShowTotals(ruikei_.Totals(joken_.ShukeiTanni, total_)); }
