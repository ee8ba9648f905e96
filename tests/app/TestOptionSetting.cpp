// The options dialog on the offscreen platform: loading and storing every
// page, the OK sequence and its checks, the provider choice, the win-rate
// boxes, the adjustment editor, the pickers and the accounts.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <memory>

#include "AppFixture.h"
#include "app/FormOptionSetting.h"
#include "app/UnitOptionSetting.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/TextQt.h"

namespace {

// Gives each test its own store folder, so accounts saved by one test do not reach the next.
// Dialog holds the dialog opened last, and the helpers below work on that one, so Open has to be
// called before them.
class OptionSetting : public TAppFixture {
protected:
    // Store is a member and is built before this body runs, so its folder can be used here.
    OptionSetting() { SetUserStoreFolder(Store.Dir() + "user"); }
    // Runs before the members are destroyed, so the store setting no longer points into the
    // temporary folder when Store goes.
    ~OptionSetting() override { SetUserStoreFolder(""); }

    // The new dialog fills its controls from Config as it stands now, so settings a test wants to
    // see shown must be assigned first. The previous dialog is destroyed here, and control
    // pointers taken from it are no longer valid.
    TfrmOptionSetting& Open() {
        Dialog = std::make_unique<TfrmOptionSetting>();
        return *Dialog;
    }
    QLineEdit* Edit(const char* name) { return Dialog->Control<QLineEdit>(name); }
    QCheckBox* Box(const char* name) { return Dialog->Control<QCheckBox>(name); }
    QRadioButton* Radio(const std::string& name) { return Dialog->Control<QRadioButton>(name); }
    // Takes CP932 bytes, as the settings do, and converts them for Qt. Setting the text moves no
    // focus, so the check on leaving a field has to be called through EditExit.
    void Type(const char* edit, const std::string& text) { Edit(edit)->setText(Cp932ToQString(text)); }
    bool Enabled(const std::string& name) { return Dialog->Control<QWidget>(name)->isEnabled(); }
    // Collects the message boxes in the order they came up. Tests compare the whole list, so an
    // unexpected second box fails them too; Ui.Boxes is cleared where earlier messages would get
    // in the way.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }
    // OK pressed: true when the dialog closed with OK.
    bool PressOK() {
        // Calls the handler directly, so no event loop is needed, and reads the outcome from
        // ModalResult. A failed check leaves the result at something other than OK.
        Dialog->btnOKClick();
        return Dialog->ModalResult() == TMsgResult::OK;
    }

    TTempDir Store;
    std::unique_ptr<TfrmOptionSetting> Dialog;
};

}  // namespace

TEST(OptionTables, EveryNodeShowsItsPageAndEveryItemRoundTripsItsDefault) {
    EXPECT_EQ(OptionPageOf("汎用カスタマイズ"), "tabHanyo");
    EXPECT_EQ(OptionPageOf("地方競馬場・トラック別"), "tabTanshoRitsuJoTrNAR");
    for (const char* welcome : {"環境オプション", "単勝率計算式", "出馬表", "no such node"})
        EXPECT_EQ(OptionPageOf(welcome), kOptWelcomePage) << welcome;

    // What every control shows for a setting turns back into that setting.
    TTempDir home;
    // The variable points to a fresh folder for this one Load and is removed straight after, so
    // that later tests do not pick it up.
    setenv("QVVALMOR_HOME", home.Path().c_str(), 1);
    TConfig config;
    config.Load();
    unsetenv("QVVALMOR_HOME");
    int combos = 0, colours = 0;
    for (const TOptItem& item : OptionItems()) {
        ASSERT_NE(item.ConfigKey, nullptr) << item.Key;
        // rfind with position 0 can match at the very start alone, which makes it a test for the
        // prefix. The comparison adds 1 or 0.
        combos += item.Control.rfind("cboTanshoRitsuKeisanJo", 0) == 0;
        colours += item.Conv == TOptConv::Brush || item.Conv == TOptConv::Font;
        TConfigValue v;
        std::string message;
        // ShowSetting gives what the control would display and ConvertControl reads that back into
        // v. A display that loses part of a default shows up as a difference in the comparison
        // below.
        ASSERT_TRUE(ConvertControl(item, ShowSetting(item, config), config, v, message)) << item.Key << message;
        EXPECT_TRUE(v == GetConfigValue(config, *item.ConfigKey)) << item.Key;
    }
    // The round trip looks just at rows that exist, so a row dropped from the table would go
    // unnoticed. The two totals catch that for the combo boxes and the colours.
    EXPECT_EQ(combos, 44);
    EXPECT_EQ(colours, 50);  // the 48 colour buttons and the two body-weight warnings
}

