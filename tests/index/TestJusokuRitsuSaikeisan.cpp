#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "GaibuSisuTestSupport.h"
#include "index/ClassJusokuRitsuSaikeisan.h"
#include "index/FormJusokuRitsuSaikeisan.h"
#include "platform/TextQt.h"

namespace {

const std::string kOld(21, '9');

class JusokuRitsu : public TGaibuSisuFixture {
protected:
    JusokuRitsu() {
        FixedClock.Current = EncodeDateTime(2024, 6, 1, 10, 0, 0);
        // An empty data server: stage 1 fetches nothing and changes nothing.
        gDataServerUrl = FileUrl(Config->AppDir + "/server/");
        Logic.View.SetMessage = [this](const std::string& text) { Messages.push_back(text); };
        Logic.View.Close = [this] { ++Closes; };
        Logic.SetFolders();
    }
    std::string Bytes(const std::string& relative) const {
        std::string bytes;
        ReadFileBytes(Config->AppDir + "/" + relative, bytes);
        return bytes;
    }
    void WriteBytes(const std::string& relative, const std::string& bytes) {
        ForceDirectories(ExtractFilePath(Config->AppDir + "/" + relative));
        WriteFileAtomic(Config->AppDir + "/" + relative, bytes);
    }
    // A correction line with a value for horse 1, cut to the given length.
    static std::string HoseiLine(const std::string& key, size_t length) {
        return Hosei(key, {"  1.5"}, kOld).substr(0, length);
    }
    bool Boxed(const std::string& text) const {
        for (const auto& box : Ui.Boxes)
            if (box.Text == text) return true;
        return false;
    }

    TJusokuRitsuSaikeisan Logic;
    std::vector<std::string> Messages;
    int Closes = 0;
};

}  // namespace

// Three records, two listed: only their 21-byte fields change. Today's
// file takes its figures from "newdata", an earlier day's from the year.
TEST_F(JusokuRitsu, IndexRecordsTakeTheFiguresOfTheirFolder) {
    WriteAppFile("Data/Jusoku/2024/101.TXT",
                 {JusokuOf("202405310501", "111222333444555666777"), std::string("202405310503333"),
                  JusokuOf("202406010501", "yearyearyearyearyear0")});
    WriteAppFile("Data/Jusoku/newdata/101.TXT", {JusokuOf("202406010501", "newnewnewnewnewnewnew")});
    const std::vector<std::string> day = {SisuLine("202405310501", {"50.0"}, kOld), SisuLine("202405310502", {}, kOld),
                                          SisuLine("202405310503", {}, kOld)};
    WriteAppFile("Data/VMRJRA/2024/0531.DAT", day);
    WriteAppFile("Data/VMRJRA/2024/0601.DAT", {SisuLine("202406010501", {}, kOld)});
    // Not an index code: no region file, left alone.
    WriteAppFile("Data/Misc/2024/0531.DAT", {SisuLine("202405310501", {}, kOld)});
    // A file that is not whole 360-byte records is reported and left as it is.
    const std::string ragged = SisuLine("202405310501", {}, kOld) + "\r\n" + "short\r\n";
    WriteBytes("Data/VMRJRA/2024/0530.DAT", ragged);

    EXPECT_EQ(Logic.UpdateSisuFiles(), 0);

    std::vector<std::string> expected = day;
    expected[0].replace(85, 21, "111222333444555666777");
    expected[2].replace(85, 21, "333000000000000000000");  // a short line's missing figures read as "0"
    EXPECT_EQ(Bytes("Data/VMRJRA/2024/0531.DAT"), JoinLinesCrLf(expected));
    EXPECT_EQ(FileLines("Data/VMRJRA/2024/0601.DAT")[0].substr(85, 21), "newnewnewnewnewnewnew");
    EXPECT_EQ(FileLines("Data/Misc/2024/0531.DAT")[0].substr(85, 21), kOld);
    EXPECT_EQ(Bytes("Data/VMRJRA/2024/0530.DAT"), ragged);
    EXPECT_TRUE(ErrorLogged("充足率再計算 - 充足率書込"));
    EXPECT_TRUE(Ui.Boxes.empty());
}

