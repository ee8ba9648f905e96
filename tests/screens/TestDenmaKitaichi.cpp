// The race card's expected-value tab without a window: lists, extraction with
// the duplicate rule, clicks and totals, stake allocation and the hand-over,
// on small races built in the test.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "../race/RaceTestSupport.h"
#include "DenmaTestSupport.h"
#include "platform/GridCells.h"
#include "race/RaceCellWalk.h"
#include "screens/ClassDenmaKitaichi.h"

namespace {

// Rows pass while their hit rate reaches a minimum.
class TFakeJudge : public TKitaichiJudge {
public:
    // The same minimum serves the plain and the average test, so a test steers extraction with one
    // number.
    explicit TFakeJudge(double minimum) : minimum_(minimum) {}
    // Leaves the average test out of extraction; the text conditions below always pass, so the hit
    // rate alone decides.
    bool HeikinTekichuRitsuEnabled() const override { return false; }
    bool MatchTekichuRitsu(double t) const override { return t >= minimum_; }
    bool MatchHeikinTekichuRitsu(double, double t) const override { return t >= minimum_; }
    bool MatchKitaichiText(const std::string&) const override { return true; }
    bool MatchOddsText(const std::string&) const override { return true; }
    bool MatchHyoukachiText(const std::string&) const override { return true; }

private:
    double minimum_;
};

class TFakePanel : public TKitaichiJokenPanel {
public:
    double Minimum = 0;
    // 0 accepts the ranges. A test sets -900 to play a panel that has refused them.
    int Range = 0;
    std::string Linked;
    int CheckRange() override { return Range; }
    // The minimum is copied when the judge is made, so a new value takes effect with the next
    // extraction.
    std::unique_ptr<TKitaichiJudge> Judge() const override { return std::make_unique<TFakeJudge>(Minimum); }
    void LinkKitaichi(const std::string& lower) override { Linked = lower; }
    void Restore(const TKitaichiJokenSettings&) override {}
    TKitaichiJokenSettings Store() const override { return {}; }
};

// Tests write the public fields as the user's input before a click and read back what the tab sent
// to the view. The switches are indexed by bet type 1 to 8, which leaves slot 0 idle.
class TFakeKitaichiView : public TDenmaKitaichiView {
public:
    std::array<bool, 9> Checked{}, Enabled{};
    bool Chofuku = false, Link = false;
    std::string Count, Ari, Nashi, Tanka, Total;
    uint8_t Haibun = KitaichiHaibunKinto;
    std::string Focus;
    TFakePanel Panel;

    bool KakeshikiChecked(uint8_t k) const override { return Checked[k]; }
    bool KakeshikiEnabled(uint8_t k) const override { return Enabled[k]; }
    void SetKakeshikiEnabled(uint8_t k, bool e) override { Enabled[k] = e; }
    // The last focus request is kept as a word, here with the bet type number, for example
    // kakeshiki1.
    void FocusKakeshiki(uint8_t k) override { Focus = "kakeshiki" + std::to_string(k); }
    bool ChofukuKaimeJogai() const override { return Chofuku; }
    bool OptimizeLink() const override { return Link; }
    void SetSelectCount(const std::string& text) override { Count = text; }
    void SetTekichuRitsuTotals(const std::string& a, const std::string& n) override { Ari = a, Nashi = n; }
    void SetGridsVisible(bool) override {}
    void SetTanFukuPanel(bool, int) override {}
    uint8_t HaibunType() const override { return Haibun; }
    std::string TankaText() const override { return Tanka; }
    std::string TotalKingakuText() const override { return Total; }
    void FocusTanka() override { Focus = "tanka"; }
    void FocusTotalKingaku() override { Focus = "total"; }
    TKitaichiJokenPanel* JokenPanel() override { return &Panel; }
};

// A record of one hand-over. The stakes are copied at the moment of the call, because the race's
// own list can be rewritten by the next vote.
struct TNaviCall {
    uint8_t Kubun = 0, Flag = 0, Odds = 0;
    int32_t Pos = 0;
    std::vector<int32_t> Stakes;
};

class DenmaKitaichi : public TRaceFixture {
protected:
    // Loads the catalogue, then builds the presenter and on it the expected-value tab. The grids
    // are laid out here once, and a test fills them after it has made its race.
    DenmaKitaichi() {
        LoadCatalogue();
        TDenmaHooks hooks;
        // Reads the race through P, which does not exist yet at this point; that works because the
        // hook runs no earlier than a vote. Returning 0 reports success to the tab.
        hooks.ExecNavi = [this](uint8_t kubun, uint8_t flag, uint8_t odds, int32_t pos) {
            TNaviCall call{kubun, flag, odds, pos, {}};
            for (int32_t i = 0; i < P->Race().KaimeCount; ++i) call.Stakes.push_back(P->Race().Kaime[i].Kingaku);
            Navi.push_back(call);
            return 0;
        };
        P = std::make_unique<TDenmaPresenter>(View, View, hooks);
        K = std::make_unique<TDenmaKitaichi>(*P, KView, Tansho, Fukusho, Rensho);
        K->SetupKitaichiGrids();
    }

