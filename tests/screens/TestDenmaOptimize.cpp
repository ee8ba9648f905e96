// The race card's adjustment indicators and the expected-value optimiser
// without a window.
#include <gtest/gtest.h>

#include "../race/RaceTestSupport.h"
#include "DenmaTestSupport.h"
#include "platform/GridCells.h"
#include "screens/ClassDenmaKitaichi.h"
#include "screens/ClassDenmaOptimize.h"

namespace {

// Stands in for the expected-value page's controls with fixed answers: nothing checked, empty
// texts, no condition panel, and setters that drop what they are given. The tests read the borders
// from TDenmaKitaichi itself, so nothing has to be recorded here.
class TNoPanelView : public TDenmaKitaichiView {
public:
    bool KakeshikiChecked(uint8_t) const override { return false; }
    bool KakeshikiEnabled(uint8_t) const override { return false; }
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

// Keeps the last value handed to each setter, so a test can ask what the optimiser last showed.
// Reflects is the exception: it counts.
class TFakeOptimizeView : public TDenmaOptimizeView {
public:
    std::string Indicator;
    int32_t IndicatorColor = 0;
    std::string Border1, Border2;
    // Starts at -1, which no test expects, so a bar that was never placed cannot pass for one that
    // was.
    int Position = -1;
    bool Timer = false;
    int Reflects = 0;  // the left panel hidden for a recomputation
    bool ComboVisible = true;
    std::string Label;

