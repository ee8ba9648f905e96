// The main road, end to end: a program folder laid out by tools/setup-appdir
// as ./qv run lays it out, the program block's start-up, and the commands a
// user clicks: the JRA demo day imported, the index downloaded from the demo
// data server, the race card, a vote through the simulated IPAT, the bet
// history and the results. A change to a step of the road keeps this test
// green; a new step users take extends it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/ClassConfig.h"
#include "app/DataModuleQV.h"
#include "app/FormSplash.h"
#include "app/RightEditQt.h"
#include "app/UnitVotingServices.h"
#include "import/FormJVLink.h"
#include "index/FormDownloadJV.h"
#include "index/FormEntryID.h"
#include "index/FormSelectDataProvider.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "race/ClassRace.h"
#include "screens/FormDenma.h"
#include "screens/FormRaceSearch.h"
#include "screens/FormSeiseki.h"
#include "shell/FormMain.h"
#include "strategy/FormBakenNavi.h"
#include "votesim/UnitVotingInstall.h"
#include "voting/FormIpatNinshoCode.h"
#include "voting/FormShushiKanri.h"
#include "webvote/FormBrowse.h"
#include "webvote/FormIpatAccess.h"
#include "webvote/UnitIPAT.h"

namespace {

std::string Text(const QString& s) { return QStringToCp932(s); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "1,080" or "1080円" as a number; -1 when the text holds no digit.
int64_t Amount(const std::string& text) {
    int64_t v = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            any = true;
        } else if (c != ',') {
            break;
        }
    }
    return any ? v : -1;
}

// "20.6" in tenths (206); the win rates of a race add up in tenths exactly.
int Tenths(const std::string& text) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot + 2 != text.size()) return -1;
    return std::stoi(text.substr(0, dot)) * 10 + (text[dot + 1] - '0');
}

// One cell's lines ("09\n08" for a dead heat).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Qt's warnings and criticals while the road runs; they still reach the
// handler before.
std::vector<std::string>* gQtMessages = nullptr;
QtMessageHandler gPreviousHandler = nullptr;
void RecordQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The offscreen platform says so when asked for what a window manager
    // does (raise, size hints); a desktop session never prints these.
    const bool platformNote = text.startsWith(QLatin1String("This plugin does not support"));
    if (gQtMessages && (type == QtWarningMsg || type == QtCriticalMsg) && !platformNote)
        gQtMessages->push_back(text.toStdString());
    if (gPreviousHandler) gPreviousHandler(type, context, text);
}

// An environment variable for the test's length (nullptr: unset).
class TEnvVar {
public:
    TEnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TEnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A table as its user reads it: the display text of every cell, the column
// titles first (a plain table shows them in its header, the grid kit in its
// fixed rows), and a click on a row's cell.
class TShownGrid {
public:
    explicit TShownGrid(QTableView* grid) : grid_(grid) {
        const QAbstractItemModel* m = grid->model();
        if (!grid->horizontalHeader()->isHidden()) {
            headerRows_ = 1;
            Rows.emplace_back();
            for (int c = 0; c < m->columnCount(); ++c)
                Rows.back().push_back(Text(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
        }
        for (int r = 0; r < m->rowCount(); ++r) {
            Rows.emplace_back();
            for (int c = 0; c < m->columnCount(); ++c)
                Rows.back().push_back(Text(m->data(m->index(r, c), Qt::DisplayRole).toString()));
        }
    }
    // The column whose title (line breaks left out) is the text; -1 (and a
    // failure) when none.
    int Column(const std::string& title) const {
        if (Rows.empty()) return -1;
        for (size_t c = 0; c < Rows[0].size(); ++c) {
            std::string t = Rows[0][c];
            t.erase(std::remove_if(t.begin(), t.end(), [](char ch) { return ch == '\r' || ch == '\n'; }), t.end());
            if (t == title) return static_cast<int>(c);
        }
        ADD_FAILURE() << "no column " << Cp932ToUtf8(title);
        return -1;
    }
    const std::string& At(size_t row, int col) const { return Rows.at(row).at(static_cast<size_t>(col)); }
    // The rows below the titles whose cells hold these texts.
    std::vector<size_t> Where(const std::vector<std::pair<int, std::string>>& cells) const {
        std::vector<size_t> out;
        for (size_t r = 1; r < Rows.size(); ++r)
            if (std::all_of(cells.begin(), cells.end(), [&](const auto& c) { return At(r, c.first) == c.second; }))
                out.push_back(r);
        return out;
    }
    void Click(size_t row, int col) const {
        const QModelIndex index = grid_->model()->index(static_cast<int>(row) - headerRows_, col);
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(index).center());
    }
    std::vector<std::vector<std::string>> Rows;

private:
    QTableView* grid_;
    int headerRows_ = 0;
};

// Answers the modal dialogs the road opens, as the user would, once each
// one's event loop runs: a handler per dialog class, taken in order. A
// dialog nobody expects is noted and cancelled, and one its handler leaves
// open is closed, so a failed step never hangs the test.
class TModalScript : public QObject {
public:
    TModalScript() { qApp->installEventFilter(this); }
    ~TModalScript() override { qApp->removeEventFilter(this); }

