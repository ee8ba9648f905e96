// The race card's grid cells on small hand-made races and on the demo days.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ScreensTestSupport.h"
#include "app/UnitGeneralFiles.h"
#include "platform/Files.h"
#include "platform/DatabaseTable.h"
#include "platform/GridCells.h"
#include "platform/RichGridQt.h"
#include "screens/ClassDenmaGrids.h"

namespace {

// Checks what the race card writes into its grid cells, by filling a race in memory, calling the
// show methods and reading text, colour, width and spans back. The grids are built on a race and a
// view, so a test changes the race's fields and calls a show method again to see the effect.
// Product, columns and headings are set up before cells are filled, and column numbers are asked
// for through Col because reference columns shift them. Status panels and the odds button go to
// the fake view, which keeps the last values it was given. The last two tests read demo races
// instead, and one of them also paints the main grid in a real widget.
struct TFakeView : TDenmaGridsView {
    std::map<int, std::string> Panels;
    bool OddsEnabled = true;
    std::string OddsCaption, KubunText;
    int32_t KubunColor = -1;
    void SetStatusPanel(int panel, const std::string& text) override { Panels[panel] = text; }
    void SetDisplayOddsButton(bool enabled, const std::string& caption) override {
        OddsEnabled = enabled;
        OddsCaption = caption;
    }
    void SetSisuDataKubunLabel(const std::string& text, int32_t color) override {
        KubunText = text;
        KubunColor = color;
    }
};

// The colour of the run holding the text, -2 when no run holds it.
int32_t RunColor(const TRichCell& cell, const std::string& text) {
    // The text has to lie within a single run, and the first run holding it decides. A text split
    // over two runs gives -2, which stays apart from 0, the colour expected of plain text.
    for (const TRichLine& l : cell.Lines)
        for (const TRichRun& r : l.Runs)
            if (r.Text.find(text) != std::string::npos) return r.Color;
    return -2;
}

class DenmaGrids : public TRaceFixture {
protected:
    // Brings the grids to the state most tests start from. The product is chosen first, then the
    // columns are laid out, then the headings are written. A test that changes the product has to
    // repeat the headings and widths itself.
    DenmaGrids() {
        Log->SetShowDialog(false);
        race = NewRace();
        race->KeibajoCode = "05";
        race->KaisaiDate = EncodeDate(2024, 6, 2);
        race->RaceNo = 11;
        race->Kyori = 1600;
        // The list gives the bracket of each horse in number order, so here horses 1 to 3 stand
        // alone in brackets 1 to 3.
        SetRunners(*race, {1, 2, 3});
        grids = std::make_unique<TDenmaGrids>(*race, view);
        grids->SetSelectedSisu(0, "VMRJRA", "Valmor「中央」", "Valmor");
        grids->SetupColumns();
        grids->SetMainHeaders(4, 0);
    }
    // Looks the column up at the time of the call, so it stays right after reference columns have
    // moved the index columns.
    std::string Main(TDenmaCol c, int row) { return grids->Main().Text(grids->Col(c), row); }
    // Declared before the view and the grids, so it is destroyed after them; the grids are built
    // on this race and must not outlive it.
    std::unique_ptr<TRace> race;
    TFakeView view;
    std::unique_ptr<TDenmaGrids> grids;
};

// The switch is chosen from the product code: VMRJRA follows the VMR key, QLLNAN the QLL key and
// MINTIM the TIM key. VM2JRA stays out although the VMR key is on, so a likeness in the first two
// letters is not enough.
TEST_F(DenmaGrids, ReferenceProductsByCode) {
    Config->DenmaReferenceVMR = true;
    Config->DenmaReferenceQLL = false;
    Config->DenmaReferenceTIM = true;
    Config->DenmaReferenceOPP = false;
    const struct {
        const char* Code;
        bool Reference;
    } cases[] = {{"VMRJRA", true},  {"QLLNAN", false}, {"MINTIM", true},
                 {"MINOPP", false}, {"MINXYZ", false}, {"VM2JRA", false}};
    for (const auto& c : cases) EXPECT_EQ(TDenmaGrids::IsReferenceSisu(c.Code), c.Reference) << c.Code;
    // MINXYZ has no key of its own and follows the OPP key: it is refused in the table above while
    // that key is off and accepted once it is on.
    Config->DenmaReferenceOPP = true;
    EXPECT_TRUE(TDenmaGrids::IsReferenceSisu("MINXYZ"));
}

// Reference columns are inserted at column 11, in front of the index columns, so the position of
// P0 is 11 plus the number of references.
TEST_F(DenmaGrids, ReferenceColumnsMoveTheIndexColumns) {
    LoadCatalogue(
        "Valmor「中央」,VMRJRA,101,200101,1,VMR101,Valmor\r\n"
        "QLL「中央」,QLLJRA,101,200701,1,QLL101,QLL指数\r\n"
        "Veltro「中央」,VM2JRA,101,200701,1,VM2101,Veltro\r\n");
    race = NewRace();
    race->KeibajoCode = "05";
    SetRunners(*race, {1, 2});
    // Neither code is in the three catalogue lines above, yet both must be known. The assertions
    // below stop the test before a negative index is used to fetch a name.
    const int32_t tim = Sisu.IndexOfSisuCode("MINTIM"), opp = Sisu.IndexOfSisuCode("MINOPP");
    ASSERT_GE(tim, 0);
    ASSERT_GE(opp, 0);
    // Value slot 1 belongs to the second catalogue line, QLL, so this number is expected in the
    // first reference column.
    race->Members[1].SisuValue[1] = 61.4;
    race->Members[2].ScratchFlag = 1;
    // The fixture's grids were built on the race just replaced, so new ones are needed before
    // anything is shown.
    grids = std::make_unique<TDenmaGrids>(*race, view);
    grids->SetSelectedSisu(0, "VMRJRA", "Valmor「中央」", "Valmor");
    grids->SetSisuItems(
        {"Valmor「中央」", "QLL「中央」", "Veltro「中央」", Sisu.GetSisuName(tim), Sisu.GetSisuName(opp)});
    grids->SetupColumns();
    Config->DenmaReferenceVMR = Config->DenmaReferenceQLL = Config->DenmaReferenceTIM = Config->DenmaReferenceOPP =
        false;
    // With the four keys off nothing is inserted, which fixes the base position of 11 for the sum
    // checked further down.
    grids->AddReferenceColumns();
    EXPECT_EQ(grids->Col(P0), 11);

    // The second pass has to start from the bare layout; columns and offsets left by an earlier
    // pass would otherwise be counted into the new positions.
    grids->RemoveReferenceColumns();
    grids->ResetColumnPositions();
    // The chosen product is never a reference column, even when its key is on.
    Config->DenmaReferenceVMR = Config->DenmaReferenceQLL = Config->DenmaReferenceTIM = true;
    // Of the five products offered, Valmor is the chosen one, Veltro is no reference product and
    // the OPP key is still off. QLL and MINTIM remain, so P0 moves to 11 + 2 = 13.
    grids->AddReferenceColumns();
    EXPECT_EQ(grids->ReferenceCount(), 2);
    EXPECT_EQ(grids->Col(P0), 13);
    EXPECT_EQ(grids->Main().Text(11, 0), "QLL指数");
    std::string caption = Sisu.GetSisuCaption(tim);  // its CR breaks lines
    std::replace(caption.begin(), caption.end(), '\r', '\n');
    EXPECT_EQ(grids->Main().Text(12, 0), caption);
    EXPECT_EQ(grids->Main().Text(11, 1), "61.4");
    EXPECT_EQ(grids->Main().Text(11, 2), "");
    EXPECT_EQ(grids->Main().ColWidth(11), 52);
    // The heading has to travel with its column, so the chosen product's caption is now found at
    // 13.
    EXPECT_EQ(grids->Main().Text(13, 0), "Valmor");
}

// A runner with a scratch flag shows the name of its abnormality in P6 and nothing in the index,
// rank and odds columns, even though it has an index value.
TEST_F(DenmaGrids, ScratchedRunnersShowTheirAbnormalName) {
    for (int r = 1; r <= 3; ++r) {
        race->Members[r].ScratchFlag = race->Members[r].IjoKubun = static_cast<uint8_t>(r);
        race->Members[r].SisuValue[0] = 50;
        // Ticks and a rank are planted beforehand, so the checks below prove that the show methods
        // clear what an earlier display left, not merely that they skip the row.
        grids->Main().Cell(3, r).Checked = true;
        grids->Main().Cell(6, r).Checked = true;
        grids->Main().SetText(grids->Col(P2), r, "1");
    }
    grids->ShowBasicInfo();
    grids->ShowHoseiNyuryoku();
    grids->ShowSisuRank();
    grids->ShowTanshoRitsu();
    grids->ShowOddsInfo();
    // Indexed by the abnormality code, with slot 0 as padding. Codes 2 and 3 share one name, and
    // the leading space is part of the cell text.
    const char* names[] = {"", " 出走取消", " 競走除外", " 競走除外"};
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(Main(P6, r), names[r]);
        for (TDenmaCol c : {P0, P2, P3, P7}) EXPECT_EQ(Main(c, r), "") << c;
        for (int col = 3; col <= 6; ++col) EXPECT_FALSE(grids->Main().Cell(col, r).Checked);
    }
}

