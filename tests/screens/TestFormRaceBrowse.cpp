// The race list window on the imported demo days, reached from the race
// search as the user does: the day's races, the race card and the results
// window at a chosen row, the race comment typed into 備考, the broadcast and
// the live changes through the main window's receiver look-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <map>
#include <vector>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ScreensTestSupport.h"
#include "app/UnitChildWindowHooks.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/LinkReplay.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "screens/FormDenma.h"
#include "screens/FormRaceBrowse.h"
#include "screens/FormRaceSearch.h"
#include "screens/FormSeiseki.h"

namespace {

// Opens the race list through a real search window and follows a chosen row into the race card and
// the results window. Grid row 0 is the header, so row r of the list answers to position r - 1 in
// the windows it opens, and the tests compare the two through the course code in column 12 and the
// race number in column 2. Opened windows are held in global pointers and live in the fixture's
// MDI area, whose frames delete themselves on close. The last test replaces the link controls with
// counting replays and checks which realtime requests the odds button makes.
const TDateTime kJraDay = EncodeDate(2024, 6, 2);

class RaceBrowseWindow : public TScreensFixture {
protected:
    RaceBrowseWindow() {
        FixedClock.Current = EncodeDate(2024, 6, 3);
        Area.resize(1400, 900);
        ChildWindowHooks().AddMdiChild = [this](QWidget* form) {
            QMdiSubWindow* sub = Area.addSubWindow(form);
            // Closing the frame then deletes it together with the form inside, which the closing
            // test relies on when it expects frmRaceBrowse to become null.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setObjectName(form->objectName());
            sub->show();
        };
        // The provider is a global like the hook above, so the destructor sets it back to null.
        RaceCardProvider = OpenRaceCard;
    }
    ~RaceBrowseWindow() override {
        Area.closeAllSubWindows();
        // The closed frames are only queued for deletion. They are deleted here, while the hooks
        // and the area they belong to are still in place.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChildWindowHooks() = TChildWindowHooks{};
        RaceCardProvider = nullptr;
    }

    // レース一覧 on the JRA demo day from the race search.
    TfrmRaceBrowse* OpenList() {
        // The search window is a local and is gone when this returns, so the list has to live on
        // without it. A second call builds a new search but is expected to return the same list
        // window.
        TfrmRaceSearch search;
        EXPECT_TRUE(search.Opened());
        int row = -1;
        for (int i = 0; i < search.Presenter().KaisaibiCount; ++i)
            if (search.Presenter().KaisaibiInfo[static_cast<size_t>(i)].Date == kJraDay) row = i;
        // The day's index counts from 0 and the grid has a header row, hence the + 1. A day that
        // was not found leaves -1 and selects the header.
        search.grdKaisaibiInfo->selectRow(row + 1);
        EXPECT_TRUE(search.btnRaceBrowseShow->isEnabled());
        search.btnRaceBrowseShow->click();
        return frmRaceBrowse;
    }
    static void SelectRow(TfrmRaceBrowse* w, int row) {
        w->grdBrowseMain->setCurrentIndex(w->grdBrowseMain->model()->index(row, 0));
    }

    QMdiArea Area;
};

TEST_F(RaceBrowseWindow, TheDemoDayListsItsRacesAndOpensTheRaceCardAtTheFifthRow) {
    TfrmRaceBrowse* w = OpenList();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("frmRaceBrowse"));
    EXPECT_EQ(QStringToCp932(w->windowTitle()), "レース一覧");
    EXPECT_EQ(Area.subWindowList().size(), 1);
    EXPECT_EQ(w->txtRaceCount->text(), QStringLiteral("24"));
    const TGridCells& c = w->grdBrowseMain->Cells();
    ASSERT_EQ(c.RowCount(), 25);
    EXPECT_TRUE(w->btnCallFormDenma->isEnabled());
    EXPECT_TRUE(w->btnCallFormSeiseki->isEnabled());
    EXPECT_TRUE(w->btnGetOdds->isEnabled());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(Ui.Boxes.empty());
    // Column 12 has no width but still holds the course code, which the checks below read.
    EXPECT_EQ(c.ColWidth(12), 0);
    EXPECT_EQ(c.ColWidth(11), 200);

    SelectRow(w, 5);
    w->btnCallFormDenma->click();
    ASSERT_FALSE(frmDenma.isNull());
    EXPECT_EQ(frmDenma->Position(), 4);
    EXPECT_EQ(frmDenma->Race().KeibajoCode, c.Text(12, 5));
    EXPECT_EQ(std::to_string(frmDenma->Race().RaceNo), c.Text(2, 5));
    EXPECT_EQ(frmDenma->Race().KaisaiDate, kJraDay);
    EXPECT_FALSE(frmDenma->btnPrior->isHidden());
    EXPECT_FALSE(frmDenma->btnNext->isHidden());
    EXPECT_EQ(Area.subWindowList().size(), 2);