    TRace& R() { return P->Race(); }

    // n starters in brackets of up to two, odds read for every bet type, each
    // combination's hit rate and odds from the given rules (percent, real odds).
    void MakeRace(int n, const std::function<double(uint8_t, int, int, int)>& rate = {},
                  const std::function<double(uint8_t, int, int, int)>& odds = {}) {
        // Up to 8 horses have a bracket each; with more they are paired and the number is capped
        // at 8. With 18 horses, 15 to 18 all land in bracket 8.
        std::vector<uint8_t> brackets;
        for (int i = 1; i <= n; ++i) brackets.push_back(static_cast<uint8_t>(n <= 8 ? i : (i + 1) / 2 > 8 ? 8 : (i + 1) / 2));
        R().KeibajoCode = "05";
        R().KaisaiDate = EncodeDate(2024, 6, 2);
        SetRunners(R(), brackets);
        R().CalcWakuAndHeikinTekichuRitsu();
        // Marks the eight bet types as having odds; tests set these flags back to 0 to play a race
        // without them.
        for (int k = 1; k <= 8; ++k) R().HatsubaiFlag[k] = 1;
        for (uint8_t k = 1; k <= 8; ++k) {
            // Both tables get the same hit rates, but only the first gets odds. A test that needs
            // the two to differ changes DenmaTable after this call.
            auto set = [&](TKumibanSet& s, bool market) {
                // Type 3 runs over the 8 brackets, the others over the horses. Types 1 and 2 use
                // the first number alone, and a third number is used from type 7 on.
                const int top = k == 3 ? 8 : n;
                for (int a = 1; a <= top; ++a)
                    for (int b = k <= 2 ? 0 : 1; b <= (k <= 2 ? 0 : top); ++b)
                        for (int c = k >= 7 ? 1 : 0; c <= (k >= 7 ? top : 0); ++c) {
                            if (k >= 3 && b == 0) continue;
                            // Keeps one order for types where order does not count. Type 3 also
                            // allows equal numbers, two horses of one bracket, while 4, 5 and 7
                            // must rise strictly. Types 6 and 8 pass in both orders.
                            if ((k == 3 && b < a) || ((k == 4 || k == 5 || k == 7) && b <= a) || (k == 7 && c <= b))
                                continue;
                            TKumibanCell& cell = KumibanCellOf(s, k, a, b, c);
                            const double h = rate ? rate(k, a, b, c) : 1.0;
                            cell.TekichuRitsu = Currency::FromDouble(h);
                            // Odds are stored in tenths, with 0.5 added against a product falling
                            // just short: 7.7 becomes 77.
                            if (market) cell.Odds = static_cast<int32_t>((odds ? odds(k, a, b, c) : 10.0) * 10 + 0.5);
                        }
            };
            set(R().KumibanTable, true);
            set(R().DenmaTable, false);
        }
    }