    template <typename T>
    void On(std::function<void(T&)> act) {
        handlers_[T::staticMetaObject.className()].push_back([act = std::move(act)](QWidget* w) {
            if (auto* d = qobject_cast<T*>(w)) act(*d);
        });
    }
    // Class and title of each dialog nobody expected.
    std::vector<std::string> Unexpected;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || !w->isModal()) return false;
        QTimer::singleShot(0, this, [this, dialog = QPointer<QWidget>(w)] {
            if (!dialog || !dialog->isVisible()) return;
            auto& queue = handlers_[dialog->metaObject()->className()];
            if (queue.empty()) {
                Unexpected.push_back(std::string(dialog->metaObject()->className()) + " " +
                                     dialog->windowTitle().toStdString());
            } else {
                const auto act = std::move(queue.front());
                queue.pop_front();
                act(dialog);
            }
            if (!dialog || !dialog->isVisible()) return;
            if (auto* d = qobject_cast<QDialog*>(dialog.data()))
                d->reject();
            else
                dialog->close();
        });
        return false;
    }

private:
    std::map<std::string, std::deque<std::function<void(QWidget*)>>> handlers_;
};

class MainRoad : public TUiClockFixture {
protected:
    MainRoad()
        : home_("QVVALMOR_HOME", (Folder.Path() / "app").c_str()),
          configHome_("QVVALMOR_CONFIG_HOME", (Folder.Path() / "config").c_str()),
          dataHome_("XDG_DATA_HOME", (Folder.Path() / "data").c_str()),
          jvReplay_("QVVALMOR_JV_REPLAY", nullptr),
          nvReplay_("QVVALMOR_NV_REPLAY", nullptr),
          today_("QVVALMOR_TODAY", "2024-06-02") {
        gQtMessages = &QtMessages;
        gPreviousHandler = qInstallMessageHandler(RecordQtMessage);
    }
    ~MainRoad() override {
        // As the program block ends.
        Main.reset();
        SetVotingHostWindow(nullptr);
        VotingServices.reset();
        dmdQV = nullptr;
        DataModule.reset();
        IpatWindowFactories() = {};
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qInstallMessageHandler(gPreviousHandler);
        gQtMessages = nullptr;
    }

    // tools/setup-appdir as ./qv run calls it, with this build's database tool.
    void SetUpFolder() {
        const char* source = std::getenv("QV_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        QProcess setup;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_DBSETUP"), QStringLiteral(QV_DBSETUP_PROGRAM));
        setup.setProcessEnvironment(env);
        setup.start(QString::fromUtf8(source) + QStringLiteral("/tools/setup-appdir"),
                    {QString::fromUtf8(source), QString::fromStdString((Folder.Path() / "app").string())});
        ASSERT_TRUE(setup.waitForFinished(-1));
        ASSERT_EQ(setup.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    }

