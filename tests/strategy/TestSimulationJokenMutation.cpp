/*
 * Throws 800 corrupted copies of a saved file at the loader of each of three record classes. The
 * test fills a fixture with unusual values and passes it with a fixed seed to MutateFixture, which
 * saves it once and has Corrupt vary the same good bytes each round, so damage does not pile up. A
 * round may load or be refused, but no other result is accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mutator.h"
#include "TestSupport.h"
#include "strategy/ClassSimulationJoken.h"
#include "strategy/ClassSimulationJokenTripleUmatan.h"
#include "strategy/ClassSimulationJokenWin5.h"

namespace {

// Corruptions beyond the byte flips and cuts of Mutator: a line dropped, a
// double-byte character broken, a value replaced by a huge or odd number.
std::string Corrupt(Mutator& m, std::string text) {
    switch (m.Pick(0, 3)) {
    case 0:
        return m(std::move(text));
    case 1: {
        // Erases from one line end up to the next, so a line goes together with the line end
        // before it: lines A, B, C with the search hitting the end of A become A, C. The first
        // line has no line end before it and is not dropped this way.
        size_t at = text.find("\r\n", static_cast<size_t>(m.Pick(0, static_cast<int>(text.size()) - 1)));
        if (at == std::string::npos) return text;
        size_t end = text.find("\r\n", at + 2);
        return text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    case 2: {
        size_t at = text.find('\x82');
        if (at == std::string::npos || m.Pick(0, 2) == 0) at = static_cast<size_t>(m.Pick(0, static_cast<int>(text.size()) - 1));
        if (m.Pick(0, 1)) text.erase(at + 1 < text.size() ? at + 1 : at, 1);  // lead byte left alone
        else text.insert(at, 1, static_cast<char>(m.Pick(0x81, 0xfc)));
        return text;
    }
    default: {
        // Many values sit at or past a limit: 256 and 4294967296 are one more than 8 and 32 bits
        // hold, and 922337203685477.5808 times 10000 is one more than a signed 64-bit integer
        // holds.
        static const char* kValues[] = {"99999999999999999999999", "-9223372036854775808", "922337203685477.5808",
                                        "1e400", "0x7fffffff", "4294967296", "-0", "256", "1.99999", ""};
        size_t eq = text.find('=', static_cast<size_t>(m.Pick(0, static_cast<int>(text.size()) - 1)));
        if (eq == std::string::npos) return text;
        size_t end = text.find("\r\n", eq);
        return text.replace(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1,
                            kValues[m.Pick(0, std::size(kValues) - 1)]);
    }
    }
}

// Loads corrupted copies of a saved fixture into a record holding known
// values: every load ends 0 or -999, and -999 leaves the record as it was.
template <typename TJoken>
void MutateFixture(TJoken& fixture, uint32_t seed) {
    TTempDir tmp;
    std::string file = tmp.Dir() + "fixture";
    ASSERT_EQ(fixture.SaveToFile(file), 0);
    const std::string good = ReadFileBytes(tmp.Path() / "fixture");
    Mutator m(seed);
    int failed = 0;
    for (int i = 0; i < 800; ++i) {
        std::string bad = Corrupt(m, good);
        WriteFileBytes(tmp.Path() / "bad", bad);
        TJoken j;
        j.Rec = fixture.Rec;
        int rc = j.LoadFromFile(tmp.Dir() + "bad");
        ASSERT_TRUE(rc == 0 || rc == -999) << rc;
        if (rc == -999) {
            ++failed;
            ASSERT_EQ(j.Rec, fixture.Rec);
        }
    }
    // Without a single refusal the record comparison above would not have run at all.
    EXPECT_GT(failed, 0);  // out-of-range small numbers were met
}

// The second byte of the first two characters is 0x5c, a backslash in ASCII, which code reading
// byte by byte could take for an escape.
const std::string kText = Bytes("955c 835c b1 82a0");  // 表ソｱあ

TEST(SimulationJokenMutation, CorruptedFilesLoadOrFailWholly) {
    TSimulationJoken normal;
    normal.Rec.YY1 = "2024";
    normal.Rec.SisuKubun = kText;
    normal.Rec.Hoshiki = 3;
    normal.Rec.KingakuHaibunIndex = 2;
    normal.Rec.JomeiIndex = 12;
    normal.Rec.TekichuRitsuGensanKeisu = Currency::FromRaw(1235);
    normal.Rec.FrmRitsu3_2 = "12.5";
    normal.Rec.BabaJotai3 = true;
    MutateFixture(normal, 20240701);

    TSimulationJokenWin5 win5;
    win5.Rec.TaishoBaHeikinTekichuRitsuKeisu = kText;
    win5.Rec.ShukeiTanniIndex = 2;
    win5.Rec.TekichuRitsuChoseiKeisu = Currency::FromRaw(15000);
    win5.Rec.TanshoRitsuKeisanIndex = 3;
    MutateFixture(win5, 20240702);

    TSimulationJokenTripleUmatan triple;
    triple.Rec.JoNo = "4445";
    triple.Rec.CarryOverOnly = true;
    triple.Rec.SisuKubun = kText;
    triple.Rec.TekichuRitsuChoseiOptionIndex = 1;
    triple.Rec.TekichuRitsuGensanKeisu = Currency::FromRaw(12500);
    MutateFixture(triple, 20240703);
}

}  // namespace
