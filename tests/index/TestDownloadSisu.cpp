#include <gtest/gtest.h>

#include <algorithm>

#include "DownloadDialogTestSupport.h"
#include "app/UnitGeneral.h"
#include "platform/Exceptions.h"

namespace {

using DownloadSisu = TDownloadDialogFixture;

const std::vector<std::string> kNineRegions = {"QTPNAN", "QTPHOK", "QTPIWA", "QTPKAN", "QTPTOK",
                                               "QTPHYO", "QTPKOC", "QTPSAG", "QTPBAN"};

}  // namespace

// The all-regions pack of a single start: frmDownloadJV fetches only the
// target region a hidden caller names; frmDownload has no target and
// fetches all nine.
TEST_F(DownloadSisu, TheAllRegionsPackFollowsTheTargetOnlyOnTheJvDialog) {
    struct Case {
        bool Jv;
        const char* Target;
        std::vector<std::string> Regions;
    };
    const Case cases[] = {{true, "QTPKAN", {"QTPKAN"}}, {true, "", kNineRegions}, {false, "QTPKAN", kNineRegions}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Jv ? "JV " : "") + c.Target);
        Steps.Calls.clear();
        Broadcasts = 0;
        TDownloadSisu d(c.Jv, &Steps);
        d.SetupDownload("QTPNAR", 0, 1);
        ASSERT_EQ(d.SisuText(), QtpAllRegionsName);
        d.SetTargetSisuCode(c.Target);
        EXPECT_EQ(d.btnStartClick(), 0);
        EXPECT_EQ(Downloads("today:"), c.Regions);
        EXPECT_EQ(Broadcasts, 1);
        // The lines name the pack and the region.
        EXPECT_TRUE(Has(d.Memo, "*** QV☆Tarn!Pellum「全地方」「金沢」 指数ダウンロード ***"));
    }
}

// A past start of the pack asks for the period once and fetches every
// region with it; the next start asks again.
TEST_F(DownloadSisu, APastPackAsksForThePeriodOncePerStart) {
    TDownloadSisu d(false, &Steps);
    int asked = 0;
    d.SelectKakoPeriod = [&](const std::string& firstMonth, const std::string& code, TKakoChoice& choice) {
        ++asked;
        EXPECT_EQ(code, "QTPNAN");  // the first region
        EXPECT_EQ(firstMonth, "200904");
        choice = {2, 2024, 4};
        return true;
    };
    d.SetupDownload("QTPNAR", 0);
    d.cboShoriKubunChange(1);
    ASSERT_EQ(d.Engine->DataKind, 1);
    d.btnStartClick();
    EXPECT_EQ(asked, 1);
    const auto kako = Downloads("kako:");
    ASSERT_EQ(kako.size(), 9u);
    for (size_t i = 0; i < kako.size(); ++i) EXPECT_EQ(kako[i], kNineRegions[i] + ":2/2024/4");
    d.btnStartClick();
    EXPECT_EQ(asked, 2);
    // A refused period ends the index without a download.
    Steps.Calls.clear();
    d.SelectKakoPeriod = nullptr;
    d.SetupDownload("VMRJRA", 0);
    d.cboShoriKubunChange(1);
    d.btnStartClick();
    EXPECT_TRUE(Downloads("kako:").empty());
}

// A refused account in the third region stops the loop at once, without a
// refresh of the race windows.
TEST_F(DownloadSisu, ARefusedAccountInTheThirdRegionStopsThePack) {
    Steps.Account = false;
    Steps.PromptResults["QTPIWA"] = -919;
    TDownloadSisu d(false, &Steps);
    d.SetupDownload("QTPNAR", 0);
    d.btnStartClick();
    EXPECT_EQ(Downloads("account:"), (std::vector<std::string>{"QTPNAN", "QTPHOK", "QTPIWA"}));
    EXPECT_EQ(Downloads("today:"), (std::vector<std::string>{"QTPNAN", "QTPHOK"}));
    EXPECT_EQ(Broadcasts, 0);
    EXPECT_TRUE(Has(d.Memo, "*** 処理を中止しました ***"));
    // The JV dialog asks for the membership instead.
    Steps.Calls.clear();
    TDownloadSisu jv(true, &Steps);
    jv.SetupDownload("QTPNAR", 0, 0);
    jv.btnStartClick();
    EXPECT_EQ(Downloads("membership0:").size(), 3u);
}