    // The program block's start: the day of QVVALMOR_TODAY, the data module,
    // the main window, the betting services, the first showing and the
    // splash's end.
    void Start() {
        TDateTime today;
        ASSERT_TRUE(ClockDayFromEnvironment(today));
        // That day at a fixed time before the first race: the program's
        // shifted clock keeps the system's time of day and waits for real.
        FixedClock.Current = TDateTime(DateOf(today).Value + EncodeTime(9, 0, 0).Value);
        InstallIpatAccessWindow();
        InstallBrowseWindow();
        DataModule = std::make_unique<TdmdQV>();
        dmdQV = DataModule.get();
        Main = std::make_unique<TfrmMain>("");
        ASSERT_FALSE(Main->Terminated());
        ASSERT_NE(gConfig, nullptr);
        VotingServices = std::make_unique<TVotingServiceSet>(gConfig->VotingSimulator, gConfig->AppDir);
        SetVotingHostWindow(Main.get());
        Main->resize(1600, 1000);
        Main->show();
        ASSERT_NE(frmSplash, nullptr);
        frmSplash->timSplashTimer();
        ASSERT_TRUE(Main->isEnabled());
    }

    template <typename T>
    T* Child(const char* formName) const {
        for (QMdiSubWindow* sub : Main->mdiArea->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String(formName))
                return qobject_cast<T*>(sub->widget());
        return nullptr;
    }

    TTempDir Folder;
    std::vector<std::string> QtMessages;
    std::unique_ptr<TdmdQV> DataModule;
    std::unique_ptr<TfrmMain> Main;
    std::unique_ptr<TVotingServiceSet> VotingServices;

private:
    TEnvVar home_, configHome_, dataHome_, jvReplay_, nvReplay_, today_;
};

}  // namespace

