/*
 * Times one refill of the expected-value tab with the presenter, race object and tab controller
 * the program uses, and with stub views that do nothing or give fixed answers. Settings and index
 * catalogue are locals published through gConfig and gSisu, so they are set before the presenter
 * is built and cleared after it is gone. The race is then filled in order: brackets and texts,
 * odds, win rates, hit rates, and last the combined index. Grid set-up stays outside the loop,
 * which repeats ShowKitaichiTohyo on unchanged race data.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/ClassConfig.h"
#include "index/ClassSisu.h"
#include "platform/GridCells.h"
#include "race/ClassRace.h"
#include "race/RaceCellWalk.h"
#include "screens/ClassDenmaKitaichi.h"
#include "screens/ClassDenmaPresenter.h"

namespace {

// The race card's window and pages as far as the tab needs them: nothing.
class TQuietCard : public TDenmaView, public TDenmaPages {
public:
    void SetWindowsEnabled(bool) override {}
    void SetButtonEnabled(TDenmaButton, bool) override {}
    void SetPriorNextVisible(bool, bool) override {}
    void SetChokyoTabVisible(bool) override {}
    void SetStatusText(int, const std::string&) override {}
    void SetCaption(const std::string&) override {}
    void SetRaceHeaderVisible(bool) override {}
    TRaceHeaderView* RaceHeader() override { return nullptr; }
    void SetRaceHeaderRank(const std::string&) override {}
    void SetRateLabels(const std::array<TDenmaRateLabel, 7>&) override {}
    void SetSisuCombo(const TSisuCombo&) override {}
    std::string SisuComboText() const override { return "Valmor"; }
    uint8_t TanshoRitsuKeisan() const override { return 0; }
    int CurrentPage() const override { return PageKitaichi; }
    void SetDisplayOddsCaption(const std::string&) override {}
    void StopAutoTimer() override {}
    void ClearRows(int32_t) override {}
    void ResetColumns() override {}
    void AddReferenceColumns() override {}
    void SetSelectedSisu(int32_t, const std::string&, const std::string&) override {}
    void ShowBasicInfo() override {}
    void ShowHoseiNyuryoku() override {}
    void ShowSisuRank() override {}
    void ShowTanshoRitsu() override {}
    void ShowRentaiRitsu() override {}
    void ShowSisuDataKubun() override {}
    void ShowOddsInfo() override {}
    void ShowSeisekiCells() override {}
    void ShowHojoPage() override {}
    void ShowCommentPage() override {}
    void ShowKitaichiPage() override {}
    void ShowChokyoPage() override {}
};

// Fixed answers keep the iterations alike: no formula is checked, all are enabled, both amount
// texts are empty and there is no condition panel.
class TQuietTab : public TDenmaKitaichiView {
public:
    bool KakeshikiChecked(uint8_t) const override { return false; }
    bool KakeshikiEnabled(uint8_t) const override { return true; }
    void SetKakeshikiEnabled(uint8_t, bool) override {}
    void FocusKakeshiki(uint8_t) override {}
    bool ChofukuKaimeJogai() const override { return false; }
    bool OptimizeLink() const override { return false; }
    void SetSelectCount(const std::string&) override {}
    void SetTekichuRitsuTotals(const std::string&, const std::string&) override {}
    void SetGridsVisible(bool) override {}
    void SetTanFukuPanel(bool, int) override {}
    uint8_t HaibunType() const override { return 0; }
    std::string TankaText() const override { return {}; }
    std::string TotalKingakuText() const override { return {}; }
    void FocusTanka() override {}
    void FocusTotalKingaku() override {}
    TKitaichiJokenPanel* JokenPanel() override { return nullptr; }
};

// A full refill of the expected-value tab for an 18-runner race with the
// market odds of every bet type, sorted by a combined index, at the default
// row limits: the candidate lists of every bet type generated and sorted,
// the cells written with their substitute sets and colours. No painting.
void BM_KitaichiRefill(benchmark::State& state) {
    // Declared before the settings and the catalogue, so it is destroyed after them.
    TBenchDir home("qvbench-kitaichi-");
    setenv("QVVALMOR_HOME", home.Path().c_str(), 1);
    TConfig config;
    config.Load();
    gConfig = &config;
    TSisu sisu;
    sisu.Count = 5;
    sisu.Names = {"Valmor「中央」", "b", "c", "d", "e"};
    sisu.Codes = {"VMRJRA", "B", "C", "D", "E"};
    gSisu = &sisu;
    {
        TQuietCard card;
        TDenmaPresenter presenter(card, card);
        TRace& race = presenter.Race();
        race.SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
        race.TorokuTosu = 18;
        std::vector<std::string> texts;
        // The fixed seed gives the same texts, odds and indexes in each run, so timings can be
        // compared.
        std::mt19937 rng(18);
        for (int i = 1; i <= 18; ++i) {
            // Brackets 1 to 6 take two runners each and 7 and 8 take three: runner 12 gives 13 / 2
            // = 6, runner 13 gives 6 + 3 / 3 = 7, runner 16 gives 6 + 6 / 3 = 8.
            race.Members[i].Wakuban = static_cast<uint8_t>(i <= 12 ? (i + 1) / 2 : 6 + (i - 10) / 3);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f", 40.0 + static_cast<double>(rng() % 300) / 10);
            texts.push_back(buf);
        }
        race.CalcWakuAndHeikinTekichuRitsu();
        race.FukushoPlaces = 3;
        race.HatsubaiFlag.Fill(1);
        // Odds are held times ten, so the cells get 11 to 20010, that is 1.1 to 2001.0, and none
        // is left at 0.
        for (uint8_t k = 1; k <= 8; ++k)
            ForEachKumibanCell(race.KumibanTable, k, race.TorokuTosu,
                               [&rng](TKumibanCell& c) { c.Odds = 11 + static_cast<int32_t>(rng() % 20000); });
        // Runner i's text is at texts[i - 1]. After an error here the timed loop runs no
        // iteration.
        if (race.CalcTanshoRitsuJido(texts, 3) != RaceOk) state.SkipWithError("win rates failed");
        race.ChoseiTanshoRitsu(0);
        race.CalcTekichuRitsuDenma(0);
        race.CalcChakujunKakuritsu(0);
        presenter.SelectSisuCode();
        // Written after SelectSisuCode, so these values, 40.0 to 69.9, are the ones in slot 0 when
        // the refill starts.
        for (int i = 1; i <= 18; ++i) race.Members[i].GassanSisu[0] = 40.0 + static_cast<double>(rng() % 300) / 10;

        TQuietTab tab;
        // The grids and the tab are declared before the controller that is given them, so they
        // outlive it.
        TGridCells tansho, fukusho, rensho;
        TDenmaKitaichi kitaichi(presenter, tab, tansho, fukusho, rensho);
        kitaichi.SetupKitaichiGrids();
        for (auto _ : state) {
            kitaichi.ShowKitaichiTohyo();
            // Reading one cell of the last bet type's block gives the refill a result the compiler
            // must keep.
            benchmark::DoNotOptimize(rensho.Text(TDenmaKitaichi::BlockStart(8), 2));
        }
        state.counters["refills/s"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    // Both pointers refer to locals of this function and must not outlast it.
    gSisu = nullptr;
    gConfig = nullptr;
    unsetenv("QVVALMOR_HOME");
}
BENCHMARK(BM_KitaichiRefill)->Unit(benchmark::kMillisecond);

}  // namespace