// Fetching every index forces the day's data, skips the external indexes,
// names an index without a provider and ends with the data-mining records.
TEST_F(DownloadSisu, AllIndexesFetchTheDaysDataOfEveryListedIndex) {
    Steps.NoProvider = {"KWX"};
    TDownloadSisu d(true, &Steps);
    int mining = 0;
    d.DataMiningToday = [&] {
        ++mining;
        EXPECT_EQ(d.Engine->SisuCode, "MINTIM");
        return 0;
    };
    d.SetupDownload("VMRJRA", 0, 0);
    d.cboShoriKubunChange(1);
    d.SetGetSisuAll(true);
    EXPECT_EQ(d.KindIndex, 0);
    EXPECT_EQ(d.Engine->DataKind, 0);
    EXPECT_FALSE(d.SisuEnabled);
    EXPECT_FALSE(d.KindEnabled);
    d.btnStartClick();
    const auto today = Downloads("today:");
    EXPECT_TRUE(Downloads("kako:").empty());
    EXPECT_EQ(std::count(today.begin(), today.end(), "GS1JRA"), 0);
    EXPECT_EQ(std::count(today.begin(), today.end(), "KWXJRA"), 0);
    // The South Kanto entry of the list comes once more inside the pack.
    for (const std::string& region : kNineRegions)
        EXPECT_EQ(std::count(today.begin(), today.end(), region), region == "QTPNAN" ? 2 : 1);
    EXPECT_EQ(today.front(), "VMRJRA");
    EXPECT_EQ(mining, 1);
    EXPECT_TRUE(Has(d.Memo, "購入済みユーザの設定情報なし　新ＷＸ値「中央」"));
    EXPECT_EQ(Broadcasts, 1);
    EXPECT_FALSE(d.SisuEnabled);  // still all indexes after the start
    EXPECT_TRUE(d.StartEnabled);
    EXPECT_TRUE(d.CloseEnabled);
}

// The race card's hidden run: the fetched code becomes SelectSisuCodeDL;
// the check boxes' settings stay as they were.
TEST_F(DownloadSisu, AHiddenRaceCardRunChangesOnlyTheDownloadSelection) {
    Config->GetSisuAll = true;
    Config->GetBachu = true;
    Config->SelectSisuCodeDL = "VMRJRA";
    Config->SelectSisuCode = "VM2JRA";
    {
        TDownloadSisu d(true, &Steps);
        d.SetupDownload(Config->SelectSisuCode, 0, 1);
        d.SetTargetSisuCode(Config->SelectSisuCode);
        d.SetGetSisuAll(false);
        d.btnStartClick();
        d.SetGetSisuAll(Config->GetSisuAll);
        EXPECT_EQ(d.GetDownloadResult(), 0);
    }
    EXPECT_EQ(Downloads("today:"), std::vector<std::string>{"VM2JRA"});
    EXPECT_EQ(Downloads("bachu:"), std::vector<std::string>{"VM2JRA"});
    EXPECT_EQ(Config->SelectSisuCodeDL, "VM2JRA");
    EXPECT_TRUE(Config->GetSisuAll);
    EXPECT_TRUE(Config->GetBachu);
}

// The race card runs the dialog unseen, so a start that fetched nothing must
// say why; one that fetched says nothing, and each start answers for itself.
TEST_F(DownloadSisu, AnUnseenStartThatFetchedNothingSaysWhy) {
    struct Case {
        const char* Name;
        int32_t Today;       // the engine's answer to the day's download
        bool Account;        // an ID is registered
        int32_t Prompt;      // the answer of the ID dialog
        const char* Reason;  // empty: no failure text
    };
    const Case cases[] = {
        {"fetched", 0, true, 0, ""},
        {"no file on the server", -902, true, 0, "データサーバに対象の指数データがありません。"},
        {"ID entry declined", 0, false, -919, "データ取得先のIDが登録されていません。"},
        {"ID refused by the server", 401, true, 0, "データ取得先がIDまたはパスワードを受け付けませんでした。"},
        {"server unreadable", -900, true, 0, "データサーバから読み込めませんでした。"},
    };
    TDownloadSisu d(true, &Steps);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Steps.TodayResults["VMRJRA"] = c.Today;
        Steps.Account = c.Account;
        Steps.PromptResults["VMRJRA"] = c.Prompt;
        d.SetupDownload("VMRJRA", 0, 1);
        d.SetGetSisuAll(false);
        EXPECT_EQ(d.btnStartClick(), 0);
        const std::string text = d.FailureText();
        if (!*c.Reason) {
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_EQ(text.rfind("指数を取得できませんでした。\r\n" + std::string(c.Reason), 0), 0u) << text;
        // The lines of this start's unseen log follow; the earlier starts' do not.
        EXPECT_NE(text.find("*** 処理を中止しました ***"), std::string::npos) << text;
        EXPECT_EQ(text.find("*** 処理を中止しました ***"), text.rfind("*** 処理を中止しました ***")) << text;
    }
}