TEST_F(OptionSetting, UnchangedOkStillSavesAndTheTreePicksPages) {
    // OK works out both providers again from the account page. If they did not already hold that
    // result, ReflectConfig would report a change and the test for an unchanged dialog would fail.
    Config->ValmorDataProvider = "2";  // what the empty account page gives
    Config->GaibuSisuDataProvider = "2";
    TfrmOptionSetting& d = Open();
    EXPECT_EQ(d.ActivePage(), kOptWelcomePage);
    // A caller's page stays until the user picks a node.
    d.ShowPage("tabNinshoCode");
    QTreeWidgetItem* root = d.trvCategoly->topLevelItem(0);
    // Selecting the root from code keeps the caller's page, and a click on it is needed to get the
    // welcome page. Moving on to a child switches the page without a click.
    d.trvCategoly->setCurrentItem(root);
    EXPECT_EQ(d.ActivePage(), "tabNinshoCode");
    d.trvCategolyClick(root);
    EXPECT_EQ(d.ActivePage(), kOptWelcomePage);
    d.trvCategoly->setCurrentItem(root->child(1));  // 汎用カスタマイズ
    EXPECT_EQ(d.ActivePage(), "tabHanyo");
    d.trvCategoly->setCurrentItem(root->child(3));  // 単勝率計算式
    EXPECT_EQ(d.ActivePage(), kOptWelcomePage);

    std::string ini = Config->IniFileName();
    // With the file gone, finding it again after OK proves that OK wrote it even though no setting
    // had changed.
    DeleteFile(ini);
    // Starts as true so that the false expected below must have been set by ReflectConfig.
    bool changed = true;
    ASSERT_TRUE(d.ReflectConfig(changed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(PressOK());
    EXPECT_TRUE(FileExists(ini));
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(OptionSetting, ProviderFollowsTheBoxAndThePartnerStoreFields) {
    // A ticked box gives 1 and 1 whatever the fields hold. Otherwise Valmor is 2, and Gaibu is 3
    // if both ID and password are filled in and 2 if either is empty. A single blank counts as
    // filled in, since the fields are not trimmed.
    struct Case {
        bool Brenn;
        const char *ID, *Pass;
        const char *Valmor, *Gaibu;
    } cases[] = {
        {true, "id", "pw", "1", "1"},  {false, "id", "pw", "2", "3"}, {false, "id", "", "2", "2"},
        {false, "", "pw", "2", "2"},   {false, " ", " ", "2", "3"},   {true, "", "", "1", "1"},
    };
    for (const Case& c : cases) {
        Config->ValmorDataProvider = "3";  // chosen elsewhere: OK stores the computed choice
        Config->GaibuSisuDataProvider = "9";
        Open();
        Box("chkBrenn")->setChecked(c.Brenn);
        Type("edtDunmoreID", c.ID);
        Type("edtDunmorePass", c.Pass);
        ASSERT_TRUE(PressOK());
        EXPECT_EQ(Config->ValmorDataProvider, c.Valmor);
        EXPECT_EQ(Config->GaibuSisuDataProvider, c.Gaibu);
        EXPECT_EQ(Config->NinshoBrenn, c.Brenn);
        // The maker's fields are off while the partner site is chosen; its own never are.
        EXPECT_EQ(Enabled("edtCorvaneID"), !c.Brenn);
        EXPECT_TRUE(Enabled("edtBrennID"));
    }
}

TEST_F(OptionSetting, CommitCountMustBeAPositiveInteger) {
    for (const char* bad : {"0", "-1", "abc", ""}) {
        Ui.Boxes.clear();
        Open();
        Type("edtCommitKensuJV", bad);
        EXPECT_FALSE(PressOK()) << bad;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"1以上の整数を入力する必要があります"});
        // A failed check also turns to the page with the field at fault, so the user sees where to
        // correct it.
        EXPECT_EQ(Dialog->ActivePage(), "tabSystem");
    }
    Open();
    Type("edtCommitKensuJV", "007");
    EXPECT_TRUE(PressOK());
    // The text is read as a number, so leading zeros are accepted and 007 is stored as 7.
    EXPECT_EQ(Config->CommitKensuJV, 7);
    // The first check comes first and is about the ticked box only.
    Open();
    Box("chkKitaichiTohyoHeikinTekichuRitsuEnabled")->setChecked(true);
    Type("edtKitaichiTohyoHeikinTekichuRitsuKeisu", "");
    Type("edtCommitKensuJV", "0");
    // Both fields are wrong at this point, but one message is expected: checking stops at the
    // first fault and the commit count is not reached.
    Ui.Boxes.clear();
    EXPECT_FALSE(PressOK());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"値が未入力です"});
    EXPECT_EQ(Dialog->ActivePage(), "tabKitaichiTohyo");
}