// Runners 1 and 2 have the same index, but only runner 2 has a correction. Its index cell gets a
// second, smaller line with the sum, 52.3 + 1.5 = 53.8, while runner 1 keeps a single line.
TEST_F(DenmaGrids, IndexAndCorrection) {
    race->Members[1].SisuValue[0] = 52.3;
    race->Members[2].SisuValue[0] = 52.3;
    race->Members[2].HoseiValue[0] = 1.5;
    Config->DenmaHoseiNyuryoku = true;
    grids->SetMainColumnWidths();
    grids->ShowHoseiNyuryoku();
    EXPECT_EQ(Main(P0, 1), "52.3");
    EXPECT_EQ(Main(P1, 1), "");
    const TRichCell& two = grids->Main().Cell(grids->Col(P0), 2);
    // Asserted rather than expected because the second line is read right after it.
    ASSERT_EQ(two.Lines.size(), 2u);
    EXPECT_EQ(two.Lines[0].Text(), "52.3");
    EXPECT_EQ(two.Lines[1].Text(), "(53.8)");
    EXPECT_EQ(two.Lines[1].Runs[0].Size, 8);
    EXPECT_EQ(Main(P1, 2), "1.5");
    EXPECT_EQ(grids->Main().ColWidth(grids->Col(P1)), 44);

    // With a correction product chosen, the index column is closed and the correction column stays
    // open at 44, although the correction setting is switched off on the next line. The product
    // outranks the setting.
    grids->SetSelectedSisu(1, "HOSEIO01", "補正入力１", "補正");
    Config->DenmaHoseiNyuryoku = false;
    grids->SetMainHeaders(4, 0);
    grids->SetMainColumnWidths();
    EXPECT_EQ(grids->Main().ColWidth(grids->Col(P0)), 0);
    EXPECT_EQ(grids->Main().ColWidth(grids->Col(P1)), 44);

    // Back on an ordinary product with the setting off, the correction column closes. Runner 2
    // still has its 1.5 in the race, but the index cell must drop the bracketed sum.
    grids->SetSelectedSisu(0, "VMRJRA", "Valmor「中央」", "Valmor");
    grids->SetMainHeaders(4, 0);
    grids->SetMainColumnWidths();
    grids->ShowHoseiNyuryoku();
    EXPECT_EQ(grids->Main().ColWidth(grids->Col(P1)), 0);
    EXPECT_EQ(Main(P0, 2), "52.3");
    EXPECT_EQ(Main(P0, 0), "Valmor");
}