// A refusal of the third provider's service was shown by the engine in a box
// of its own; the caller adds none.
TEST_F(DownloadSisu, AServiceRefusalShownByTheEngineGetsNoSecondBox) {
    Config->GaibuSisuDataProvider = "3";
    Steps.TodayResults["QLLJRA"] = -9004;
    TDownloadSisu d(true, &Steps);
    d.SetupDownload("QLLJRA", 0, 1);
    d.SetGetSisuAll(false);
    d.btnStartClick();
    ASSERT_EQ(Downloads("today:"), std::vector<std::string>{"QLLJRA"});
    EXPECT_EQ(d.FailureText(), "");
}

// Closing stores the shown index and both check boxes.
TEST_F(DownloadSisu, CloseStoresTheShownIndexAndTheCheckBoxes) {
    TDownloadSisu d(false, &Steps);
    d.SetupDownload("QLLJRA", 0);
    EXPECT_FALSE(d.BachuEnabled);  // no horse columns for this product
    d.cboSisuCodeChange(0);
    EXPECT_TRUE(d.BachuEnabled);
    d.SetGetBachu(true);
    d.FormClose();
    EXPECT_EQ(Config->SelectSisuCodeDL, "VMRJRA");
    EXPECT_TRUE(Config->GetBachu);
    EXPECT_FALSE(Config->GetSisuAll);
}

// "外部指数" fetches nothing; in the hidden mode only the GS1 import runs,
// into the first correction slot.
TEST_F(DownloadSisu, TheExternalIndexItemImportsOnlyInTheHiddenMode) {
    for (const char* mode : {"", "583"}) {
        SCOPED_TRACE(mode);
        Steps.Imports.clear();
        SetMainStartMode(mode);
        TDownloadSisu d(false, &Steps);
        d.SetupDownload("GS1JRA", 0);
        ASSERT_EQ(d.SisuText(), GaibuSisuComboName);
        d.btnStartClick();
        EXPECT_TRUE(Steps.Calls.empty());
        EXPECT_EQ(Steps.Imports, std::string(mode).empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{"GS1>HOSEIO"});
    }
    SetMainStartMode("");
}

// A start while another pumps events is refused and leaves the running one
// alone; an exception inside a start comes back as -999 with the dialog
// usable again.
TEST_F(DownloadSisu, ASecondStartIsRefusedAndAnExceptionEndsTheStartCleanly) {
    TDownloadSisu running(true, &Steps);
    TDownloadSisu hidden(true, &Steps);
    hidden.SetupDownload("VM2JRA", 1, 1);
    int32_t refused = 0;
    bool once = true;
    Steps.DuringDownload = [&](TDownload&) {
        if (once) refused = hidden.btnStartClick();
        once = false;
    };
    running.SetupDownload("VMRJRA", 0, 0);
    EXPECT_EQ(running.btnStartClick(), 0);
    EXPECT_EQ(refused, -900);
    EXPECT_EQ(hidden.GetDownloadResult(), -900);
    EXPECT_EQ(Downloads("today:"), std::vector<std::string>{"VMRJRA"});

    Steps.DuringDownload = [](TDownload&) { throw EInOutError("disk full"); };
    hidden.btnStartClick();
    EXPECT_EQ(hidden.GetDownloadResult(), -999);
    EXPECT_TRUE(hidden.StartEnabled);
    EXPECT_TRUE(hidden.CloseEnabled);
    EXPECT_FALSE(hidden.Running());
    EXPECT_TRUE(Ui.Boxes.empty());  // the automatic run logs without a box
    Steps.DuringDownload = nullptr;
    EXPECT_EQ(hidden.btnStartClick(), 0);
}
