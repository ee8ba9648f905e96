#include "strategy/ClassBakenSimulationTripleUmatan.h"

#include <algorithm>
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
#include "race/ClassRaceTripleUmatan.h"
#include "strategy/ClassBakenNaviTripleUmatan.h"

namespace {

constexpr const char* kCaption = "QVVALMOR";
constexpr const char* kOperation = "馬券シミュレーショントリプル馬単 - 統計処理";
constexpr int Races = 3;
constexpr int MaxHorse = 16;

using namespace BakenSimulationLegs;

int32_t IntOrZero(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(text), v) ? v : 0;
}

std::string Joined(const std::vector<double>& values) {
    std::string text;
    for (double v : values) text += (text.empty() ? "" : " ") + Fixed1(v);
    return text;
}

}  // namespace

TBakenSimulationTripleUmatan::TBakenSimulationTripleUmatan() {
    Loader = [](TRaceTripleUmatan& race, const std::string& code, int32_t kind, TDateTime day,
                const std::string& record, bool useHosei, uint8_t formula) {
        return race.LoadTripleUmatanRacesSim(code, kind, day, record, useHosei ? 1 : 0, formula);
    };
}

TBakenSimulationTripleUmatan::~TBakenSimulationTripleUmatan() = default;

void TBakenSimulationTripleUmatan::Report(const std::exception& e) const {
    if (gErrorLog) gErrorLog->Error(Failed, kOperation, "開催日 = " + DateToStr(day_), ClassNameOf(e) + " " + e.what());
}

int32_t TBakenSimulationTripleUmatan::Run(const TBakenSimulationTripleUmatanRunJoken& joken,
                                          TBakenSimulationTripleUmatanView& view) {
    if (running_) return Failed;
    running_ = true;
    joken_ = joken;
    chushutsu_ = TChushutsuJoken(joken.Chushutsu);
    view_ = &view;
    int32_t rc = Failed;
    try {
        navi_ = std::make_unique<TBakenNaviTripleUmatan>();
        rc = ExecSimulation();
    } catch (const std::exception& e) {
        view.ProgressClose();
        UiServices().ProcessMessages();
        Report(e);
    }
    haito_.reset();
    navi_.reset();
    view_ = nullptr;
    running_ = false;
    return rc;
}

// ---- Day loop ---------------------------------------------------------------------

int32_t TBakenSimulationTripleUmatan::LoadTripleUmatanFile() {
    Lines.clear();
    std::string bytes;
    const std::string path = gConfig ? gConfig->TripleUmatanFilePath : std::string();
    if (!path.empty() && ReadFileBytes(path, bytes)) Lines = SplitLines(bytes);
    if (Lines.empty()) {
        view_->ProgressClose();
        UiServices().MessageBox("トリプル馬単のデータがありません", kCaption, TMsgIcon::Warning, TMsgButtons::OK);
        return NoData;
    }
    return 0;
}