// 12.39 tells the two apart: cut it gives 12.3, rounded it would give 12.4. The two rates share
// one cell, one line each.
TEST_F(DenmaGrids, PlaceRatesAreCutNotRounded) {
    race->Members[1].RenshoRitsu = 12.39;
    race->Members[1].FukushoRitsu = 8.91;
    grids->ShowRentaiRitsuCells();
    EXPECT_EQ(Main(P5, 1), "12.3%\n8.9%");
}

TEST_F(DenmaGrids, OddsColoursByExpectedValue) {
    TMemberInfo& m = race->Members[1];
    // The values sit on both sides of the two limits: 200 and up takes the first colour, 100 to
    // below 200 the second, and 99.9 stays plain.
    const double ev[] = {200, 199.9, 100, 99.9};
    for (int s = 1; s <= 4; ++s) {
        m.DspKakeshiki[s] = 1;
        // The odds equal the slot number, so the printed odds tell which slot a run came from.
        // Slots 1 to 3 are found in P6 and slot 4 in P7.
        m.DspOdds[s] = s;
        m.DspKitaichi[s] = ev[s - 1];
    }
    // A popularity of 0 means no rank, so its line stays blank, while runner 2's rank 3 is shown
    // as 3人.
    m.TanshoNinki = 0;
    race->Members[2].TanshoNinki = 3;
    race->OddsKubun = "1";
    Config->DisplayOddsKubun = 0;
    grids->ShowOddsInfo();
    const TRichCell& p6 = grids->Main().Cell(grids->Col(P6), 1);
    EXPECT_EQ(RunColor(p6, "   1.0"), Config->DenmaKitaichiKyochoColor1);
    EXPECT_EQ(RunColor(p6, "   2.0"), Config->DenmaKitaichiKyochoColor2);
    EXPECT_EQ(RunColor(p6, "   3.0"), Config->DenmaKitaichiKyochoColor2);
    EXPECT_EQ(RunColor(grids->Main().Cell(grids->Col(P7), 1), "   4.0"), 0);
    EXPECT_EQ(p6.Lines[0].Text(), "単勝   1.0");
    EXPECT_TRUE(p6.Lines[0].RightAlign);
    EXPECT_EQ(grids->Main().Cell(grids->Col(P7), 1).Lines[0].Text(), "");
    EXPECT_EQ(grids->Main().Cell(grids->Col(P7), 2).Lines[0].Text(), "3人");
    // The button names the display it would switch to, not the current one: while real odds are
    // shown it offers the predicted ones, and the other way round.
    EXPECT_EQ(view.OddsCaption, "予測ｵｯｽﾞ表示");

    // In the other display the same slot loses its bet type label and shows the odds alone.
    Config->DisplayOddsKubun = 1;
    grids->ShowOddsInfo();
    EXPECT_EQ(grids->Main().Cell(grids->Col(P6), 1).Lines[0].Text(), "   1.0");
    EXPECT_EQ(view.OddsCaption, "ﾘｱﾙｵｯｽﾞ表示");

    // This odds state locks the button and sets its caption to the predicted odds, although the
    // display setting is still 1 from the step before. Panel 1 then says that the odds are
    // forecasts.
    race->OddsKubun = "8";
    race->HatsubaiFlag[1] = 1;
    grids->ShowOddsInfo();
    EXPECT_FALSE(view.OddsEnabled);
    EXPECT_EQ(view.OddsCaption, "予測ｵｯｽﾞ表示");
    EXPECT_EQ(view.Panels[1], "予想オッズ");
    EXPECT_EQ(view.Panels[3], "");  // every vote total 0
}