TEST_F(OptionSetting, ConversionsOfTheEdgeValues) {
    // The buttons count from 0 and the setting from 1, so 2 ticks button _1, and ticking button _0
    // further down stores 1.
    Config->TekichuRitsuKetasu = 2;
    // No button stands for 5, so the first one is shown, and OK then stores 1 without the user
    // having touched it.
    Config->DenmaTekiseiBataijuTeigi = 5;
    // With 0 neither of the two buttons is ticked. Unlike the setting above, this one must come
    // through OK unchanged as 0.
    Config->DenmaCellFormat = 0;
    // This field shows one decimal, so 12.34 appears as 12.3 and OK stores the shortened 12.3. The
    // field for TokeiHensokuKeisu2 keeps two decimals and shows 0.25 in full.
    Config->HanroMihoTimeBorder1 = Currency::FromDouble(12.34);
    Config->DenmaRuleNumKyochoSpan = Currency::FromDouble(1.5);
    Config->TokeiHensokuKeisu2 = Currency::FromDouble(0.25);
    Open();
    EXPECT_TRUE(Radio("radTekichuRitsuKetasu_1")->isChecked());
    EXPECT_TRUE(Radio("radDenmaTekiseiBataijuTeigi1")->isChecked());
    EXPECT_FALSE(Radio("radDenmaCellFormat1")->isChecked());
    EXPECT_FALSE(Radio("radDenmaCellFormat2")->isChecked());
    EXPECT_EQ(QStringToCp932(Edit("edtHanroMihoTimeBorder1")->text()), "12.3");
    EXPECT_EQ(QStringToCp932(Edit("edtDenmaRuleNumKyochoSpan")->text()), "1.5");
    EXPECT_EQ(QStringToCp932(Edit("edtTokeiHensokuKeisu2")->text()), "0.25");

    Radio("radTekichuRitsuKetasu_0")->setChecked(true);
    // This field and the next are lenient: empty or unreadable text becomes 0 and raises no
    // message. AStrictConversionErrorAssignsNothing covers fields that refuse such text.
    Type("edtLogHozonKikan", "");
    Type("edtDenmaRuleNumKyochoSpan", "abc");
    bool changed = false;
    ASSERT_TRUE(Dialog->ReflectConfig(changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(Config->TekichuRitsuKetasu, 1);
    EXPECT_EQ(Config->DenmaTekiseiBataijuTeigi, 1);
    EXPECT_EQ(Config->DenmaCellFormat, 0);
    EXPECT_EQ(Config->HanroMihoTimeBorder1, Currency::FromDouble(12.3));
    EXPECT_EQ(Config->LogHozonKikan, 0);
    EXPECT_EQ(Config->DenmaRuleNumKyochoSpan, Currency());
}

TEST_F(OptionSetting, AStoredValueTheControlsCannotShowIsAChangeAtOk) {
    // Both providers already hold what OK would compute, so the value 5 is the one difference left
    // to report.
    Config->ValmorDataProvider = "2";
    Config->GaibuSisuDataProvider = "2";
    Config->DenmaTekiseiBataijuTeigi = 5;
    Open();
    bool changed = false;
    ASSERT_TRUE(Dialog->ReflectConfig(changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(Config->DenmaTekiseiBataijuTeigi, 1);
    // The first call has replaced 5 by 1, so controls and settings now agree and a second call
    // finds nothing to change.
    ASSERT_TRUE(Dialog->ReflectConfig(changed));
    EXPECT_FALSE(changed);
}

TEST_F(OptionSetting, AStrictConversionErrorAssignsNothing) {
    Open();
    Type("edtLogHozonKikan", "30");  // an earlier control, changed
    Type("edtTotalHyosuTansyo", "");
    EXPECT_FALSE(PressOK());
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "'' は有効な整数値ではありません");
    EXPECT_EQ(Dialog->ActivePage(), "tabOddsSet");
    // The 30 typed into this field was valid, yet the old 7 stays because a later field could not
    // be read. Settings are not assigned one by one as the fields are converted.
    EXPECT_EQ(Config->LogHozonKikan, 7);
    EXPECT_FALSE(FileExists(Config->IniFileName()));
    // A number too big for its setting is refused the same way.
    Ui.Boxes.clear();
    // Repairs the first fault so that the conversion gets as far as the number that is too big.
    Type("edtTotalHyosuTansyo", "50");
    Type("edtChokyoHyojiGyosu", "70000");
    EXPECT_FALSE(PressOK());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"65535以下を指定して下さい"});
}

TEST_F(OptionSetting, WinRateBoxesKeepTheirInvariants) {
    Open();
    // The rules hold for any state of the boxes, so the same check runs after opening, after each
    // click and after loading a stored combination that breaks them.
    auto invariants = [&] {
        bool file = Box("chkTanshoRitsuSisuFile")->isChecked();
        bool fileHensoku = Box("chkTanshoRitsuSisuFileHensoku")->isChecked();
        bool hensoku = Box("chkTanshoRitsuHensoku")->isChecked();
        bool sisu = Box("chkUseSisuAsTanshoritsu")->isChecked();
        // Reads as: if the irregular box is ticked, the file box must be ticked too. It is an
        // option within the file box, which is why the sum below leaves it out.
        EXPECT_TRUE(!fileHensoku || file);
        // At most one of the three sources may be ticked. None at all is allowed.
        EXPECT_LE(int(file) + int(hensoku) + int(sisu), 1);
        EXPECT_EQ(Enabled("edtTokeiHensokuKeisu2"), fileHensoku);
        EXPECT_EQ(Enabled("edtTokeiHensokuKeisu3"), fileHensoku);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(Enabled("cboTanshoRitsuHensoku" + std::to_string(i)), hensoku);
        EXPECT_EQ(Enabled("edtTanshoRitsuKeisu1_1"), !sisu);
        EXPECT_EQ(Enabled("edtTanshoRitsuKeisu5"), !sisu);
        // These two controls are off while either correction is in use. The plain file box and the
        // index box do not affect them.
        EXPECT_EQ(Enabled("edtTanshoRitsuGensanKeisu"), !fileHensoku && !hensoku);
        EXPECT_EQ(Enabled("radTanshoRitsuGosaHosei"), !fileHensoku && !hensoku);
    };
    invariants();
    const char* clicks[] = {"chkTanshoRitsuSisuFileHensoku", "chkTanshoRitsuHensoku", "chkTanshoRitsuHensoku",
                            "chkTanshoRitsuSisuFileHensoku", "chkTanshoRitsuSisuFile", "chkUseSisuAsTanshoritsu",
                            "chkTanshoRitsuSisuFile", "chkTanshoRitsuSisuFileHensoku", "chkUseSisuAsTanshoritsu"};
    for (const char* box : clicks) {
        // click() toggles the box and emits clicked as a user's click would, whereas setChecked
        // emits no clicked signal and could pass by a handler connected to it.
        Box(box)->click();
        SCOPED_TRACE(box);
        invariants();
    }
    // Ticking the statistical-irregular box ticks the statistical one; clearing that clears it again.
    Open();
    Box("chkTanshoRitsuSisuFileHensoku")->click();
    EXPECT_TRUE(Box("chkTanshoRitsuSisuFile")->isChecked());
    Box("chkTanshoRitsuSisuFile")->click();
    EXPECT_FALSE(Box("chkTanshoRitsuSisuFileHensoku")->isChecked());
    // A stored combination the rules forbid: the box loaded later wins.
    Config->TanshoRitsuSisuFileHensoku = true;
    // The two settings exclude each other, so loading has to settle the conflict itself. The
    // dialog must open in a state that satisfies the invariants, whatever was stored.
    Config->TanshoRitsuHensoku = true;
    Open();
    EXPECT_TRUE(Box("chkTanshoRitsuHensoku")->isChecked());
    EXPECT_FALSE(Box("chkTanshoRitsuSisuFile")->isChecked());
    invariants();
}

TEST_F(OptionSetting, EvaluationGroupAndBracketSamplesFollowTheirBoxes) {
    Open();
    // The group starts disabled because its box is not ticked by default. One click has to enable
    // the edit and the colour button together.
    EXPECT_FALSE(Enabled("edtKitaichiTohyoHyoukachiKyochoBorder1"));
    Box("chkKitaichiTohyoHyoukachiVisible")->click();
    EXPECT_TRUE(Enabled("edtKitaichiTohyoHyoukachiKyochoBorder1"));
    EXPECT_TRUE(Enabled("btnKitaichiTohyoHyoukachiKyochoColor2"));
    // Brackets 2, 3, 4, 6 and 8 are white by default.
    EXPECT_TRUE(Dialog->Control<QLabel>("lblWakufont8")->styleSheet().contains(QStringLiteral("white")));
    // The sample's text colour can be read from its style sheet. The names of these two labels
    // differ in the case of one letter, and the lookup goes by name, so they must stay as written.
    EXPECT_TRUE(Dialog->Control<QLabel>("lblWakuFont1")->styleSheet().contains(QStringLiteral("black")));
    Box("chkWakuFontWhite1")->click();
    EXPECT_TRUE(Dialog->Control<QLabel>("lblWakuFont1")->styleSheet().contains(QStringLiteral("white")));
}

TEST_F(OptionSetting, ColourButtonsSeedTheDialogAndStoreBgr) {
    Open();
    std::vector<int32_t> seeds;
    // Stands in for the colour dialog. It receives the button's present colour, may overwrite it,
    // and returns whether the user accepted.
    Dialog->PickColour = [&](int32_t& c) {
        seeds.push_back(c);
        c = 0x00336699;
        // The seed has already been added, so the size is 1 during the first call and 2 during the
        // second.
        return seeds.size() == 1;  // the second one is cancelled
    };
    Dialog->Control<QPushButton>("btnWakuColor3")->click();
    Dialog->Control<QPushButton>("btnMarkRankColorA")->click();
    // Both buttons start from red, which is 0x0000FF because red sits in the low byte.
    EXPECT_EQ(seeds, (std::vector<int32_t>{0x0000FF, 0x0000FF}));
    EXPECT_TRUE(PressOK());
    EXPECT_EQ(Config->WakuColor3, 0x00336699);
    // The cancelled call also wrote 0x00336699 into its argument, yet the old colour is kept, so
    // the return value has to decide and not the changed argument.
    EXPECT_EQ(Config->MarkRankColorA, 0x0000FF);
}

TEST_F(OptionSetting, AdjustmentEditorKeepsEveryBetTypeAndGivesTheGenericKeysTheOneOnView) {
    Open();
    // One set of edit fields serves all bet types. Changing the combo box has to keep what was
    // typed for the type being left before it shows the values of the next one.
    QComboBox* kakeshiki = Dialog->cboKakeshiki;
    auto option = [&](int i) { Radio("rgrTekichuRitsuChoseiOption_" + std::to_string(i))->setChecked(true); };
    kakeshiki->setCurrentIndex(1);  // 複勝
    option(2);
    Type("edtTekichuRitsuChoseiKeisu", "0.9");
    kakeshiki->setCurrentIndex(3);  // 馬連
    option(1);
    Type("edtTekichuRitsuGensanKeisu", "x");  // not a number, left behind: stored as 0
    kakeshiki->setCurrentIndex(6);            // ３連複
    option(1);
    // Leaves the editor's page before OK, so the values of the bet type last on view must be
    // collected even when that page is not showing.
    Dialog->trvCategoly->setCurrentItem(Dialog->trvCategoly->topLevelItem(0)->child(0));
    EXPECT_TRUE(PressOK());
    EXPECT_EQ(Config->TekichuRitsuChoseiOptionFUKUSHO, 2);
    EXPECT_EQ(Config->TekichuRitsuChoseiKeisuFUKUSHO, Currency::FromDouble(0.9));
    EXPECT_EQ(Config->TekichuRitsuChoseiOptionUMAREN, 1);
    EXPECT_EQ(Config->TekichuRitsuGensanKeisuUMAREN, Currency());
    EXPECT_EQ(Config->TekichuRitsuChoseiOptionSANRENPUKU, 1);
    // The generic key takes the 1 of the type on view, not the 2 entered first for FUKUSHO. TANSHO
    // was not edited and stays at 0.
    EXPECT_EQ(Config->TekichuRitsuChoseiOption, 1);
    EXPECT_EQ(Config->TekichuRitsuChoseiOptionTANSHO, 0);
    // The same text in the bet type on view stops the OK.
    Open();
    // Text that was stored as 0 for a bet type left behind is refused here, because the type still
    // on view is converted strictly.
    Type("edtTekichuRitsuGensanKeisu", "x");
    Ui.Boxes.clear();
    EXPECT_FALSE(PressOK());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"'x' は有効な浮動小数点数値ではありません"});
}