    void SetIndicator(const std::string& text, int32_t color) override { Indicator = text, IndicatorColor = color; }
    // Only 1 selects Border1; any other number lands in Border2. The colour is dropped.
    void SetBorderLabel(int which, const std::string& text, int32_t) override { (which == 1 ? Border1 : Border2) = text; }
    void SetOptimizePosition(int position) override { Position = position; }
    void SetOptimizeTimer(bool running) override { Timer = running; }
    // Only the hide is counted, so a hide followed by a show adds one to Reflects, not two.
    void SetKitaichiLeftVisible(bool visible) override { Reflects += visible ? 0 : 1; }
    void SetTanshoRitsuKeisanLabel(bool comboVisible, const std::string& label) override {
        ComboVisible = comboVisible, Label = label;
    }
    uint8_t TanshoRitsuKeisan() const override { return 0; }
};

// Builds the chain the optimiser works on: the presenter P owns the race, K holds the borders, and
// O writes to both and reports to OView. A test sets Config, calls O, then checks the race, K and
// OView.
class DenmaOptimize : public TRaceFixture {
protected:
    DenmaOptimize() {
        // The one fake fills both view parameters of the presenter.
        P = std::make_unique<TDenmaPresenter>(View, View);
        K = std::make_unique<TDenmaKitaichi>(*P, KView, Tansho, Fukusho, Rensho);
        K->SetupKitaichiGrids();
        O = std::make_unique<TDenmaOptimize>(*P, *K, OView);
    }
    TFakeDenmaView View;
    TNoPanelView KView;
    TFakeOptimizeView OView;
    TGridCells Tansho, Fukusho, Rensho;
    // The three objects stand after the views and grids and in order of dependence. Members are
    // destroyed in reverse, so O goes before K, K before P, and all of them before the views and
    // cells they were built on.
    std::unique_ptr<TDenmaPresenter> P;
    std::unique_ptr<TDenmaKitaichi> K;
    std::unique_ptr<TDenmaOptimize> O;
};

// The bar is tried from 0 to 40 with 20 as the turning point. Up to 20 the subtraction stays zero
// and the borders scale by position / 20: at 15, 200 becomes 150 and 100 becomes 75. Above 20 the
// borders stay full and the subtraction scales by (position - 20) / 20: at 30, 0.8 becomes 0.4.
TEST_F(DenmaOptimize, PositionsScaleTheSubtractionOrTheBorders) {
    Config->TekichuRitsuGensanKeisuTANSHO = Currency::FromDouble(0.8);
    Config->TekichuRitsuGensanKeisuUMAREN = Currency::FromDouble(1.0);
    Config->TanshoRitsuGensanKeisu = Currency::FromDouble(0.5);
    Config->KitaichiKyochoBorder1 = 200;
    Config->KitaichiKyochoBorder2 = 100;
    // Tansho is expected in slot 1 of DenmaGensanKeisu and Umaren in slot 4. All numbers are
    // results after scaling, not settings.
    struct TCase {
        int Position;
        double Tansho, Umaren, WinRate;
        int Border1, Border2;
    };
    for (const TCase& c : {TCase{0, 0, 0, 0, 0, 0}, TCase{10, 0, 0, 0, 100, 50}, TCase{15, 0, 0, 0, 150, 75},
                           TCase{20, 0, 0, 0, 200, 100}, TCase{30, 0.4, 0.5, 0.25, 200, 100},
                           TCase{40, 0.8, 1.0, 0.5, 200, 100}}) {
        O->ApplyOptimize(c.Position);
        EXPECT_EQ(P->Race().DenmaGensanKeisu[1], Currency::FromDouble(c.Tansho)) << c.Position;
        EXPECT_EQ(P->Race().DenmaGensanKeisu[4], Currency::FromDouble(c.Umaren)) << c.Position;
        EXPECT_EQ(P->Race().TanshoRitsuGensanKeisu, Currency::FromDouble(c.WinRate)) << c.Position;
        EXPECT_EQ(K->KitaichiBorder1, c.Border1) << c.Position;
        EXPECT_EQ(K->KitaichiBorder2, c.Border2) << c.Position;
        EXPECT_EQ(OView.Border1, std::to_string(c.Border1) + "%以上");
    }
    // The settings never change.
    EXPECT_EQ(Config->TekichuRitsuGensanKeisuTANSHO, Currency::FromDouble(0.8));
    // Each position scales from the settings. Were a scaled border written back, the first case,
    // position 0, would leave 0 and every later border would be 0 as well.
    EXPECT_EQ(Config->KitaichiKyochoBorder1, 200);

    // Halves of the fourth decimal go to the even neighbour.
    Config->TekichuRitsuGensanKeisuTANSHO = Currency::FromDouble(1.2345);
    Config->TekichuRitsuGensanKeisuUMAREN = Currency::FromDouble(1.2347);
    // Position 30 halves both: 1.2345 gives 0.61725 and 1.2347 gives 0.61735, which go to 0.6172
    // and 0.6174. Two values are needed, because rounding halves up would miss the first and
    // cutting off would miss the second.
    O->ApplyOptimize(30);
    EXPECT_EQ(P->Race().DenmaGensanKeisu[1], Currency::FromDouble(0.6172));
    EXPECT_EQ(P->Race().DenmaGensanKeisu[4], Currency::FromDouble(0.6174));
}

// Both fractions lie below one half, so rounding to the nearest would give 23 and 15 and fail.
TEST_F(DenmaOptimize, BordersRoundUp) {
    Config->KitaichiKyochoBorder1 = 155;
    Config->KitaichiKyochoBorder2 = 101;
    O->ApplyOptimize(3);  // f = 0.15
    EXPECT_EQ(K->KitaichiBorder1, 24);  // 23.25
    EXPECT_EQ(K->KitaichiBorder2, 16);  // 15.15
}

// A move restarts the wait, and the recomputation comes with the fifth timer call after the last
// move. Four calls follow each of the five moves, so twenty calls pass without one.
TEST_F(DenmaOptimize, MovesWithinHalfASecondRecomputeOnce) {
    for (int p : {40, 35, 30, 25, 20}) {
        O->trbOptimizeChange(p);
        for (int t = 0; t < 4; ++t) O->timOptimizeTimer();
    }
    EXPECT_EQ(OView.Reflects, 0);
    EXPECT_TRUE(OView.Timer);
    // The fifth call since the move to 20 recomputes and stops the timer.
    O->timOptimizeTimer();
    EXPECT_EQ(OView.Reflects, 1);
    EXPECT_FALSE(OView.Timer);
    // Ten more calls would cover two further waits of five, so a count still running would show up
    // in Reflects.
    for (int t = 0; t < 10; ++t) O->timOptimizeTimer();
    EXPECT_EQ(OView.Reflects, 1);
    // The recomputation itself fills the expected-value page; nothing here opened it.
    EXPECT_TRUE(P->PageFilled[PageKitaichi]);
}

// At 20 the borders are full and nothing is subtracted; at 40 the subtraction is full too. Option
// value 1 is the one that subtracts.
TEST_F(DenmaOptimize, ResetPutsTheBarAtTheEndOnlyWhileSubtracting) {
    O->ResetOptimize();
    EXPECT_EQ(OView.Position, 20);
    // The label shows that the reset also applies the position and does not merely move the bar.
    EXPECT_EQ(OView.Border1, "200%以上");
    Config->TekichuRitsuChoseiOptionWIDE = 1;
    O->ResetOptimize();
    EXPECT_EQ(OView.Position, 40);
    Config->TekichuRitsuChoseiOptionWIDE = 0;
    Config->TanshoRitsuChoseiOption = 1;
    // The win-rate option asks for subtraction, but with an empty coefficient there is nothing to
    // scale, so the bar stays at 20.
    Config->TanshoRitsuGensanKeisu = Currency{};
    O->ResetOptimize();
    EXPECT_EQ(OView.Position, 20);
}

// The rows fix which text wins. Subtraction in one bet type (1) beats correction in another (2). A
// win-rate option replaces the bet types' text and turns it green, unless TanshoRitsuHensoku is
// set, as in the last row.
TEST_F(DenmaOptimize, IndicatorTable) {
    struct TCase {
        uint8_t Umaren, Wide;
        int WinOption;
        double WinKeisu;
        bool Hensoku;
        std::string Text;
        int32_t Color;
    };
    for (const TCase& c : {
             TCase{0, 0, 0, 0.5, false, "", 0},
             TCase{1, 2, 0, 0.5, false, "平均的中率の減算中", TDenmaOptimize::clIndicatorBlue},
             TCase{2, 0, 0, 0.5, false, "的中率×ｎを補正中", TDenmaOptimize::clIndicatorBlue},
             TCase{0, 0, 1, 0.5, false, "平均的中率×0.5減算中", TDenmaOptimize::clIndicatorGreen},
             TCase{2, 0, 2, 0.5, false, "的中率×1.5を補正中", TDenmaOptimize::clIndicatorGreen},
             TCase{1, 0, 1, 0.5, true, "平均的中率の減算中", TDenmaOptimize::clIndicatorBlue},
         }) {
        Config->TekichuRitsuChoseiOptionUMAREN = c.Umaren;
        Config->TekichuRitsuChoseiOptionWIDE = c.Wide;
        Config->TanshoRitsuChoseiOption = c.WinOption;
        Config->TanshoRitsuGensanKeisu = Currency::FromDouble(c.WinKeisu);
        // Differs from the 0.5 of WinKeisu so the text tells which setting it read: option 1
        // prints 0.5, option 2 prints 1.5.
        Config->TanshoRitsuGosaHosei = Currency::FromDouble(1.5);
        Config->TanshoRitsuHensoku = c.Hensoku;
        O->CreateIndicatorOptionValue1();
        EXPECT_EQ(OView.Indicator, c.Text);
        // With no text there is no colour to compare; the 0 in the first row is a filler.
        if (!c.Text.empty()) {
            EXPECT_EQ(OView.IndicatorColor, c.Color) << c.Text;
        }
    }
}

TEST_F(DenmaOptimize, HeaderSuffixes) {
    Config->TekichuRitsuChoseiOptionTANSHO = 1;
    Config->TekichuRitsuChoseiOptionUMAREN = 2;
    Config->TekichuRitsuChoseiKeisuUMAREN = Currency::FromDouble(1.2);
    // The subtraction figure is read from the race, where the bar leaves its scaled value, while
    // the correction figure 1.2 comes from the settings. Type 5 has no option set and yields a
    // single blank.
    P->Race().DenmaGensanKeisu[1] = Currency::FromDouble(0.8);
    EXPECT_EQ(TDenmaOptimize::GetTekichuRitsuChoseiText(P->Race(), 1), " ×0.8減");
    EXPECT_EQ(TDenmaOptimize::GetTekichuRitsuChoseiText(P->Race(), 4), " 的率×1.2補");
    EXPECT_EQ(TDenmaOptimize::GetTekichuRitsuChoseiText(P->Race(), 5), " ");
}

TEST_F(DenmaOptimize, WinRateFormulaLabel) {
    struct TCase {
        bool SisuFile, SisuFileHensoku, Hensoku, UseSisu;
        std::string Code;
        bool Combo;
        std::string Label;
    };
    // SisuFile alone does not decide: it replaces the combo with a label for VMRJRA and QTPJRA,
    // but leaves the combo for QLLJRA. The last two rows reach a label through the other two
    // settings.
    for (const TCase& c : {TCase{false, false, false, false, "VMRJRA", true, ""},
                           TCase{true, false, false, false, "VMRJRA", false, "統計単勝率を使用"},
                           TCase{true, true, false, false, "QTPJRA", false, "統計単勝率（変則）を使用"},
                           TCase{true, false, false, false, "QLLJRA", true, ""},
                           TCase{false, false, true, false, "QLLJRA", false, "変則単勝率を使用"},
                           TCase{false, false, false, true, "QLLJRA", false, "指数を単勝率として使用"}}) {
        Config->TanshoRitsuSisuFile = c.SisuFile;
        Config->TanshoRitsuSisuFileHensoku = c.SisuFileHensoku;
        Config->TanshoRitsuHensoku = c.Hensoku;
        Config->UseSisuAsTanshoritsu = c.UseSisu;
        LoadCatalogue();
        View.ComboText = c.Code == "VMRJRA" ? "Valmor" : c.Code == "QTPJRA" ? "Tarn" : "QLL";
        P->Race().KeibajoCode = "05";
        P->SelectSisuCode();
        // Stops the test on a wrong product, since the label checks below depend on the code.
        ASSERT_EQ(P->SisuCode(), c.Code);
        O->ShowTanshoRitsuKeisanLabel();
        EXPECT_EQ(OView.ComboVisible, c.Combo) << c.Code;
        EXPECT_EQ(OView.Label, c.Label) << c.Code;
    }
}

}  // namespace
