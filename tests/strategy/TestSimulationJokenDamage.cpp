/*
 * Proves that loading a settings file is all or nothing for three record classes. One template
 * saves a record, cuts and patches the bytes of that sound file into damaged ones, and loads each
 * into an object already holding other values. The test calls it once per class with a saved and a
 * held record that differ; the saved amount has to be 3000, because the template looks for that
 * text.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "strategy/ClassSimulationJoken.h"
#include "strategy/ClassSimulationJokenTripleUmatan.h"
#include "strategy/ClassSimulationJokenWin5.h"

namespace {

// A damaged file of each kind is refused whole and leaves the record as it
// was; a save over it writes exactly what a save into a new file writes.
template <typename TJoken>
void DamagedFilesAreRefused(const TJoken& saved, const TJoken& held) {
    TTempDir tmp;
    ASSERT_EQ(saved.SaveToFile(tmp.Dir() + "good"), 0);
    const std::string good = ReadFileBytes(tmp.Path() / "good");
    // The search leaves out any key prefix, so one text fits all three classes.
    const size_t value = good.find("HaibunKingaku=3000\r\n");
    ASSERT_NE(value, std::string::npos);
    const size_t header = good.find("]\r\n") + 3;

    // The text found is 20 bytes long, 14 up to and including the equals sign: value + 6 leaves
    // only Haibun, and value + 16 leaves the value as 30. The NUL line needs its length of 21
    // given, as a plain literal would end at the NUL.
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"binary", Bytes("89504e470d0a1a0a0000000d4948445200000010") + "\r\n"},
        {"a NUL in a line",
         good.substr(0, value) + std::string("Haibun\0Kingaku=3000\r\n", 21) + good.substr(value + 20)},
        {"cut in a key", good.substr(0, value + 6)},
        {"cut in a value", good.substr(0, value + 16)},
        {"cut before the last line end", good.substr(0, good.size() - 2)},
        {"no section", good.substr(header)},
        {"another kind of settings", "[Other]\r\nHaibunKingaku=3000\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string bad = tmp.Dir() + "bad";
        WriteFileBytes(tmp.Path() / "bad", c.Bytes);
        TJoken j;
        j.Rec = held.Rec;
        EXPECT_EQ(j.LoadFromFile(bad), -999);
        EXPECT_EQ(j.Rec, held.Rec);
        // The save goes over the file just refused, so equal bytes show that none of the damage is
        // carried along.
        ASSERT_EQ(saved.SaveToFile(bad), 0);
        EXPECT_EQ(ReadFileBytes(tmp.Path() / "bad"), good);
    }

    // The sound file still loads.
    TJoken back;
    back.Rec = held.Rec;
    ASSERT_EQ(back.LoadFromFile(tmp.Dir() + "good"), 0);
    EXPECT_EQ(back.Rec.HaibunKingaku, "3000");
}

TEST(SimulationJokenFiles, DamagedFilesOfEveryKindAreRefused) {
    {
        SCOPED_TRACE("back-test");
        TSimulationJoken saved, held;
        saved.Rec.YY1 = "2024";
        saved.Rec.HaibunKingaku = "3000";
        saved.Rec.Hoshiki = 2;
        held.Rec.YY1 = "1999";
        held.Rec.HaibunKingaku = "100";
        held.Rec.KakeshikiIndex = 4;
        DamagedFilesAreRefused(saved, held);
    }
    {
        SCOPED_TRACE("WIN5");
        TSimulationJokenWin5 saved, held;
        saved.Rec.HaibunKingaku = "3000";
        saved.Rec.ShukeiTanniIndex = 2;
        held.Rec.HaibunKingaku = "100";
        held.Rec.HoseiNyuryoku = false;
        DamagedFilesAreRefused(saved, held);
    }
    {
        SCOPED_TRACE("triple umatan");
        TSimulationJokenTripleUmatan saved, held;
        saved.Rec.HaibunKingaku = "3000";
        saved.Rec.JoNo = "44";
        held.Rec.HaibunKingaku = "100";
        held.Rec.CarryOverOnly = true;
        DamagedFilesAreRefused(saved, held);
    }
}

}  // namespace