    // Chooses a product and gives horse i + 1 the i-th combined index, which is what switches the
    // lists from generation order to ranking. The assertion makes sure that the product is slot 0,
    // the slot written below.
    void Index(const std::vector<double>& sisu) {
        View.ComboText = "Valmor";
        P->SelectSisuCode();
        ASSERT_EQ(P->SisuIndex(), 0);
        for (size_t i = 0; i < sisu.size(); ++i) R().Members[static_cast<int>(i + 1)].GassanSisu[0] = sisu[i];
    }

    // Rows 0 and 1 are headings, so the list starts at row 2 and ends at the first blank cell.
    std::vector<std::string> Column(TGridCells& g, int col) {
        std::vector<std::string> out;
        for (int r = 2; r < g.RowCount() && !g.Text(col, r).empty(); ++r) out.push_back(g.Text(col, r));
        return out;
    }

    // Entry i of the selection belongs to grid row i + 2. The text is taken from the block's first
    // column, which holds the combination.
    std::vector<std::string> SelectedKaime(uint8_t k) {
        std::vector<std::string> out;
        const int col = TDenmaKitaichi::BlockStart(k);
        TGridCells& g = K->GridOf(k);
        const auto& sel = K->Selection(k);
        for (size_t i = 0; i < sel.size(); ++i)
            if (sel[i].Selected) out.push_back(g.Text(col, static_cast<int>(i) + 2));
        return out;
    }

    // Adds ticks and removes none; a test that wants a type off clears it itself.
    void Tick(std::initializer_list<uint8_t> types) {
        for (uint8_t k : types) KView.Checked[k] = true;
    }

    // Texts of the message boxes in the order they were shown, since the last time the test
    // cleared them.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }

    TFakeDenmaView View;
    TFakeKitaichiView KView;
    std::unique_ptr<TDenmaPresenter> P;
    TGridCells Tansho, Fukusho, Rensho;
    // Declared after the presenter and the three grids it was built on, so it is destroyed before
    // them.
    std::unique_ptr<TDenmaKitaichi> K;
    std::vector<TNaviCall> Navi;
};

// ---- Lists ----------------------------------------------------------------------

TEST_F(DenmaKitaichi, WithoutCombinedIndexesEveryListKeepsGenerationOrder) {
    // The hit rates rise with the horse numbers, from 5 for 1-2 to 14 for 4-5. If the lists were
    // ranked by hit rate they would come out reversed, so the expected order shows that no sorting
    // takes place.
    MakeRace(5, [](uint8_t, int a, int b, int c) { return a + b * 2 + c * 3; });
    K->ShowKitaichiTohyo();
    EXPECT_EQ(Column(Tansho, TDenmaKitaichi::TcUmaban), (std::vector<std::string>{"01", "02", "03", "04", "05"}));
    EXPECT_EQ(Column(Rensho, TDenmaKitaichi::BlockStart(4)),
              (std::vector<std::string>{"1-2", "1-3", "1-4", "1-5", "2-3", "2-4", "2-5", "3-4", "3-5", "4-5"}));
    EXPECT_EQ(Column(Rensho, TDenmaKitaichi::BlockStart(6)).front(), "1>2");
    EXPECT_EQ(Column(Rensho, TDenmaKitaichi::BlockStart(8)).at(1), "1>2>4");
    EXPECT_EQ(Rensho.Text(0, 2), "01");
}

TEST_F(DenmaKitaichi, SortedListsRankByIndexAndHitRateWithTheFinishingOrderAsTieBreak) {
    // For 馬連 this gives 3 % to 1-2 and 3-4 and 1 % to the rest, a tie at the top that something
    // else must settle.
    MakeRace(4, [](uint8_t k, int a, int b, int) { return k == 4 && ((a == 1 && b == 2) || a == 3) ? 3.0 : 1.0; });
    Index({50, 70, 70, 60});
    // 1-2 and 3-4 have equal hit rates; the finishing order prefers 3-4.
    R().ChakujunTable.Umaren[1][2].TekichuRitsu = Currency::FromDouble(2);
    // The larger of the two rates in the finishing order table, 5 against 2, puts 3-4 first
    // although 1-2 is generated earlier.
    R().ChakujunTable.Umaren[3][4].TekichuRitsu = Currency::FromDouble(5);
    K->ShowKitaichiTohyo();
    // Equal indexes keep horse-number order.
    EXPECT_EQ(Column(Tansho, TDenmaKitaichi::TcUmaban), (std::vector<std::string>{"02", "03", "04", "01"}));
    const std::vector<std::string> umaren = Column(Rensho, TDenmaKitaichi::BlockStart(4));
    EXPECT_EQ(umaren.at(0), "3-4");
    EXPECT_EQ(umaren.at(1), "1-2");
}

TEST_F(DenmaKitaichi, SanrentanBlockStopsAtItsRowLimit) {
    // With 18 horses there are 18 x 17 x 16 = 4896 ordered triples, cut to 1000, so the grid needs
    // 1002 rows with its two headings. The 816 unordered triples are cut to 200 and the 153 ワイド
    // pairs to 100.
    MakeRace(18);
    K->ShowKitaichiTohyo();
    EXPECT_EQ(Rensho.RowCount(), 1002);
    EXPECT_EQ(Column(Rensho, TDenmaKitaichi::BlockStart(8)).size(), 1000u);
    EXPECT_EQ(Column(Rensho, TDenmaKitaichi::BlockStart(7)).size(), 200u);
    EXPECT_EQ(Column(Rensho, TDenmaKitaichi::BlockStart(5)).size(), 100u);
    EXPECT_EQ(Column(Rensho, TDenmaKitaichi::BlockStart(3)).size(), 0u);  // 枠連 not shown by default
    // The selection list is cut with the rows, so that every entry has a row in the grid.
    EXPECT_EQ(K->Selection(8).size(), 1000u);
}

TEST_F(DenmaKitaichi, OddsCellsOnlyWithOddsAndSubstitutesOnlyWithRealOdds) {
    // The 枠連 block is off by default and has to be switched on before its cells can be checked.
    Config->KitaichiTohyoDspWakuren = true;
    MakeRace(6, [](uint8_t, int, int, int) { return 10.0; }, [](uint8_t, int, int, int) { return 12.0; });
    K->ShowKitaichiTohyo();
    // Offsets within a block: 0 is the combination, 1 the hit rate, 3 the odds, 4 and 5 the two
    // values derived from rate and odds, and from 6 on the substitute bets.
    const int w = TDenmaKitaichi::BlockStart(3), u = TDenmaKitaichi::BlockStart(4);
    EXPECT_EQ(Rensho.Text(u + 3, 2), "12.0");
    EXPECT_EQ(Rensho.Text(u + 5, 2), "120.0");   // 期待
    EXPECT_EQ(Rensho.Text(u + 4, 2), "200.0");   // 評価 10 x (120 - 100)
    EXPECT_EQ(Rensho.Text(u + 6, 2), "60.0");    // 馬単 both ways: synthetic odds 6 at 10 %
    EXPECT_FALSE(Tansho.Text(TDenmaKitaichi::TcDaiyo1, 2).empty());
    EXPECT_FALSE(Rensho.Text(w + 6, 2).empty());

    Config->DisplayOddsKubun = 1;  // predicted odds shown
    K->ShowKitaichiTohyo();
    EXPECT_TRUE(Tansho.Text(TDenmaKitaichi::TcDaiyo1, 2).empty());
    EXPECT_TRUE(Rensho.Text(u + 6, 2).empty());
    EXPECT_FALSE(Rensho.Text(w + 6, 2).empty());  // 枠連's 馬連 column stays
    EXPECT_TRUE(Rensho.Text(w + 7, 2).empty());

    // Back to real odds, so that the blanks below come from the missing odds and not from the
    // display setting.
    Config->DisplayOddsKubun = 0;
    for (int k = 1; k <= 8; ++k) R().HatsubaiFlag[k] = 0;  // no odds read
    K->ShowKitaichiTohyo();
    EXPECT_EQ(Rensho.Text(u, 2), "1-2");
    EXPECT_EQ(Rensho.Text(u + 1, 2), "10.0");
    // Combination and hit rate survive without odds; whatever needs odds is blank.
    for (int of : {3, 4, 5, 6}) EXPECT_TRUE(Rensho.Text(u + of, 2).empty()) << of;
}

// ---- Selection ------------------------------------------------------------------

TEST_F(DenmaKitaichi, ClickUpdatesCountHeaderAndBothTotals) {
    MakeRace(4, [](uint8_t k, int a, int, int) { return k == 1 && a == 2 ? 12.3456 : 5.0; },
             [](uint8_t, int, int, int) { return 7.7; });
    // Sets the second table apart from the first, so the two totals can be told from each other:
    // 12.3 comes from the table with odds, 15.0 from this one.
    R().DenmaTable.Tansho[2].TekichuRitsu = Currency::FromDouble(15);
    K->ShowKitaichiTohyo();
    K->grdKitaichiTanshoClickCell(0, 3);  // the rank column takes no click
    EXPECT_EQ(K->SelectCount(), 0);
    K->grdKitaichiTanshoClickCell(2, 3);  // horse 2
    EXPECT_EQ(K->SelectCount(), 1);
    EXPECT_EQ(KView.Count, "1");
    // The heading shows the summed hit rate and the expected value. 12.3456 x 7.7 = 95.06, shown
    // as 95.0, so the full rate is multiplied and the result is cut to one decimal.
    EXPECT_EQ(Tansho.Text(0, 0), "単勝  [ 12.3%・95.0% ]");
    EXPECT_EQ(KView.Ari, "12.3");
    EXPECT_EQ(KView.Nashi, "15.0");
    EXPECT_EQ(Tansho.Cell(2, 3).Background, TDenmaKitaichi::SelectColor);
    // A second click on the row takes the selection back, even when it hits another column.
    K->grdKitaichiTanshoClickCell(4, 3);
    EXPECT_EQ(K->SelectCount(), 0);
    EXPECT_EQ(Tansho.Text(0, 0), "単勝");
    EXPECT_EQ(R().KaimeCount, 0);  // the race's own list is left as it was
}

TEST_F(DenmaKitaichi, WithTheAverageTestOnAFailingRowIgnoresClicks) {
    // Makes the average a condition for manual selection. The average here is (40 + 3 x 20) / 4 =
    // 25.
    Config->KitaichiTohyoHeikinTekichuRitsuEnabled = true;
    MakeRace(4, [](uint8_t, int a, int, int) { return a == 1 ? 40.0 : 20.0; });
    K->ShowKitaichiTohyo();
    // Average 単勝 hit rate 25 %: horse 1 passes, horse 2 does not.
    K->grdKitaichiTanshoClickCell(2, 3);
    EXPECT_EQ(K->SelectCount(), 0);
    // A failing row is recognised by its own colour, which a click does not replace with the
    // selection colour.
    EXPECT_EQ(Tansho.Cell(2, 3).Background, TDenmaKitaichi::HeikinFailColor);
    K->grdKitaichiTanshoClickCell(2, 2);
    EXPECT_EQ(K->SelectCount(), 1);
}

// ---- Extraction -----------------------------------------------------------------

TEST_F(DenmaKitaichi, DuplicateRuleTakesFukushoFirstAndSkipsCoveredTansho) {
    // Horse 3 has 30 % in both bet types and the others 1 %, so with a minimum of 20 it is the
    // sole candidate of each.
    MakeRace(5, [](uint8_t k, int a, int, int) { return (k == 1 || k == 2) && a == 3 ? 30.0 : 1.0; });
    K->ShowKitaichiTohyo();
    KView.Panel.Minimum = 20;
    KView.Chofuku = true;
    Tick({1, 2});
    // 複勝 is taken before 単勝. Horse 3 placing includes horse 3 winning, so the 単勝 bet adds no new
    // outcome and is skipped.
    K->btnKaimeChushutsuClick();
    EXPECT_EQ(SelectedKaime(2), (std::vector<std::string>{"03"}));
    EXPECT_TRUE(SelectedKaime(1).empty());
    EXPECT_EQ(KView.Count, "1");

    // Without the rule the same extraction also takes the covered 単勝 bet.
    KView.Chofuku = false;
    K->btnKaimeChushutsuClick();
    EXPECT_EQ(SelectedKaime(1), (std::vector<std::string>{"03"}));
}

TEST_F(DenmaKitaichi, UmatanCoversSanrenpukuOfThePairAndSanrentanInItsOrderOnly) {
    Config->KitaichiTohyoDspWakuren = true;
    // With a minimum of 1, just 1>2 passes among the 馬単 bets, while the bets of the other types
    // all pass at 2 %. What is missing from those must therefore be due to the duplicate rule.
    MakeRace(6, [](uint8_t k, int a, int b, int) { return k == 6 ? (a == 1 && b == 2 ? 5.0 : 0.5) : 2.0; });
    K->ShowKitaichiTohyo();
    KView.Panel.Minimum = 1;
    KView.Chofuku = true;
    Tick({1, 3, 6, 7, 8});
    K->btnKaimeChushutsuClick();
    // 単勝 ran first and covers everything won with its horse first, but
    // 枠連 is never held against the cube.
    EXPECT_EQ(SelectedKaime(3).size(), Column(Rensho, TDenmaKitaichi::BlockStart(3)).size());
    EXPECT_EQ(SelectedKaime(6), (std::vector<std::string>{}));  // every order already won by 単勝

    // The next extraction starts with nothing covered: once 単勝 is unticked, 1>2 is taken although
    // the earlier run had it covered.
    KView.Checked[1] = KView.Checked[3] = false;
    K->btnKaimeChushutsuClick();
    EXPECT_EQ(SelectedKaime(6), (std::vector<std::string>{"1>2"}));
    for (const std::string& s : SelectedKaime(7)) EXPECT_FALSE(s.rfind("1-2-", 0) == 0) << s;
    // Six horses give 20 unordered triples. The four that contain both 1 and 2, with 3, 4, 5 or 6,
    // are left out.
    EXPECT_EQ(SelectedKaime(7).size(), 20u - 4u);
    const std::vector<std::string> tan = SelectedKaime(8);
    // Triples beginning 1>2 are contained in the 馬単 bet already taken. With 2 ahead of 1 the bet
    // wins on other results and must stay in.
    auto has = [&](const std::string& s) { return std::find(tan.begin(), tan.end(), s) != tan.end(); };
    EXPECT_FALSE(has("1>2>3"));
    EXPECT_FALSE(has("1>2>6"));
    EXPECT_TRUE(has("2>1>3"));
    EXPECT_TRUE(has("2>1>6"));
}

TEST_F(DenmaKitaichi, WalkStopsAtTheFirstEmptyCombination) {
    MakeRace(5);
    K->ShowKitaichiTohyo();
    const int u = TDenmaKitaichi::BlockStart(4);
    // Row 5 is the fourth combination, 1-5. The rows after it still hold text, yet extraction ends
    // at the blank and takes the three rows before it.
    Rensho.SetText(u, 5, "");
    Tick({4});
    K->btnKaimeChushutsuClick();
    EXPECT_EQ(SelectedKaime(4), (std::vector<std::string>{"1-2", "1-3", "1-4"}));
}

TEST_F(DenmaKitaichi, ExtractionMessages) {
    MakeRace(5);
    K->ShowKitaichiTohyo();
    // Nothing is ticked yet, so the click ends with a message and puts the focus on the first bet
    // type.
    K->btnKaimeChushutsuClick();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"ひとつ以上の賭式を指定する必要があります"}));
    EXPECT_EQ(KView.Focus, "kakeshiki1");

    Tick({1});
    // The default hit rate of 1 % lies far below this minimum, so the lists are walked without a
    // match.
    KView.Panel.Minimum = 99;
    K->btnKaimeChushutsuClick();
    EXPECT_EQ(Boxes().back(), "条件に一致する買い目はありません");

    KView.Panel.Range = -900;  // the panel refuses its ranges with its own box
    const size_t before = Ui.Boxes.size();
    K->btnKaimeChushutsuClick();
    EXPECT_EQ(Ui.Boxes.size(), before);
}