// A bet type is listed when its sale flag is set: slot 1 is 単勝 and slot 4 is 馬連. The types without
// a flag leave no gap in the line.
TEST_F(DenmaGrids, VoteTotalsOfTheBetTypesOnSale) {
    race->HatsubaiFlag[1] = 1;
    race->HatsubaiFlag[4] = 1;
    race->Hyosu[1] = 1200;
    race->Hyosu[4] = 3400;
    grids->ShowHyosu();
    EXPECT_EQ(view.Panels[3], "票数  単勝:1200  馬連:3400");
}

// The cell has three lines: weight, change and appropriate weight. The background depends on how
// far the weight lies from the appropriate one, as a share of the latter, for example (470 - 450)
// / 450 = 4.4 %. A weight of 0 leaves the first line blank and raises no alarm, however far 0 is
// from 450.
TEST_F(DenmaGrids, BodyWeight) {
    race->TorokuTosu = 3;
    const struct {
        const char* Course;
        int32_t Weight;
        double Appropriate;
        const char* Text;
        // 0 and 1 stand for the first and second alarm colour, which come from the settings at run
        // time; other values are the colour itself.
        int32_t Background;
    } cases[] = {
        {"05", 999, 450, "計量\n不能\n450", 0xFFFFFF}, {"83", 4095, 0, "計量\n不能\n", 0xFFFFFF},
        {"05", 470, 450, "470\n+4\n450", 0},         // 4.4 %
        {"05", 460, 450, "460\n+4\n450", 1},         // 2.2 %
        {"05", 455, 450, "455\n+4\n450", 0xFFFFFF},  // 1.1 %
        {"05", 0, 450, "\n+4\n450", 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Weight);
        race->KeibajoCode = c.Course;
        race->Members[1].Bataiju = c.Weight;
        // For the two codes that stand for a failed weighing the change is left blank, since the
        // words 計量 and 不能 take the first two lines.
        race->Members[1].BataijuZogen = c.Weight == 999 || c.Weight == 4095 ? "" : "+4";
        race->Members[1].TekiseiBataiju = c.Appropriate;
        grids->ShowBataiju();
        const TRichCell& cell = grids->Main().Cell(grids->Col(P8), 1);
        EXPECT_EQ(cell.Text(), c.Text);
        const int32_t expected = c.Background == 0   ? Config->DenmaBataijuAlarmColor1
                                 : c.Background == 1 ? Config->DenmaBataijuAlarmColor2
                                                     : c.Background;
        EXPECT_EQ(cell.Background, expected);
    }
}