TEST_F(OptionSetting, FieldChecksOnLeavingAnEdit) {
    // The rows pin down the limits: 36 is the highest count accepted for WAKUREN, and the cell
    // count must lie from 5 to 10. A lone 0 is a valid vote total while 00 is not, and a
    // hexadecimal $1F does not count as an integer.
    struct Case {
        const char *Edit, *Text, *Message;  // "" passes; "-" fails silently
    } cases[] = {
        {"edtKitaichiTohyoRowCountWakuren", "37", "36以下を指定して下さい"},
        {"edtKitaichiTohyoRowCountWakuren", "-1", "0以上を指定して下さい"},
        {"edtKitaichiTohyoRowCountWakuren", "abc", "-"},
        {"edtKitaichiTohyoRowCountSanrentan", "4896", ""},
        {"edtTotalHyosuTansyo", "0", ""},
        {"edtTotalHyosuTansyo", "00", "数値を入力して下さい"},
        {"edtTotalHyosuTansyo", "", "数値を入力して下さい"},
        {"edtDenmaCellDspCount", "4", "5以上の整数を入力してください"},
        {"edtDenmaCellDspCount", "ab", "5以上の整数を入力してください"},
        {"edtDenmaCellDspCount", "11", "10以下の整数を入力してください"},
        {"edtDenmaTekiseiBataijuRaceCount", "5", ""},
        {"edtDenmaCellDspCount", "10", ""},
        {"edtDenmaCellShussoSpan2", "1.5", "整数を入力して下さい"},
        {"edtDenmaCellShussoSpan2", "$1F", "整数を入力して下さい"},
        {"edtCorvanePass", "abc", "CORVANEパスワードは4～8桁でなければなりません"},
        {"edtCorvanePass", "abcdefghi", ""},
        {"edtBrennID", "ab", "BrennhallWEB IDは4～8桁でなければなりません"},
        {"edtBrennPass", "", ""},
        {"edtDunmorePass", "123", "Dunmoreパスワードは4～8桁でなければなりません"},
        {"edtCorvaneID", "a", ""},
    };
    Open();
    for (const Case& c : cases) {
        Ui.Boxes.clear();
        Type(c.Edit, c.Text);
        // Asks for the check by the name of the edit, as if the user had just left it. One dialog
        // serves all rows, so the boxes are cleared before each of them.
        bool passes = Dialog->EditExit(c.Edit);
        SCOPED_TRACE(std::string(c.Edit) + " " + c.Text);
        // Passing is expected exactly when the message column is empty. The row with - therefore
        // has to fail, and the branch below makes sure that it does so without a box.
        EXPECT_EQ(passes, std::string(c.Message).empty());
        if (std::string(c.Message) == "-" || passes) {
            EXPECT_TRUE(Ui.Boxes.empty());
        } else {
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Text, c.Message);
            EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
        }
    }
}