// A year without its fill-rate folder is skipped; the files of a year whose
// region file is missing keep their figures.
TEST_F(JusokuRitsu, MissingFillRateFilesLeaveTheRecordsAlone) {
    WriteAppFile("Data/Jusoku/2023/102.TXT", {JusokuOf("202305310501", "111111111111111111111")});
    WriteAppFile("Data/VMRJRA/2023/0531.DAT", {SisuLine("202305310501", {}, kOld)});
    WriteAppFile("Data/VMRJRA/2022/0531.DAT", {SisuLine("202205310501", {}, kOld)});
    EXPECT_EQ(Logic.UpdateSisuFiles(), 0);
    EXPECT_EQ(FileLines("Data/VMRJRA/2023/0531.DAT")[0].substr(85, 21), kOld);
    EXPECT_EQ(FileLines("Data/VMRJRA/2022/0531.DAT")[0].substr(85, 21), kOld);
}

// A line of 110 characters is padded to 123 first, so every record is 125
// bytes long; then the listed race takes its figures and CR LF ends it.
TEST_F(JusokuRitsu, ACorrectionFileIsPaddedThenRewritten) {
    WriteAppFile("Data/Jusoku/2024/101.TXT", {JusokuOf("202405310501", "123456789012345678901")});
    WriteAppFile("Data/Jusoku/newdata/102.TXT", {JusokuOf("202406014201", "nar000000000000000000")});
    WriteAppFile("Data/Hosei/HOSEIO/2024/0531.DAT",
                 {HoseiLine("202405310501", 110), HoseiLine("202405310502", 123)});
    WriteAppFile("Data/Hosei/HOSEIO/2024/0601.DAT", {HoseiLine("202406014201", 123)});

    EXPECT_EQ(Logic.UpdateHoseiFiles("HOSEIO"), 0);

    const std::string bytes = Bytes("Data/Hosei/HOSEIO/2024/0531.DAT");
    ASSERT_EQ(bytes.size(), 250u);
    std::string first = HoseiLine("202405310501", 110);
    first.resize(123, ' ');
    first.replace(102, 21, "123456789012345678901");
    EXPECT_EQ(bytes, first + "\r\n" + HoseiLine("202405310502", 123) + "\r\n");
    EXPECT_EQ(FileLines("Data/Hosei/HOSEIO/2024/0601.DAT")[0].substr(102, 21), "nar000000000000000000");
}

// Stage 1 fetches the eleven region files of every year from 1986 and of
// "newdata"; what the server has lands in the fill-rate folders.
TEST_F(JusokuRitsu, TheDownloadStageFetchesEveryRegionOfEveryYear) {
    FixedClock.Current = EncodeDateTime(1990, 3, 1, 10, 0, 0);
    Logic.SetFolders();
    gDataServerUrl = Server.Url("/");
    Server.Route("/jyuusoku/1987/105.TXT", {200, {}, JusokuOf("198703010501", std::string(21, '1')) + "\r\n"});
    int max = 0, position = 0;
    Logic.View.SetProgressMax = [&max](int m) { max = m; };
    Logic.View.SetProgress = [&position](int p) { position = p; };
    EXPECT_EQ(Logic.DownloadAllJusokuFiles(), 0);
    const auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 66u);
    EXPECT_EQ(requests.front().Path, "/jyuusoku/1986/101.TXT");
    EXPECT_EQ(requests[11].Path, "/jyuusoku/1987/101.TXT");
    EXPECT_EQ(requests.back().Path, "/jyuusoku/newdata/111.TXT");
    EXPECT_EQ(max, 6);
    EXPECT_EQ(position, 6);
    EXPECT_EQ(FileLines("Data/Jusoku/1987/105.TXT").size(), 1u);
}