// Three displays of the same runner follow: an ordinary race, one with distance 200, and a
// newcomers' race. Between them the name cell loses its running style text and the weight changes
// its format.
TEST_F(DenmaGrids, NameJockeyAndTrainerCells) {
    Config->DenmaFukuImageVisible = false;
    TMemberInfo& m = race->Members[1];
    // 19 single bytes, then a double-byte character at byte 20.
    m.Chichi = "ABCDEFGHIJKLMNOPQRSあ";
    m.Haha = "ハハ";
    m.UmaKigo = "";
    m.Bamei = "ABCDEFGHIJKLMNOPQR";  // 18 bytes: (4 + 18) x 6 + 50 = 182
    m.BachuText3 = "0102";
    m.BachuText4 = "2";
    m.KishuName = "武豊太郎";
    // With 15 the jockey's name gets the highlight colour, while the trainer's 9 below leaves that
    // name plain.
    m.BachuText1 = "  15";
    m.Futanjuryo = 55;
    m.ChokyoshiName = "藤沢和雄";
    m.BachuText2 = "   9";
    // Runner 2 has no burden weight, so its jockey cell must stay blank instead of showing 0.0.
    // Its one-letter name must not narrow the column, whose width follows the longest name.
    race->Members[2].Futanjuryo = 0;
    race->Members[2].Bamei = "B";
    grids->ShowBasicInfo();
    EXPECT_EQ(grids->NameWidth(), 182);
    EXPECT_EQ(grids->Main().ColWidth(7), 182);
    const TRichCell& name = grids->Main().Cell(7, 1);
    ASSERT_EQ(name.Lines.size(), 3u);
    // The sire's name is cut at 20 bytes. The double-byte character would be split there, so it is
    // dropped whole and a space fills the last byte.
    EXPECT_EQ(name.Lines[0].Runs[0].Text, "ABCDEFGHIJKLMNOPQRS ");
    EXPECT_EQ(name.Lines[2].Text(), "ハハ ");  // no parentheses without a dam's sire
    EXPECT_NE(name.Lines[1].Text().find("先 0102"), std::string::npos);
    const TRichCell& jockey = grids->Main().Cell(9, 1);
    EXPECT_EQ(jockey.Text(), "武豊\n太郎\n55.0");
    EXPECT_EQ(RunColor(jockey, "武豊"), Config->DenmaSeisekiKyochoColorKS);
    EXPECT_EQ(RunColor(grids->Main().Cell(10, 1), "藤沢"), 0);
    EXPECT_EQ(grids->Main().Text(9, 2), "");
    // ShowBasicInfo also writes the name cell of the sub page, and both must hold the same lines.
    EXPECT_EQ(grids->Hojo().Cell(2, 1).Lines, name.Lines);

    // At this distance the weight 720 is printed without a decimal and the running style text is
    // left out.
    race->Kyori = 200;
    m.Futanjuryo = 720;
    m.HahaChichi = "ハハチチ";
    grids->ShowBasicInfo();
    EXPECT_EQ(grids->Main().Text(9, 1), "武豊\n太郎\n720");
    EXPECT_EQ(grids->Main().Cell(7, 1).Lines[1].Text().find("0102"), std::string::npos);
    EXPECT_EQ(grids->Main().Cell(7, 1).Lines[2].Text(), "ハハ (ハハチチ)");

    // The distance goes back to 1600 so that the race title alone can be what suppresses the
    // running style text.
    race->Kyori = 1600;
    race->JokenName = "２歳新馬";
    grids->ShowBasicInfo();
    EXPECT_EQ(grids->Main().Cell(7, 1).Lines[1].Text().find("0102"), std::string::npos);
}

// Horses 2 and 3 are both in bracket 2, so the first two columns are merged over rows 2 and 3
// while the horse number column keeps one cell per row.
TEST_F(DenmaGrids, ABracketsRowsShareItsColumns) {
    Config->DenmaFukuImageVisible = false;
    SetRunners(*race, {1, 2, 2});
    grids->ShowBasicInfo();
    for (int col : {0, 1}) {
        // Asked from the lower row, the span still reports the row where the merged block starts;
        // the text and colours are read from that row.
        const TCellSpan span = grids->Main().SpanOf(col, 3);
        EXPECT_EQ(span.Row, 2);
        EXPECT_EQ(span.Rows, 2);
    }
    EXPECT_EQ(grids->Main().Text(1, 2), "2");
    EXPECT_EQ(grids->Main().Text(2, 3), "3");
    EXPECT_EQ(grids->Main().Cell(0, 2).Background, Config->WakuColor2);
    EXPECT_EQ(grids->Main().Cell(1, 2).FontColor, 0xFFFFFF);
}

// Link controls that count their calls and write the picture when told to.
struct TLinks {
    int JVCalls = 0, NVCalls = 0;
    int JVResult = 0, NVResult = 0;
    bool JVWrites = false, NVWrites = false;
    std::string Version = "4.9.0";
    bool Maintenance = false;
    // The callbacks keep a pointer to this object and read its fields when called. It must
    // therefore stay alive while the grids may call them, and changes made after Make still take
    // effect.
    TFukuImageLinks Make() {
        TFukuImageLinks l;
        l.JVAvailable = [] { return true; };
        l.JVVersion = [this] { return Version; };
        l.JVInService = [this] { return !Maintenance; };
        l.JVMakeFukuImage = [this](const std::string& fuku) {
            ++JVCalls;
            if (JVWrites) WriteFileAtomic(Folder() + GetFukuImageFileName(fuku), "JV");
            return JVResult;
        };
        l.NVAvailable = [] { return true; };
        l.NVMakeFukuImage = [this](const std::string& fuku) {
            ++NVCalls;
            if (NVWrites) WriteFileAtomic(Folder() + GetFukuImageFileName(fuku), "NV");
            return NVResult;
        };
        return l;
    }
    // Ends with a slash because the file name is appended directly.
    static std::string Folder() { return ProgramFolder() + "/FukuImage/"; }
};