TEST(OptionKeyFilters, LetThroughOnlyTheirCharacters) {
    struct Case {
        const char* Edit;
        // Each string is walked character by character up to its terminating null, so an empty
        // Refuse means that no refusal is tried. Backspace is listed for the three numeric fields
        // because a filter must not stop the user from erasing.
        const char *Pass, *Refuse;
    } cases[] = {
        {"edtTanshoRitsuKeisu3_2", "0189\b", ".-a "},
        {"edtMinTanshoRitsu", "09.\b", "-e"},
        {"edtTokeiHensokuKeisu3", "9.-\b", "+x"},
        {"edtLogHozonKikan", "a.-", ""},
    };
    for (const Case& c : cases) {
        TKeyFilter f = KeyFilterOf(c.Edit);
        for (const char* p = c.Pass; *p; ++p) EXPECT_TRUE(PermitKey(f, *p)) << c.Edit << " " << *p;
        for (const char* p = c.Refuse; *p; ++p) EXPECT_FALSE(PermitKey(f, *p)) << c.Edit << " " << *p;
    }
}

TEST_F(OptionSetting, SoundAndFolderPickers) {
    Open();
    std::string seenFolder;
    // Takes the place of the file dialog, which could not be answered in a test. The folder
    // argument is where the dialog would start, and the result goes out through file.
    Dialog->PickSoundFile = [&](const std::string& folder, std::string& file) {
        seenFolder = folder;
        file = "/sounds/bell.wav";
        return true;
    };
    Type("edtDenmaShimekiriAlarmWavFileName", "/old/alarm.wav");
    Dialog->Control<QPushButton>("btnDenmaShimekiriAlarmWavFileName")->click();
    // The start folder comes from the path already in the field, cut after its last slash.
    EXPECT_EQ(seenFolder, "/old/");
    Dialog->Control<QPushButton>("btnWavSaisei")->click();
    Dialog->Control<QPushButton>("btnSimulationEndSoundSaisei")->click();
    // The first sound is the file just picked, played before OK has stored it. The second field
    // was left empty, and its button still passes the empty name on.
    EXPECT_EQ(Ui.Sounds, (std::vector<std::string>{"/sounds/bell.wav", ""}));

    // A cancelled pick of a folder that does not exist still warns.
    std::string caption;
    Dialog->PickFolder = [&](const std::string& c, std::string&) {
        caption = c;
        return false;
    };
    // The field names a missing folder and the pick is cancelled, so the text stays as it is. The
    // check after the pick therefore looks at the field and not at the picker's answer.
    Type("edtSisuReadPathBAO", Home.Dir() + "missing");
    Dialog->Control<QPushButton>("btnSisuReadPathBAO")->click();
    EXPECT_EQ(caption, "馬王Ｚのデータベースフォルダの選択");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"指定されたフォルダは存在しません"});
    Ui.Boxes.clear();
    Dialog->PickFolder = [&](const std::string&, std::string& folder) {
        folder = Home.Dir();
        return true;
    };
    Dialog->Control<QPushButton>("btnSisuReadPathBAO")->click();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(PressOK());
    EXPECT_EQ(Config->ImportDirBAO, Home.Dir());
    EXPECT_EQ(Config->DenmaShimekiriAlarmWavFileName, "/sounds/bell.wav");
}

