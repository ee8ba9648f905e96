// The import and database maintenance share one busy state.
#include <gtest/gtest.h>

#include "JVImportTestSupport.h"
#include "app/UnitBusyGuard.h"
#include "app/UnitDBUtility.h"

namespace {

class ImportBusyGuard : public TJVImportFixture {};

TEST_F(ImportBusyGuard, ImportIsRefusedWhileMaintenanceHoldsTheDatabases) {
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 20));
    MakeEngine();
    {
        // The guard holds the busy state until the block ends; the second RunNormal succeeds only
        // because it has been released.
        TBusyGuard maintenance(BusyWork::CompactDB);
        EXPECT_EQ(RunNormal(), -900);
        EXPECT_EQ(Ui.Boxes.back().Text, "データベース最適化の実行中です。\r\n終了してから実行して下さい。");
        EXPECT_EQ(SlopeRows(), 0);
    }
    EXPECT_EQ(RunNormal(), 0);
    EXPECT_EQ(SlopeRows(), 20);
    EXPECT_FALSE(DatabaseBusy());
}

TEST_F(ImportBusyGuard, MaintenanceIsRefusedWhileAnImportRuns) {
    AddFile("SLOP", "20240531120000", "HC1.jvd", HcFile(1000000001, 20));
    MakeEngine();
    // Starts at 1, a value the refusal does not give, so a callback that never ran would fail the
    // check below.
    int compact = 1, files = 0;
    std::string holder;
    // Runs inside the import, at the fifth of 20 records. The holder's name has to be taken here,
    // as the import gives the state up when it ends.
    View.OnReadingCount = [&](const std::string& n) {
        if (n != "5") return;
        holder = BusyWorkName();
        compact = ExecCompactDB(*Dm, Config->DbDir, TCompactProgress{}, [&](const std::string&) { return ++files, 0; });
    };
    EXPECT_EQ(RunNormal(), 0);
    EXPECT_EQ(holder, "データインポート");
    EXPECT_EQ(compact, -900);
    EXPECT_EQ(files, 0);
    EXPECT_EQ(SlopeRows(), 20);
}

TEST_F(ImportBusyGuard, RealtimeRequestsHoldOffWhileTheConnectionsAreClosed) {
    MakeEngine();
    const TDateTime day = EncodeDate(2024, 6, 2);
    {
        TBusyGuard maintenance(BusyWork::CompactDB);
        // Being busy alone does not stop the requests; this flag does.
        maintenance.SetConnectionsClosed(true);
        EXPECT_EQ(Engine->RequestSokuhoOdds("05", 3, day), -900);
        EXPECT_EQ(Engine->GetSokuhoRace(day), -900);
        EXPECT_EQ(Engine->RequestSokuhoInfo(day), -900);
        // The link was not even asked, so no key was recorded.
        EXPECT_EQ(Link->LastKey(), "");
    }
    // Backup and deletion keep the connections open: the odds may come in.
    TBusyGuard backup(BusyWork::BackUpDB);
    EXPECT_NE(Engine->RequestSokuhoOdds("05", 3, day), -900);
}

}  // namespace