TEST_F(MainRoad, FromAFreshFolderToTheSettledTickets) {
    ASSERT_NO_FATAL_FAILURE(SetUpFolder());
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmMain& m = *Main;
    TModalScript modals;
    // The demo day's runners as the import reads them.
    constexpr int kRaces = 24, kRunners = 346;

    {
        SCOPED_TRACE("1. JRA demo day: data menu, JRA data import, download");
        m.Action("actJvImport")->trigger();
        ASSERT_NE(frmJVLink, nullptr);
        ASSERT_TRUE(frmJVLink->isVisible());
        frmJVLink->btnExecDownload->click();
        const std::string log = frmJVLink->LogText();
        for (const std::string line :
             {"> RA20240602.jvd 24件", "> SE20240602.jvd 346件", "> HR20240602.jvd 24件", "> UM20240602.jvd 346件",
              "全件DBに反映されました", "JRA-VAN Data Lab.蓄積系データ インポート終了",
              "JRA-VAN Data Lab.速報系データ インポート終了"})
            EXPECT_TRUE(Has(log, line)) << Cp932ToUtf8(line);
        EXPECT_FALSE(Has(log, "エラー")) << Cp932ToUtf8(log);
        frmJVLink->btnClose->click();
    }
    {
        SCOPED_TRACE("2. index download from the demo data server: data menu, index import");
        // A new user picks the maker's site and registers an account when
        // asked; both dialogs may be gone once the folder brings one.
        modals.On<TfrmSelectDataProvider>([](TfrmSelectDataProvider& d) { d.btnQV->click(); });
        modals.On<TfrmEntryID>([](TfrmEntryID& d) {
            d.edtID->setText(QStringLiteral("newcomer@example.jp"));
            d.edtPass->setText(QStringLiteral("newcomer"));
            d.btnToroku->click();
        });
        bool started = false;
        std::string log, posts;
        modals.On<TfrmDownloadJV>([&](TfrmDownloadJV& d) {
            started = d.btnStart->isEnabled();
            d.btnStart->click();
            log = Text(d.memLog->toPlainText());
            posts = Text(d.txtPostCount->text());
            d.btnClose->click();
        });
        m.Action("actQvImport")->trigger();
        ASSERT_TRUE(started);
        EXPECT_TRUE(Has(log, "指数データ ダウンロード完了")) << Cp932ToUtf8(log);
        EXPECT_TRUE(Has(log, "*** 指数ファイル切り分け終了 ***")) << Cp932ToUtf8(log);
        EXPECT_FALSE(Has(log, "ありませんでした")) << Cp932ToUtf8(log);
        ASSERT_FALSE(Has(log, "処理を中止しました")) << Cp932ToUtf8(log);
        EXPECT_EQ(posts, std::to_string(kRaces));
    }

    TfrmDenma* card = nullptr;
    {
        SCOPED_TRACE("3. race search on 2024/06/02, race card");
        m.Action("actRaceSearchShow")->trigger();
        auto* search = Child<TfrmRaceSearch>("frmRaceSearch");
        ASSERT_NE(search, nullptr);
        const TGridCells& days = search->grdKaisaibiInfo->Cells();
        int dayRow = -1;
        for (int r = 1; r < days.RowCount(); ++r)
            if (days.Text(0, r).rfind("24年 06月 02日", 0) == 0) dayRow = r;
        ASSERT_GT(dayRow, 0);
        EXPECT_EQ(days.Text(1, dayRow), "東京 / 京都");
        search->grdKaisaibiInfo->selectRow(dayRow);
        search->btnDenmaShow->click();
        ASSERT_FALSE(frmDenma.isNull());
        card = frmDenma;

        const int sisuCol = card->Grids().Col(P0), rankCol = card->Grids().Col(P2), rateCol = card->Grids().Col(P3);
        int races = 0, runners = 0;
        for (;;) {
            const TRace& race = card->Race();
            SCOPED_TRACE(race.KeibajoCode + " " + std::to_string(race.RaceNo) + "R");
            ++races;
            runners += race.TorokuTosu;
            const TGridCells& g = card->grdDenmaMain->Cells();
            // Running horses by their rank; a scratched one shows none.
            std::map<int, double> indexByRank;
            int rateSum = 0;
            for (int r = 1; r <= race.TorokuTosu; ++r) {
                if (g.Text(rankCol, r).empty()) continue;
                const double index = std::stod(g.Text(sisuCol, r));
                EXPECT_GT(index, 0.0) << "row " << r;
                EXPECT_TRUE(indexByRank.emplace(std::stoi(g.Text(rankCol, r)), index).second) << "row " << r;
                rateSum += Tenths(g.Text(rateCol, r));
            }
            EXPECT_EQ(rateSum, 1000);  // 100.0 %
            int expectedRank = 1;
            for (const auto& [rank, index] : indexByRank) {
                EXPECT_EQ(rank, expectedRank++);
                if (rank > 1) {
                    EXPECT_LE(index, indexByRank.at(rank - 1)) << "rank " << rank;
                }
            }
            if (card->btnNext->isHidden()) break;
            card->btnNext->click();
        }
        EXPECT_EQ(races, kRaces);
        EXPECT_EQ(runners, kRunners);
    }

    // 京都12R, the day's last race, where the paging left the card: the
    // index's first won, its second did not.
    const std::string course = "08", courseName = "京都";
    const int raceNo = 12;
    std::map<int, int64_t> stakes;  // by horse number
    {
        SCOPED_TRACE("4. two runners ticked, vote, navigation, allocation, vote");
        ASSERT_EQ(card->Race().KeibajoCode, course);
        ASSERT_EQ(card->Race().RaceNo, raceNo);
        TRichGrid* grid = card->grdDenmaMain;
        const TGridCells& g = grid->Cells();
        std::vector<int> picks;  // rows of ranks 1 and 2
        for (int rank : {1, 2})
            for (int r = 1; r <= card->Race().TorokuTosu; ++r)
                if (g.Text(card->Grids().Col(P2), r) == std::to_string(rank)) picks.push_back(r);
        ASSERT_EQ(picks.size(), 2u);
        QApplication::processEvents();  // the card's layout, so the boxes are where they are drawn
        for (int row : picks) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CheckBoxRect(3, row).center());
            EXPECT_TRUE(g.Cell(3, row).Checked) << "row " << row;
        }
        card->btnTohyo1->click();
        auto* navi = Child<TfrmBakenNavi>("frmBakenNavi");
        ASSERT_NE(navi, nullptr);

        // The simulated account as the user enters it when first asked.
        modals.On<TfrmIpatNinshoCode>([](TfrmIpatNinshoCode& d) {
            d.edtInetID[1]->setText(QStringLiteral("QA7K2M9Z"));
            d.edtKanyushaNo[1]->setText(QStringLiteral("48215937"));
            d.edtAnshoNo[1]->setText(QStringLiteral("6093"));
            d.edtParsNo[1]->setText(QStringLiteral("7718"));
            d.radUse[1]->click();
            d.btnOK->click();
        });
        navi->btnGetPatZandaka->click();
        EXPECT_EQ(Text(navi->txtPatKaishiKingaku->text()), "100,000");
        const int64_t before = Amount(Text(navi->txtPatKonyuKingaku->text()));
        ASSERT_EQ(before, 0);
        ASSERT_NE(VotingServices->Simulator(), nullptr);
        EXPECT_EQ(VotingServices->Simulator()->Account(TSimService::Ipat).Konyu, 0);

        navi->radHaibunKinto->click();
        navi->edtHaibunTanka->setText(QStringLiteral("300"));
        navi->btnHaibun->click();
        const TShownGrid kaime(navi->grdNavi);
        const int kakeshikiCol = kaime.Column("賭式"), kaimeCol = kaime.Column("買い目"),
                  kingakuCol = kaime.Column("購入額");
        ASSERT_EQ(kaime.Rows.size(), 3u);  // the titles and the 単勝 of the two
        for (size_t r = 1; r < kaime.Rows.size(); ++r) {
            EXPECT_TRUE(navi->grdNavi->Cells().Cell(NcSelect, static_cast<int>(r)).Checked);
            EXPECT_EQ(kaime.At(r, kakeshikiCol), "単勝");
            EXPECT_EQ(kaime.At(r, kingakuCol), "300");
            stakes[std::stoi(kaime.At(r, kaimeCol))] = Amount(kaime.At(r, kingakuCol));
        }
        for (int row : picks)
            EXPECT_EQ(stakes.count(std::stoi(g.Text(2, row))), 1u) << "horse of row " << row;
        const int64_t total = Amount(Text(navi->txtTotalKonyuKingaku->text()));
        EXPECT_EQ(total, 600);

        const size_t boxesBefore = Ui.Boxes.size();
        const int32_t receiptsBefore = VotingServices->Simulator()->Account(TSimService::Ipat).ReceiptNo;
        navi->btnTohyo->click();
        // The simulated IPAT confirms the purchase in one box, as the service would.
        ASSERT_EQ(Ui.Boxes.size(), boxesBefore + 1);
        const std::string receipt = Ui.Boxes[boxesBefore].Text;
        EXPECT_EQ(Ui.Boxes[boxesBefore].Icon, TMsgIcon::Information);
        for (const std::string part : {"投票を受け付けました", "件数：2件", "金額：600円", "受付番号："})
            EXPECT_NE(receipt.find(part), std::string::npos) << Cp932ToUtf8(receipt);
        EXPECT_EQ(VotingServices->Simulator()->Account(TSimService::Ipat).ReceiptNo, receiptsBefore + 1);

        // One receipt per press: the bought rows show unticked, and a second
        // press buys nothing.
        for (size_t r = 1; r < kaime.Rows.size(); ++r)
            EXPECT_FALSE(navi->grdNavi->Cells().Cell(NcSelect, static_cast<int>(r)).Checked) << "row " << r;
        EXPECT_EQ(Amount(Text(navi->txtTotalKonyuKingaku->text())), 0);
        navi->btnTohyo->click();
        ASSERT_EQ(Ui.Boxes.size(), boxesBefore + 2);
        EXPECT_EQ(Ui.Boxes.back().Text, "投票する買い目がありません");
        Ui.Boxes.pop_back();  // the one warning the road expects
        EXPECT_EQ(VotingServices->Simulator()->Account(TSimService::Ipat).ReceiptNo, receiptsBefore + 1);
        navi->btnGetPatZandaka->click();
        EXPECT_EQ(Amount(Text(navi->txtPatKonyuKingaku->text())), before + total);
        EXPECT_EQ(VotingServices->Simulator()->Account(TSimService::Ipat).Konyu, before + total);
    }
    {
        SCOPED_TRACE("5. bet history of the day, results of the race");
        card->btnCallFormSeiseki->click();
        ASSERT_NE(frmSeiseki, nullptr);
        ASSERT_EQ(frmSeiseki->Presenter.RaceInfo().KeibajoCode, course);
        ASSERT_EQ(frmSeiseki->Presenter.RaceInfo().RaceNo, raceNo);
        // 単勝 as the results window shows it: winners and payouts per 100 yen.
        const TGridCells& haito = frmSeiseki->grdHaito->Cells();
        ASSERT_EQ(haito.Text(0, 0), "単勝");
        const std::vector<std::string> winners = Lines(haito.Text(1, 0)), payouts = Lines(haito.Text(2, 0));
        ASSERT_EQ(winners.size(), payouts.size());
        std::map<int, int64_t> payoutPer100;
        for (size_t i = 0; i < winners.size(); ++i) payoutPer100[std::stoi(winners[i])] = Amount(payouts[i]);

        m.Action("actShushiKanriShow")->trigger();
        auto* history = Child<TfrmShushiKanri>("frmShushiKanri");
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(Text(history->edtYY1->text()) + "/" + Text(history->edtMM1->text()) + "/" +
                      Text(history->edtDD1->text()),
                  "2024/6/2");
        history->btnKensaku->click();
        const TShownGrid races(history->grdRace);
        const std::vector<size_t> raceRows =
            races.Where({{races.Column("日付"), "2024/06/02"}, {races.Column("場名"), courseName},
                         {races.Column("R"), std::to_string(raceNo)}});
        ASSERT_EQ(raceRows.size(), 1u);
        races.Click(raceRows[0], races.Column("R"));

        const TShownGrid detail(history->grdDetail);
        const int kaimeCol = detail.Column("買い目"), kingakuCol = detail.Column("購入金額"),
                  tekichuCol = detail.Column("的中"), haraiCol = detail.Column("払戻金額");
        int64_t bought = 0, paid = 0;
        for (const auto& [horse, stake] : stakes) {
            SCOPED_TRACE("win ticket on " + std::to_string(horse));
            std::string ticket = "単勝 " + std::string(horse < 10 ? " " : "") + std::to_string(horse);
            const std::vector<size_t> rows =
                detail.Where({{detail.Column("R"), std::to_string(raceNo)}, {kaimeCol, ticket}});
            ASSERT_EQ(rows.size(), 1u);
            const size_t r = rows[0];
            EXPECT_EQ(Amount(detail.At(r, kingakuCol)), stake);
            const auto hit = payoutPer100.find(horse);
            const int64_t payout = hit == payoutPer100.end() ? 0 : hit->second * stake / 100;
            EXPECT_EQ(detail.At(r, tekichuCol), payout > 0 ? "○" : "×");
            EXPECT_EQ(Amount(detail.At(r, haraiCol)), payout);
            bought += stake;
            paid += payout;
        }
        EXPECT_GT(paid, 0) << "the first of the index won";
        const size_t raceRow = raceRows[0];
        EXPECT_EQ(Amount(races.At(raceRow, races.Column("投票数"))), static_cast<int64_t>(stakes.size()));
        EXPECT_EQ(Amount(races.At(raceRow, races.Column("合計購入金額"))), bought);
        EXPECT_EQ(races.At(raceRow, races.Column("的中")), "有");
        EXPECT_EQ(Amount(races.At(raceRow, races.Column("合計払戻金額"))), paid);
    }

    EXPECT_TRUE(modals.Unexpected.empty()) << modals.Unexpected.front();
    for (const TScriptedUi::TBox& box : Ui.Boxes) EXPECT_EQ(box.Icon, TMsgIcon::Information) << Cp932ToUtf8(box.Text);
    EXPECT_TRUE(QtMessages.empty()) << QtMessages.front();
}