int32_t TBakenSimulationTripleUmatan::ExecSimulation() {
    // The payout lookup lives for this step, freed on every path.
    struct TFreeHaito {
        std::unique_ptr<THaito>& Haito;
        ~TFreeHaito() { Haito.reset(); }
    } freeHaito{haito_};
    const TBakenSimulationTripleUmatanRunJoken& j = joken_;
    const bool grouped = j.ShukeiTanni == 1 || j.ShukeiTanni == 2;
    std::string prevKey, prevRecord;
    try {
        if (dmdQV == nullptr) throw EDatabaseError("データモジュールがありません");
        row_ = total_ = TTally{};
        ruikei_.Reset();
        loadedAny_ = false;
        day_ = TDateTime{};
        view_->ClearRows();
        if (LoadTripleUmatanFile() != 0) return NoData;
        view_->ProgressSetMax(static_cast<int>(Lines.size()));
        haito_ = std::make_unique<THaito>(dmdQV->conRace);

        TTripleUmatanLoadInputs& in = navi_->Inputs;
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
            // The file is in date order.
            if (day > j.DateTo) break;
            const std::string course = record.substr(21, 2);
            if (std::find(j.Keibajo.begin(), j.Keibajo.end(), course) == j.Keibajo.end()) continue;
            if (j.CarryOverOnly && DigitsOrZero(record.substr(136, 15)) == 0) continue;

            const std::string sisuCode = gSisu ? gSisu->GetSisuCodeForKeibajo(j.SisuComboText, course) : "";
            const int32_t sisuKind = gSisu ? gSisu->IndexOfSisuCode(sisuCode) : -1;
            const bool useHosei = sisuCode.rfind("HOSEIO", 0) == 0 || j.HoseiNyuryoku;
            in.SisuCode = sisuCode;
            in.SisuKind = sisuKind;
            in.HoseiNyuryoku = useHosei;

            if (grouped) {
                const std::string key =
                    j.ShukeiTanni == 1 ? FormatDateTime("yyyy/mm/dd", day) + course : FormatDateTime("yyyy/mm", day);
                if (!prevKey.empty() && prevKey != key) {
                    AddResultRow(prevKey, prevRecord);
                    row_ = TTally{};
                    Tohyo.TekichuRitsuSum = 0;
                    Tohyo.KitaichiSum = 0;
                    haito_->ClearTripleUmatanTekichu();
                }
                prevKey = key;
                prevRecord = record;
            }

            // Without an index of the family no race can be loaded.
            if (sisuKind < 0 || Loader(navi_->Race(), sisuCode, sisuKind, day, record, useHosei, j.TanshoRitsuKeisan) != 0)
                continue;
            loadedAny_ = true;
            Tohyo.ClearTripleUmatan();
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
        if (grouped && !prevKey.empty()) AddResultRow(prevKey, prevRecord);
        view_->ShowTotals(ruikei_.Totals(j.ShukeiTanni, total_));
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

int32_t TBakenSimulationTripleUmatan::MakeKaime() {
    Temp.ClearTripleUmatan();
    const int32_t rc = CollectKaime();
    return rc == 0 ? DecideKonyuKaime() : rc;
}

int32_t TBakenSimulationTripleUmatan::CollectKaime() {
    try {
        // The same narrowing for the 1st and the 2nd place of every race.
        for (int place = 0; place < 2; ++place) {
            const int32_t narrowed = navi_->NarrowTaishoBa(place, joken_.TanRenFuku, joken_.HeikinTekichuRitsuKeisu,
                                                           joken_.KitaichiFrom, joken_.KitaichiTo);
            if (narrowed != 0) return narrowed;
        }
        const int rounding = gConfig ? gConfig->HaibunTekichuRitsuKubun : 2;
        int32_t rc = 0;
        navi_->ForEachKaime(chushutsu_, [&](const TNaviHorses& h, double odds, double ritsu, double) {
            const int32_t stake = RoundStake50(joken_.KingakuHaibun, joken_.HaibunKingaku, rounding, ritsu);
            rc = Temp.AddKaimeTripleUmatan(h[0], h[1], h[2], h[3], h[4], h[5], ritsu, odds * 10, stake);
            return rc == 0;
        });
        return rc;
    } catch (const std::exception& e) {
        Report(e);
        return Failed;
    }
}

int32_t TBakenSimulationTripleUmatan::DecideKonyuKaime() {
    if (Temp.KaimeCount == 0) return RaceNoData;
    try {
        for (const TTempKaimeEntry& e : Temp.TripleUmatanEntries) {
            // A ticket without a stake is not bought.
            if (e.Kingaku <= 0) continue;
            const int32_t rc = Tohyo.AddTripleUmatan({e.Num[1], e.Num[2], e.Num[3], e.Num[4], e.Num[5], e.Num[6]},
                                                     e.Kingaku, e.Score);
            if (rc != 0) return rc;
            Tohyo.AddKitaichiSum(e.Kingaku, e.Score, e.Odds.ToDouble());
        }
        Tohyo.KitaichiSum = Tohyo.KingakuSum != 0 ? Tohyo.KitaichiSum / static_cast<double>(Tohyo.KingakuSum) : 0;
        return 0;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(Failed, "馬券シミュレーショントリプル馬単 - 購入買い目の決定", "", e.what());
        Tohyo.ClearTripleUmatan();
        return Failed;
    }
}

void TBakenSimulationTripleUmatan::Judge(const std::string& record, TTally& day) {
    haito_->ClearTripleUmatanTekichu();
    const int64_t cap = THaito::GetWin5HaraimodoshiJogen(record);
    for (const TTohyoKaimeTripleUmatan& k : Tohyo.KaimeTripleUmatan) {
        const auto& u = k.Umaban;
        const int32_t pay = haito_->GetTripleUmatanHaraimodoshi(u[0], u[1], u[2], u[3], u[4], u[5], record);
        if (pay <= 0) continue;
        int64_t amount = CheckedMul<int64_t>(pay, k.Units / TripleUmatanUnitsPerHaito);
        if (cap > 0 && cap < amount) amount = cap;
        day.Haraimodoshi = CheckedAdd(day.Haraimodoshi, amount);
        day.KaimeTekichu = CheckedAdd<int64_t>(day.KaimeTekichu, 1);
    }
}

// ---- Rows and totals -------------------------------------------------------------------

std::vector<TBakenSimulationTripleUmatan::TPaidItem> TBakenSimulationTripleUmatan::PaidItems(
    const std::string& record) {
    std::vector<TPaidItem> items;
    for (size_t k = 0; k < THaito::ItemCount; ++k) {
        const size_t at = THaito::ItemStart + k * THaito::ItemLength;
        if (at + THaito::ItemLength > record.size()) break;
        const std::string hex = JTrim(record.substr(at, 10));
        if (hex.empty()) break;
        std::string dec;
        try {
            dec = HexToDecString(hex);
        } catch (const std::exception&) {
            break;  // a damaged item ends the list
        }
        if (dec.size() == 11) dec = "0" + dec;
        if (dec.size() != 12) break;
        TPaidItem item;
        for (size_t i = 0; i < 6; ++i) item.Horses[i] = std::stoi(dec.substr(2 * i, 2));
        item.Haraimodoshi = IntOrZero(record.substr(at + 10, 9));
        items.push_back(item);
    }
    return items;
}

std::string TBakenSimulationTripleUmatan::YosoOddsText(const std::string& record) const {
    std::vector<double> odds;
    for (const TPaidItem& item : PaidItems(record)) {
        const auto& h = item.Horses;
        bool horses = navi_ != nullptr;
        for (int n : h) horses = horses && n >= 1 && n <= MaxHorse;
        odds.push_back(horses ? navi_->Race().GetSuiteiOdds(h[0], h[1], h[2], h[3], h[4], h[5]) / 10.0 : 0);
    }
    return Joined(odds);
}

std::string TBakenSimulationTripleUmatan::RealOddsText(const std::string& record) {
    std::vector<double> odds;
    for (const TPaidItem& item : PaidItems(record))
        if (item.Haraimodoshi != 0) odds.push_back(item.Haraimodoshi / 100.0);
    return odds.empty() ? "-" : Joined(odds);
}

// Columns 1-3 into cells[0..2] and 総組合せ数 into cells[3]; returns ころがしオッズ.
std::string TBakenSimulationTripleUmatan::RaceTexts(const std::string& record, TDateTime day,
                                                    std::array<std::string, 4>& cells) {
    std::array<std::vector<double>, Races> pairOdds;
    int64_t kumiawase = 1;
    bool anyRace = false, allRaces = true;
    for (int r = 0; r < Races; ++r) {
        const std::string course = record.substr(21 + 8 * static_cast<size_t>(r), 2);
        const int32_t raceNo = IntOrZero(record.substr(27 + 8 * static_cast<size_t>(r), 2));
        std::string text = KeibajoName(course) + std::to_string(raceNo) + "R";
        if (haito_ && raceNo > 0 && raceNo <= 255 && haito_->FindRace(course, static_cast<uint8_t>(raceNo), day) == 0) {
            std::array<uint8_t, 3> first{}, second{};
            std::array<int32_t, 3> pay{};
            haito_->GetUmatanHaraimodoshiList(first, second, pay);
            const int64_t tosu = haito_->GetShussoTosu();
            bool firstPair = true;
            for (size_t w = 0; w < 3; ++w) {
                if (first[w] == 0) continue;
                const double odds = pay[w] / 100.0;
                pairOdds[static_cast<size_t>(r)].push_back(odds);
                const int ninki = navi_ ? navi_->Race().GetUmatanNinki(r, first[w], second[w]) : 0;
                text += std::string(firstPair ? "" : ",") + " 組番" + std::to_string(first[w]) + ">" +
                        std::to_string(second[w]) + " " + Fixed1(odds) + "倍" + " " + std::to_string(ninki) + "人";
                firstPair = false;
            }
            text += " " + std::to_string(tosu) + "頭";
            kumiawase = CheckedMul(kumiawase, CheckedMul(tosu, std::max<int64_t>(tosu - 1, 0)));
            anyRace = true;
        } else {
            allRaces = false;
        }
        cells[static_cast<size_t>(r)] = text;
    }
    cells[3] = anyRace ? FormatThousands(kumiawase) : std::string();
    // Every choice of one winning pair per race, race 1 turning slowest.
    if (!allRaces) return {};
    std::vector<double> products{1.0};
    for (const auto& race : pairOdds) {
        std::vector<double> next;
        for (double p : products)
            for (double o : race) next.push_back(p * o);
        products.swap(next);
    }
    return Joined(products);
}

void TBakenSimulationTripleUmatan::AddResultRow(const std::string& key, const std::string& record) {
    if (key.empty()) return;
    TBakenSimulationTripleUmatanRow row;
    auto& c = row.Cells;
    if (joken_.ShukeiTanni == 1) {
        c[0] = key.substr(0, 10);
        TDateTime day;
        DayOf(record, day);
        std::array<std::string, 4> races;
        c[6] = RaceTexts(record, day, races);
        for (size_t r = 0; r < 3; ++r) c[1 + r] = races[r];
        c[5] = races[3];
        c[4] = FormatThousands(DigitsOrZero(record.substr(136, 15)));
        c[7] = YosoOddsText(record);
        c[8] = RealOddsText(record);
        c[10] = TripleUmatanTekichuMark(haito_ ? haito_->TripleUmatanTekichu : 0);
        c[13] = FormatFloatTrunc(1, Tohyo.TekichuRitsuSum) + "%";
    } else {
        c[0] = key;
    }
    const int64_t shushi = ruikei_.AddRow(row_);
    c[9] = FormatThousands(row_.KaimeCount);
    c[11] = FormatThousands(row_.Konyu);
    c[12] = FormatThousands(row_.Haraimodoshi);
    c[14] = row_.RaceCount > 0 ? Percent(row_.KaimeTekichu, row_.RaceCount) : "0.0%";
    c[15] = FormatThousands(shushi);
    c[16] = FormatThousands(ruikei_.Ruikei());
    row.KaimeCount = row_.KaimeCount;
    row.RaceCount = row_.RaceCount;
    row.KaimeTekichu = row_.KaimeTekichu;
    row.Konyu = row_.Konyu;
    row.Haraimodoshi = row_.Haraimodoshi;
    row.Ruikei = ruikei_.Ruikei();
    view_->AddRow(row);
}