TEST_F(OptionSetting, AccountsAreStoredAsTypedAndReadBack) {
    Open();
    Type("edtCorvaneID", " mail@example.jp ");
    Type("edtCorvanePass", "secret12");
    Type("edtRakutenName2", "my account");
    Type("edtRakutenID2", "rid");
    Type("edtRakutenPass2", "rpw");
    Type("edtRakutenAnsho2", "1234");
    Radio("radRakutenUse2")->setChecked(true);
    ASSERT_TRUE(PressOK());
    // A second TConfig loads from the store, which proves that the accounts were written there and
    // not just kept in the running Config.
    TConfig again;
    again.Load();
    EXPECT_EQ(again.CorvaneID, " mail@example.jp ");
    EXPECT_EQ(again.CorvanePass, "secret12");
    EXPECT_EQ(again.RakutenSelectedSlot, 2);
    EXPECT_EQ(again.RakutenCodes[2].Name, "my account");
    // The selected account has to match the fields of slot 2, the slot whose button was ticked.
    EXPECT_EQ(again.SelectedRakuten, (TRakutenAccount{"rid", "rpw", "1234"}));
    EXPECT_EQ(Config->SelectedRakuten, again.SelectedRakuten);
    // Protected at rest: the store never holds the typed password.
    EXPECT_EQ(ReadFileBytes(ToPath(Store.Dir() + "user/registry.txt")).find("secret12"), std::string::npos);
}

TEST_F(OptionSetting, AStoreThatCannotBeWrittenKeepsTheDialogOpen) {
    Open();
    // A plain file takes the place where a folder would be needed, so blocked/user cannot be
    // created and writing to the store must fail.
    WriteFileBytes(ToPath(Store.Dir() + "blocked"), "x");
    // Changed after Open, so the dialog loads normally and the failure comes when OK tries to
    // save.
    SetUserStoreFolder(Store.Dir() + "blocked/user");
    Type("edtBrennID", "abcd");
    EXPECT_FALSE(PressOK());
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);
    // The setting in memory must not run ahead of the store: if saving fails, it keeps its old
    // value. The typed text stays in the field, so the user can try again without entering it
    // anew.
    EXPECT_EQ(Config->BrennID, "");
    EXPECT_EQ(QStringToCp932(Edit("edtBrennID")->text()), "abcd");
    EXPECT_NE(Ui.Boxes[0].Text.find("処理 : オプション設定 - 認証IDレジストリ登録"), std::string::npos);
}