// ---- Allocation and hand-over -------------------------------------------------------

TEST_F(DenmaKitaichi, AllocationTable) {
    struct TCase {
        uint8_t Haibun;
        std::string Tanka, Total;
        // Goes into the rounding setting: 1 rounds a stake down to full hundreds, and 2 turns 250
        // into 300.
        int Rounding;
        std::string Message;
        std::vector<int32_t> Stakes;
    };
    // Stakes are multiples of 100 yen. A fixed or rate-based stake is raised to at least 100,
    // whereas a total is shared out until it is used up: 200 leaves the third bet with 0, and 150
    // pays for one bet. The fields are checked first, with a unit stake of at least 10 and a total
    // of at least 100 in steps of 10.
    const std::vector<TCase> cases = {
        {KitaichiHaibunHaraimodoshi, "", "300", 2, "", {100, 100, 100}},
        {KitaichiHaibunHaraimodoshi, "", "200", 2, "", {100, 100, 0}},
        {KitaichiHaibunTekichuRitsu, "10", "", 2, "", {100, 100, 100}},       // 10 x 3 % = 30 yen, raised to 100
        {KitaichiHaibunKinto, "50", "", 1, "", {100, 100, 100}},              // rounds down to 0: takes 100
        {KitaichiHaibunKinto, "250", "", 2, "", {300, 300, 300}},
        {KitaichiHaibunKinto, "9", "", 2, "投票単価は10円以上を入力して下さい", {}},
        {KitaichiHaibunHaraimodoshi, "", "90", 2, "トータル金額は100円以上を入力して下さい", {}},
        {KitaichiHaibunHaraimodoshi, "", "155", 2, "トータル金額は10円単位で入力して下さい", {}},
        {KitaichiHaibunHaraimodoshi, "", "150", 2, "", {100, 0, 0}},
    };
    // Equal hit rates and equal odds for the three bets, so any difference in the stakes comes
    // from the allocation alone.
    MakeRace(5, [](uint8_t, int, int, int) { return 3.0; });
    K->ShowKitaichiTohyo();
    for (int row : {2, 3, 4}) K->grdKitaichiTanshoClickCell(2, row);
    for (const TCase& c : cases) {
        // Boxes and calls of the previous case are dropped, since the checks below compare
        // complete lists.
        Ui.Boxes.clear();
        Navi.clear();
        // Refilling the lists also drops the selection. Without it the clicks on the next line
        // would take back the three bets chosen before.
        K->ShowKitaichiTohyo();
        for (int row : {2, 3, 4}) K->grdKitaichiTanshoClickCell(2, row);
        // Changed after the refill: the vote reads the options as they are then.
        Config->NaviHaibunTekichuRitsuKubun = static_cast<uint8_t>(c.Rounding);
        KView.Haibun = c.Haibun;
        KView.Tanka = c.Tanka;
        KView.Total = c.Total;
        const int32_t r = K->btnKitaichiTohyoClick();
        // A refused vote returns -900, shows one box, puts the focus on the field that was wrong
        // and hands nothing over.
        if (!c.Message.empty()) {
            EXPECT_EQ(r, -900) << c.Tanka << c.Total;
            EXPECT_EQ(Boxes(), (std::vector<std::string>{c.Message}));
            EXPECT_EQ(KView.Focus, c.Haibun == KitaichiHaibunHaraimodoshi ? "total" : "tanka");
            EXPECT_TRUE(Navi.empty());
            continue;
        }
        EXPECT_EQ(r, 0) << c.Tanka << c.Total;
        ASSERT_EQ(Navi.size(), 1u);
        EXPECT_EQ(Navi[0].Kubun, 4);
        EXPECT_EQ(Navi[0].Stakes, c.Stakes) << c.Tanka << c.Total;
    }
}