    // The right click offers the menu on the rows only.
    w->grdBrowseMainRightClickCell(0, 0);
    EXPECT_EQ(w->grdBrowseMain->PopupMenu, nullptr);
    w->grdBrowseMainRightClickCell(0, 3);
    EXPECT_EQ(w->grdBrowseMain->PopupMenu, w->popRaceBrowse);

    // A second search reuses the window.
    EXPECT_EQ(OpenList(), w);
    EXPECT_EQ(Area.subWindowList().size(), 2);
}

TEST_F(RaceBrowseWindow, ResultsAtTheFifthRowOfASortedPagePageThroughTheSortedOrder) {
    TfrmRaceBrowse* w = OpenList();
    ASSERT_NE(w, nullptr);
    // The sort comes before the row is chosen, so row 5 means the fifth race in the sorted order
    // and the keys handed over must follow that order too.
    w->grdBrowseMain->Sort(4, false);  // the header sort by race name
    const TGridCells& c = w->grdBrowseMain->Cells();
    SelectRow(w, 5);
    w->mnuCallFormSeiseki->trigger();
    ASSERT_NE(frmSeiseki, nullptr);
    const auto& keys = frmSeiseki->Presenter.RaceKeys();
    ASSERT_EQ(keys.size(), 24u);
    for (int r = 1; r <= 24; ++r) {
        EXPECT_EQ(keys[static_cast<size_t>(r - 1)].KeibajoCode, c.Text(12, r));
        EXPECT_EQ(std::to_string(keys[static_cast<size_t>(r - 1)].RaceNo), c.Text(2, r));
    }
    EXPECT_EQ(frmSeiseki->Presenter.Position(), 4);
    frmSeiseki->btnNext->click();
    EXPECT_EQ(frmSeiseki->Presenter.Position(), 5);
    EXPECT_EQ(frmSeiseki->Presenter.RaceInfo().KeibajoCode, c.Text(12, 6));
    EXPECT_EQ(std::to_string(frmSeiseki->Presenter.RaceInfo().RaceNo), c.Text(2, 6));
}

TEST_F(RaceBrowseWindow, ACommentTypedInTheRemarksIsTheResultsRaceComment) {
    // Set before the list opens, since the check below expects column 11 to accept typing under
    // this setting.
    Config->RaceBrowseMainBikoRan = 2;
    TfrmRaceBrowse* w = OpenList();
    ASSERT_NE(w, nullptr);
    TGridCells& c = w->grdBrowseMain->Cells();
    ASSERT_TRUE(w->grdBrowseMainCanEditCell(11, 3));
    // SetText only fills the cell. The change handler is then called by hand, as no editor is
    // involved, and the results window must find the comment afterwards.
    c.SetText(11, 3, "展開が向く");
    w->grdBrowseMainCellsChanged(11, 3);
    SelectRow(w, 3);
    w->btnCallFormSeisekiClick();
    ASSERT_NE(frmSeiseki, nullptr);
    EXPECT_EQ(QStringToCp932(frmSeiseki->memRaceComment->toPlainText()), "展開が向く");

    // The broadcast after an import reads the comment back from the table.
    ASSERT_TRUE(QMetaObject::invokeMethod(w, "RefreshPage", Qt::DirectConnection));
    // The row is looked up again by its text instead of assuming that it is still 3 after the
    // refresh. 0 is the header and so means not found.
    int row = 0;
    for (int r = 1; r < c.RowCount(); ++r)
        if (c.Text(11, r) == "展開が向く") row = r;
    EXPECT_GT(row, 0);

    // The main window reaches the live changes through the receiver interface.
    auto* receiver = dynamic_cast<TRaceChangeReceiver*>(Area.subWindowList().front()->widget());
    ASSERT_NE(receiver, nullptr);
    receiver->ReflectHassoJikokuChange({c.Text(12, row), static_cast<uint8_t>(c.Cell(2, row).Number()), kJraDay, 23, 58});
    // A post at 23:58 is the latest of the day, so the race is expected in the last of the 24
    // rows, with its comment moved along.
    EXPECT_EQ(c.Text(3, 24), "23:58");
    EXPECT_EQ(c.Text(11, 24), "展開が向く");

    QWidget* frame = w->parentWidget();
    frame->resize(frame->width() + 30, frame->height() + 20);
    // The size is read back after the resize and copied, because the frame no longer exists when
    // the saved settings are compared.
    const int width = frame->width(), height = frame->height();
    w->btnClose->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmRaceBrowse, nullptr);
    EXPECT_EQ(Config->FormRaceBrowseWidth, width);
    EXPECT_EQ(Config->FormRaceBrowseHeight, height);
    EXPECT_TRUE(Logged("[レース一覧] 終了"));
}