TEST_F(JusokuRitsu, ARunUpdatesEverythingAndCloses) {
    WriteAppFile("Data/Jusoku/2024/101.TXT", {JusokuOf("202405310501", "123456789012345678901")});
    WriteAppFile("Data/VMRJRA/2024/0531.DAT", {SisuLine("202405310501", {}, kOld)});
    WriteAppFile("Data/Hosei/HOSEIO3/2024/0531.DAT", {HoseiLine("202405310501", 110)});
    std::vector<bool> running;
    Logic.View.SetRunning = [&running](bool r) { running.push_back(r); };

    Logic.btnExecuteClick();

    EXPECT_EQ(Messages, (std::vector<std::string>{"充足率計算中", "指数データの充足率更新中",
                                                  "補正入力データの充足率更新中"}));
    EXPECT_EQ(FileLines("Data/VMRJRA/2024/0531.DAT")[0].substr(85, 21), "123456789012345678901");
    EXPECT_EQ(FileLines("Data/Hosei/HOSEIO3/2024/0531.DAT")[0].substr(102, 21), "123456789012345678901");
    EXPECT_TRUE(Boxed("充足率の設定が完了しました"));
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_EQ(Closes, 1);
    EXPECT_TRUE(Logged("[充足率再計算] 「実行」ボタン"));
}

// A cancel in stage 2 ends the run with -901: no stage 3, no box, the window closes.
TEST_F(JusokuRitsu, ACancelInTheIndexStageSkipsTheCorrections) {
    WriteAppFile("Data/Jusoku/2024/101.TXT", {JusokuOf("202405310501", "123456789012345678901")});
    WriteAppFile("Data/VMRJRA/2024/0531.DAT", {SisuLine("202405310501", {}, kOld)});
    WriteAppFile("Data/Hosei/HOSEIO/2024/0531.DAT", {HoseiLine("202405310501", 110)});
    bool stage2 = false;
    Logic.View.SetMessage = [&](const std::string& text) {
        Messages.push_back(text);
        stage2 = text == "指数データの充足率更新中";
    };
    // The stage clears the flag as it starts; the press comes once it runs.
    Logic.View.SetProgressMax = [&](int) {
        if (stage2) Logic.btnCancelClick();
    };

    Logic.btnExecuteClick();

    EXPECT_EQ(Messages, (std::vector<std::string>{"充足率計算中", "指数データの充足率更新中"}));
    EXPECT_EQ(FileLines("Data/VMRJRA/2024/0531.DAT")[0].substr(85, 21), kOld);
    EXPECT_EQ(FileLines("Data/Hosei/HOSEIO/2024/0531.DAT")[0].size(), 110u);
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(Closes, 1);

    Logic.Cancelled = false;
    Logic.View.SetProgressMax = [&](int) { Logic.btnCancelClick(); };
    EXPECT_EQ(Logic.UpdateSisuFiles(), -901);
}

TEST_F(JusokuRitsu, TheWindowRunsAndClosesItself) {
    TfrmJusokuRitsuSaikeisan form;
    EXPECT_EQ(form.objectName(), QStringLiteral("frmJusokuRitsuSaikeisan"));
    EXPECT_EQ(QStringToCp932(form.windowTitle()), "充足率再計算");
    EXPECT_EQ(QStringToCp932(form.lblMessage->text()), "全ての指数の充足率を再計算します。");
    form.show();
    form.btnExecute->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QStringToCp932(form.lblMessage->text()), "補正入力データの充足率更新中");
    EXPECT_TRUE(form.btnExecute->isEnabled());
    EXPECT_TRUE(Boxed("充足率の設定が完了しました"));
}

// A cancel also stops the transfer under way; a stopped transfer is no
// failure of the server and leaves no error entry.
TEST_F(JusokuRitsu, ACancelStopsTheDownloadUnderWay) {
    gDataServerUrl = Server.Url("/");
    TLoopbackRoute stall;
    stall.Stall = true;
    Server.Route("/jyuusoku/1986/101.TXT", stall);
    struct TCancelUi : TScriptedUi {
        TLoopbackHttpServer* Server = nullptr;
        TJusokuRitsuSaikeisan* Logic = nullptr;
        void ProcessMessages() override {
            if (!Server->Requests().empty()) Logic->btnCancelClick();
        }
    } ui;
    ui.Server = &Server;
    ui.Logic = &Logic;
    SetUiServices(&ui);
    const int32_t r = Logic.DownloadAllJusokuFiles();
    SetUiServices(&Ui);
    EXPECT_EQ(r, -901);
    EXPECT_EQ(Server.Requests().size(), 1u);
    EXPECT_TRUE(Log->Lines.empty() || !ErrorLogged("FormQVData - データダウンロード（QV☆Valmor!）"));
}