// For this race both links are asked for the missing silks, again on each display, but the failure
// is written to the log a single time.
TEST_F(DenmaGrids, NarSilksFetchFailureIsLoggedOnce) {
    ForceDirectories(TLinks::Folder());
    WriteFileAtomic(TLinks::Folder() + GetFukuImageFileName(""), "PLACEHOLDER");
    race->KeibajoCode = "44";
    race->KeibajoName = "大井";
    race->KaisaiDate = EncodeDate(2024, 6, 3);
    race->RaceNo = 1;
    race->TorokuTosu = 1;
    race->Members[1].KishuName = "的場";
    race->Members[1].Fukushoku = "赤，白星散";
    // The runner's file is a copy of the placeholder: it must be fetched again.
    WriteFileAtomic(TLinks::Folder() + GetFukuImageFileName("赤，白星散"), "PLACEHOLDER");
    TLinks links;
    links.JVResult = links.NVResult = -2;
    grids->SetFukuImageLinks(links.Make());
    // One runner has silks text, so two displays make two calls to each link. The second display
    // is what could write a second log line.
    grids->ShowBasicInfo();
    grids->ShowBasicInfo();
    EXPECT_EQ(links.NVCalls, 2);
    EXPECT_EQ(links.JVCalls, 2);
    // The line joins date, course, race number, jockey and silks. The race number is padded to two
    // places, hence the space before 1R.
    const std::string line = "2024年06月03日大井 1R的場騎手　服色標示：赤，白星散";
    std::string file;
    ASSERT_TRUE(
        ReadFileBytes(ProgramFolder() + "/Log/FukuNoImageLog" + FormatDateTime("yyyymmdd", Now()) + ".txt", file));
    EXPECT_EQ(file, line + "\r\n");
    // With no picture fetched, the cell falls back to the placeholder file.
    EXPECT_EQ(grids->Main().Cell(8, 1).PictureFile, TLinks::Folder() + GetFukuImageFileName(""));
}

// Horse 1 already has its own picture, so two runners are left to ask for, and the second link is
// not used for this course.
TEST_F(DenmaGrids, JraSilksAskJVLinkForMissingFilesOnly) {
    ForceDirectories(TLinks::Folder());
    WriteFileAtomic(TLinks::Folder() + GetFukuImageFileName(""), "PLACEHOLDER");
    race->Members[1].Fukushoku = "青";
    race->Members[2].Fukushoku = "黄";
    race->Members[3].Fukushoku = "緑";
    WriteFileAtomic(TLinks::Folder() + GetFukuImageFileName("青"), "BLUE");
    // Results 0 and -1 let the loop go on to the second missing picture, while -3 ends it after
    // one call. A version below 2.3.0 or a link under maintenance is not called at all; 2.3.0
    // itself is accepted.
    const struct {
        int Result;
        const char* Version;
        bool Maintenance;
        int Calls;
    } cases[] = {{0, "4.9.0", false, 2}, {-1, "4.9.0", false, 2}, {-3, "4.9.0", false, 1},
                 {0, "2.2.9", false, 0}, {0, "2.3.0", false, 2},  {0, "4.9.0", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Result);
        // New links for each case, so the counts start from 0. The fake writes no files here, so
        // the two pictures are still missing in the next case.
        TLinks links;
        links.JVResult = c.Result;
        links.Version = c.Version;
        links.Maintenance = c.Maintenance;
        grids->SetFukuImageLinks(links.Make());
        grids->ShowBasicInfo();
        EXPECT_EQ(links.JVCalls, c.Calls);
        EXPECT_EQ(links.NVCalls, 0);
        EXPECT_EQ(grids->Main().Cell(8, 1).PictureFile, TLinks::Folder() + GetFukuImageFileName("青"));
        EXPECT_EQ(grids->Main().Cell(8, 2).PictureFile, TLinks::Folder() + GetFukuImageFileName(""));
    }
}