// The replay control, counting the realtime opens of each kind.
struct TRealtimeOpen {
    TLinkKind Kind;
    std::string Spec, Key;
};

class TCountingReplay : public TLinkReplay {
public:
    TCountingReplay(TLinkKind kind, TLinkReplaySettings settings, std::vector<TRealtimeOpen>& opens)
        : TLinkReplay(kind, std::move(settings)), opens_(opens) {}
    int RTOpen(const std::string& dataSpec, const std::string& key) override {
        // The open is noted before it is passed on, so one that the replay answers with an error
        // is counted as well.
        opens_.push_back({Kind(), dataSpec, key});
        return TLinkReplay::RTOpen(dataSpec, key);
    }

private:
    // Not owned: the list must outlive the control. The test therefore deletes both link windows
    // before its local list goes out of scope.
    std::vector<TRealtimeOpen>& opens_;
};

TEST_F(RaceBrowseWindow, AllRacesFetchGoesThroughBothLinkWindows) {
    TTempDir replay;
    std::vector<TRealtimeOpen> opens;
    SetLinkControlFactory([&](TLinkKind kind) -> std::unique_ptr<TLinkControl> {
        TLinkReplaySettings settings{replay.Dir(), replay.Dir() + "save", "0490"};
        return std::make_unique<TCountingReplay>(kind, settings, opens);
    });
    Config->JVLinkEnabled = true;
    Config->NVLinkEnabled = true;
    Config->RaceBrowseMainHassoJun = false;

    // Every demo day in one list: the JRA days' races, then the NAR day's.
    TRaceSearchPresenter search;
    search.LoadSchedule();
    std::vector<TKensakuRec> records;
    for (int i = 0; i < search.KaisaibiCount; ++i) {
        search.ShowJomeiBoxes(i, true, true);
        ASSERT_EQ(search.Run(i), 0);
        // Each run fills the same KensakuRec, so its records are copied out before the next one.
        // They go in at the front, which puts days with a higher index first.
        records.insert(records.begin(), search.KensakuRec.begin(), search.KensakuRec.end());
    }
    search.KensakuRec = records;
    // The count is a separate field and has to be brought into line with the replaced records by
    // hand.
    search.KensakuCount = static_cast<int>(records.size());
    int jra = 0, nar = 0;
    // Course codes up to 10 are JRA and higher ones NAR. The conditional yields the counter
    // itself, which is then incremented.
    for (const TKensakuRec& k : records) (std::stoi(k.KeibajoCode) <= 10 ? jra : nar)++;
    ASSERT_EQ(jra, 36);  // 2024-05-26 東京 and 2024-06-02 東京/京都
    ASSERT_GT(nar, 0);

    TfrmRaceBrowse* w = TfrmRaceBrowse::FindOrCreate();
    ASSERT_EQ(w->ShowList(search), 0);
    w->btnGetOdds->click();
    ASSERT_NE(frmJVLink, nullptr);
    ASSERT_NE(frmNVLink, nullptr);
    std::map<std::string, int> count;  // "JV odds", "JV day 20240602", ...
    for (const TRealtimeOpen& o : opens) {
        const std::string kind = o.Kind == TLinkKind::JV ? "JV" : "NV";
        // A day's key is eight characters, as in 20240602. A longer one names a single race and is
        // counted as an odds request.
        if (o.Key.size() > 8) ++count[kind + " odds"];
        else ++count[kind + " day " + o.Key];
    }
    EXPECT_EQ(count["JV odds"], jra);
    EXPECT_EQ(count["NV odds"], nar);
    EXPECT_GT(count["JV day 20240526"], 0);
    EXPECT_GT(count["JV day 20240602"], 0);
    // A missing map entry reads as 0, so this passes only if JV-Link was never asked about the NAR
    // day. The next line checks the reverse for NV-Link.
    EXPECT_EQ(count["JV day 20240603"], 0);
    EXPECT_EQ(count["NV day 20240602"], 0);
    EXPECT_GT(count["NV day 20240603"], 0);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->grdBrowseMain->Cells().RowCount(), static_cast<int>(records.size()) + 1);

    // The same fetch again asks each day's live information as often as before.
    const size_t first = opens.size();
    w->btnGetOddsClick();
    // Twice the first total means that nothing was skipped as already fetched.
    EXPECT_EQ(opens.size(), 2 * first);

    // Without NV-Link only the JRA part asks.
    Config->NVLinkEnabled = false;
    opens.clear();
    w->btnGetOddsClick();
    for (const TRealtimeOpen& o : opens) EXPECT_EQ(o.Kind, TLinkKind::JV);
    // The loop above would also pass on an empty list, so this makes sure that requests were sent.
    EXPECT_FALSE(opens.empty());

    delete frmJVLink;
    delete frmNVLink;
    // The factory captures this test's locals by reference and must not outlast them.
    SetLinkControlFactory({});
}

}  // namespace
