// The shared program folder holds what the race windows load: both demo
// days with their index values, and each test works on its own copy.
#include <gtest/gtest.h>

#include "ScreensTestSupport.h"

namespace {

class ScreensFolder : public TScreensFixture {};

TEST_F(ScreensFolder, DemoRacesLoadWithIndexValues) {
    struct Row {
        const char* Course;
        TDateTime Day;
        const char* Product;
    };
    for (const Row& r : {Row{"05", EncodeDate(2024, 6, 2), kJraProducts[0]},
                         Row{"44", EncodeDate(2024, 6, 3), kNarProducts[0]}}) {
        SCOPED_TRACE(r.Course);
        const int32_t kind = Kind(r.Product);
        ASSERT_GE(kind, 0);
        auto race = NewRace();
        race->SetRace(r.Course, 11, r.Day, 1);
        ASSERT_EQ(race->ReadRaceInfo(), 0);
        ASSERT_GT(race->TorokuTosu, 0);
        ASSERT_EQ(race->ReadDenma(), 0);
        ASSERT_EQ(race->ReadSisuFile(kind, 0), 0);
        EXPECT_GT(race->Members[1].SisuValue[kind], 0);
    }
    // A test's changes stay in its own copy.
    WriteFileBytes(Home.Path() / "Data" / "item.dat", "");
}

TEST_F(ScreensFolder, EachTestStartsFromTheSameFolder) {
    EXPECT_GE(Kind(kJraProducts[0]), 0);
    EXPECT_NE(ReadFileBytes(Home.Path() / "Data" / "item.dat"), "");
}

}  // namespace