// Laps and times come in tenths of a second. With mode 1 a lap faster than the border is coloured:
// 128 is 12.8 and below 13.0, 131 is 13.1 and stays plain.
TEST_F(DenmaGrids, TrainingLaps) {
    Config->HanroMihoKyochoHoho = 1;
    Config->HanroMihoLapBorder = Currency::FromDouble(13.0);
    EXPECT_EQ(ParseRichText(grids->FormatHanroLap(0, 1, 128, 0))[0].Runs[0].Color, Config->HanroMihoLapColor);
    EXPECT_EQ(grids->FormatHanroLap(0, 1, 131, 0), "13.1");
    // A missing lap becomes four spaces, the width of a printed one, so that the lines below each
    // other stay aligned.
    EXPECT_EQ(grids->FormatHanroLap(0, 1, 0, 0), "    ");
    Config->HanroRittoKyochoHoho = 0;
    Config->HanroRittoTimeColor4 = 0x123456;
    // In mode 0 the total time decides and is what gets printed: 519 is 51.9 and coloured, 520 is
    // 52.0 and plain.
    EXPECT_EQ(ParseRichText(grids->FormatHanroLap(1, 4, 0, 519))[0].Runs[0].Color, 0x123456);
    EXPECT_EQ(grids->FormatHanroLap(1, 4, 0, 520), "52.0");

    const int32_t laps[4] = {0, 0, 0, 0}, times[4] = {0, 0, 0, 0};
    const double d = EncodeDate(2024, 5, 10).Value;
    // Four missing laps take 4 x (2 + 4) = 24 spaces. When the previous line has the same date, as
    // in the next check, date and place give way to 10 spaces.
    EXPECT_EQ(grids->MakeHanroLine(0, laps, times, 0, d), "05/10 美浦" + std::string(24, ' '));
    EXPECT_EQ(grids->MakeHanroLine(2, laps, times, d, d), std::string(10, ' ') + std::string(24, ' '));
}

TEST_F(DenmaGrids, TrainingRecordsGoUnderThePastRaceBeforeThem) {
    SetupDatabase();
    TMemberInfo& m = race->Members[1];
    m.KettoTorokuBango = 2020100001;
    race->SeisekiCellCount = 5;
    m.Seiseki.resize(6);
    // The race is on 2 June, with earlier starts on 26 May and 5 May. Training from 5 to 26 May
    // therefore belongs to the 前走 column, and training after 26 May to 今回.
    m.Seiseki[0].KaisaiDate = EncodeDate(2024, 5, 26);
    m.Seiseki[1].KaisaiDate = EncodeDate(2024, 5, 5);
    {
        TTable t(Dm->conTrain, "坂路調教", "PrimaryKey");
        t.Open();
        const struct {
            TDateTime Date;
            const char* Time;
            int Lap1;
        } rows[] = {{EncodeDate(2024, 5, 10), "0600", 128},
                    {EncodeDate(2024, 5, 10), "0700", 131},
                    {EncodeDate(2024, 5, 29), "0600", 125},
                    {EncodeDate(2024, 6, 2), "0600", 120}};
        for (const auto& r : rows) {
            t.Append();
            t.SetInteger("トレセン区分", 0);
            t.SetDateTime("調教年月日", r.Date);
            t.SetString("調教時刻", r.Time);
            t.SetInt64("血統登録番号", m.KettoTorokuBango);
            t.SetInteger("ラップタイム1", r.Lap1);
            t.Post();
        }
    }
    Config->HanroMihoKyochoHoho = 1;
    grids->SetupChokyoGrid();
    grids->ShowChokyoPage();
    const TGridCells& g = grids->Chokyo();
    EXPECT_EQ(g.Text(0, 0), "枠");
    EXPECT_EQ(g.Text(3, 0), "今回");
    EXPECT_EQ(g.Text(4, 0), "前走");
    const std::string blank = "    ";
    // Lap 1 is printed last. Laps 2 to 4 were not stored, so three blanks stand in front of it.
    EXPECT_EQ(g.Text(4, 1), "05/10 美浦  " + blank + "  " + blank + "  " + blank + "  12.8\n" + std::string(10, ' ') +
                                "  " + blank + "  " + blank + "  " + blank + "  13.1");
    EXPECT_EQ(RunColor(g.Cell(4, 1), "12.8"), Config->HanroMihoLapColor);
    EXPECT_EQ(g.Text(3, 1).find("05/29 美浦"), 0u);
    // Training dated on the race day itself is left out.
    EXPECT_EQ(g.Text(3, 1).find("06/02"), std::string::npos);
    EXPECT_EQ(g.Text(5, 1), "");
}