TEST_F(DenmaKitaichi, VoteHandsTheListInTabOrderWithTheProductsReadFlag) {
    MakeRace(5, [](uint8_t, int, int, int) { return 4.0; });
    Index({5, 4, 3, 2, 1});
    // The two flags are set differently, so the value handed over shows which one was read: 1 for
    // the index product, 0 for the correction product later on.
    R().SisuLoaded[0] = true;
    R().HoseiLoaded[0] = false;
    K->ShowKitaichiTohyo();
    // The clicks go 馬連, ワイド, 複勝, but the list handed over runs 2, 5, 4. It follows a fixed order
    // of bet types, neither the clicks nor the type numbers.
    K->grdKitaichiRenshoClickCell(TDenmaKitaichi::BlockStart(4), 2);  // 馬連
    K->grdKitaichiRenshoClickCell(TDenmaKitaichi::BlockStart(5), 2);  // ワイド
    K->grdKitaichiFukushoClickCell(1, 2);
    KView.Tanka = "100";
    ASSERT_EQ(K->btnKitaichiTohyoClick(), 0);
    ASSERT_EQ(Navi.size(), 1u);
    EXPECT_EQ(Navi[0].Flag, 1);
    EXPECT_EQ(Navi[0].Odds, 1);
    EXPECT_EQ(Navi[0].Pos, 0);
    // Voting writes the selection into the race's own list, which clicking alone leaves untouched.
    ASSERT_EQ(R().KaimeCount, 3);
    EXPECT_EQ(R().Kaime[0].Kakeshiki, 2);
    EXPECT_EQ(R().Kaime[1].Kakeshiki, 5);
    EXPECT_EQ(R().Kaime[2].Kakeshiki, 4);

    View.ComboText = "補正入力1";  // a correction product hands its correction-read flag
    ASSERT_EQ(K->btnKitaichiTohyoClick(), 0);
    EXPECT_EQ(Navi.back().Flag, 0);

    KView.Haibun = KitaichiHaibunHaraimodoshi;
    KView.Total = "1000";
    // Sharing out by equal payout needs odds. Clearing the flag of 単勝 is enough for the refusal,
    // although no 単勝 bet is selected.
    R().HatsubaiFlag[1] = 0;
    Ui.Boxes.clear();
    EXPECT_EQ(K->btnKitaichiTohyoClick(), -900);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"オッズデータがない時に均等払い戻し配分は指定できません"}));
}

// With nothing selected the vote ends at this message, and the hook is not called.
TEST_F(DenmaKitaichi, VoteWithoutSelectionIsRefused) {
    MakeRace(4);
    K->ShowKitaichiTohyo();
    EXPECT_EQ(K->btnKitaichiTohyoClick(), -900);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"投票対象となる買い目が選択されていません"}));
    EXPECT_TRUE(Navi.empty());
}

}  // namespace