TEST_F(DenmaGrids, SubPagePrizesAndMissingHorse) {
    SetupDatabase();
    race->Members[1].KettoTorokuBango = 2020100001;
    race->Members[2].KettoTorokuBango = 2020100002;  // not in the master
    {
        TTable t(Dm->conHorse, "競走馬マスタ", "PrimaryKey");
        t.Open();
        t.Append();
        t.SetInt64("血統登録番号", 2020100001);
        // The total is divided by 100 for display in units of 万円: 12000 becomes 120.
        t.SetCurrency("平地本賞金累計", Currency::FromDouble(12000));
        // Six counts of three digits each; 001002003004005006 is split into 1 to 6.
        t.SetString("芝直・着回数", "001002003004005006");
        t.SetString("産地名", "浦河町");
        t.SetString("生産者名(法人格無)", "山田牧場");
        t.Post();
    }
    grids->SetupHojoGrid();
    grids->ShowHojoPage();
    const TGridCells& g = grids->Hojo();
    EXPECT_EQ(g.Text(12, 1).substr(0, g.Text(12, 1).find('\n')), "本賞金　    120万円");
    EXPECT_EQ(g.Text(4, 1).substr(0, g.Text(4, 1).find('\n')), "芝直  1 -  2 -  3 -  4 -  5 -  6");
    EXPECT_NE(g.Text(3, 1).find("山田牧場（浦河町）"), std::string::npos);
    // A horse missing from the master leaves its detail columns blank and does not stop the page.
    for (int col = 3; col <= 13; ++col) EXPECT_EQ(g.Text(col, 2), "") << col;
    EXPECT_EQ(g.ColWidth(6), 200);  // a JRA race
}

class DenmaGridsDemo : public TScreensFixture {
protected:
    DenmaGridsDemo() { Log->SetShowDialog(false); }
};

// On this local course columns 6, 9 and 13 are closed by a width of 0, while the horse number is
// shown even for a horse the master does not know.
TEST_F(DenmaGridsDemo, SubPageOfANarRace) {
    auto race = NewRace();
    race->SetRace("44", 11, EncodeDate(2024, 6, 3), 1);
    ASSERT_EQ(race->ReadRaceInfo(), 0);
    ASSERT_EQ(race->ReadDenma(), 0);
    TFakeView view;
    TDenmaGrids grids(*race, view);
    grids.SetupHojoGrid();
    race->Members[2].KettoTorokuBango = 1;  // not in the master
    grids.ShowHojoPage();
    for (int col : {6, 9, 13}) EXPECT_EQ(grids.Hojo().ColWidth(col), 0);
    EXPECT_NE(grids.Hojo().Text(3, 1), "");
    // A search from position 0 that returns 0 means the text starts with this heading.
    EXPECT_EQ(grids.Hojo().Text(12, 1).rfind("本賞金　", 0), 0u);
    for (int col = 3; col <= 13; ++col) EXPECT_EQ(grids.Hojo().Text(col, 2), "");
    EXPECT_EQ(grids.Hojo().Text(1, 2), "2");
}

TEST_F(DenmaGridsDemo, MainGridOfAJraRaceHasEveryColumnFilled) {
    const int32_t kind = Kind(kJraProducts[0]);
    auto race = NewRace();
    race->SetRace("05", 11, EncodeDate(2024, 6, 2), 1);
    ASSERT_EQ(race->ReadRaceInfo(), 0);
    ASSERT_EQ(race->ReadDenma(), 0);
    ASSERT_EQ(race->ReadSisuFile(kind, 0), 0);
    race->ReadOddsJRA(0);
    TFakeView view;
    // Declared before the grids object, which writes straight into their cells, so that they are
    // destroyed after it.
    TRichGrid main, hojo, comment, chokyo;
    TDenmaGrids grids(*race, view, main.Cells(), hojo.Cells(), comment.Cells(), chokyo.Cells());
    grids.SetSelectedSisu(kind, "VMRJRA", Sisu.GetSisuName(kind), Sisu.GetSisuCaption(kind));
    grids.SetupColumns();
    grids.SetMainHeaders(4, 0);
    grids.ShowBasicInfo();
    grids.ShowHoseiNyuryoku();
    // The ranking has to be calculated before ShowSisuRank, which displays its result.
    race->CalcSisuRanking(kind);
    grids.ShowSisuRank();
    grids.ShowTanshoRitsu();
    grids.ShowOddsInfo();
    grids.ShowBataiju();
    for (int col : {7, 9, grids.Col(P0), grids.Col(P2), grids.Col(P3), grids.Col(P5), grids.Col(P6), grids.Col(P8)})
        EXPECT_NE(main.Cells().Text(col, 1), "") << col;
    EXPECT_NE(view.Panels[1], "");
    // Shown and grabbed so that the filled cells also go through the widget's own painting.
    main.resize(1200, 600);
    main.show();
    EXPECT_FALSE(main.grab().isNull());
}

}  // namespace
