/*
 * Plays the demo folders through TLinkReplay and checks that their records fit together. ImportAll
 * follows the sequence of a stored-data import: Init, Open, Status until the downloads are
 * complete, Read until 0, Close. The first test sorts those records by id and race key, then
 * compares runner counts, master records, payouts and odds with each other. The second asks for
 * realtime data by day or race key and checks which record ids come back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "TestSupport.h"
#include "platform/Cp932.h"
#include "platform/LinkReplay.h"
#include "platform/RecordBuilder.h"

namespace {

// Without QV_SOURCE_DIR the path is relative, so the tests then have to run from the top of the
// source tree.
std::string DemoDir() {
    const char* src = std::getenv("QV_SOURCE_DIR");
    return src ? Utf8ToCp932(src) + "/data/demo/" : std::string("data/demo/");
}

// Positions count from 1, so Field(r, 12, 8) takes the bytes at offsets 11 to 18. A position
// beyond the record's end makes substr throw.
std::string Field(const std::string& rec, int pos, int len) { return rec.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(len)); }

// Every record an import of all stored data gets from the demo folder of a kind.
std::vector<std::string> ImportAll(TLinkKind kind) {
    TLinkReplay c(kind, {DemoDir() + (kind == TLinkKind::JV ? "JV" : "NV"), "", "0490"});
    c.Init("SA905172/SD240586/QVVALMOR/Ver.1.0.0");
    int rc = 0, dc = 0;
    std::string last;
    // The first argument is a run of four-letter data specs: RACE, DIFN, SLOP and BLDN. The early
    // start time lets every stored file count as newer.
    EXPECT_EQ(c.Open("RACEDIFNSLOPBLDN", "19860101000000", 1, rc, dc, last), 0);
    // Status reports how many files have been downloaded, and each poll moves the replay on by
    // one. Reading before that would answer -3.
    while (c.Status() < dc) {}
    std::vector<std::string> out;
    std::string buf, name;
    int size = LinkReadSize, r;
    while ((r = c.Read(buf, size, name)) != 0) {
        // -1 marks the end of one file with more to come, and 0 ends the whole run. Lower values
        // are errors: they fail the test and end the loop with what was read so far.
        if (r == -1) continue;
        EXPECT_GT(r, 0) << name;
        if (r < 0) break;
        out.push_back(buf);
    }
    c.Close();
    return out;
}

TEST(LinkDemo, RecordsHaveThePublishedLengthsAndAgree) {
    for (TLinkKind kind : {TLinkKind::JV, TLinkKind::NV}) {
        SCOPED_TRACE(kind == TLinkKind::JV ? "JV" : "NV");
        const bool jv = kind == TLinkKind::JV;
        const std::string day = jv ? "20240602" : "20240603";
        std::vector<std::string> recs = ImportAll(kind);
        // Race records by kind: of the demo day, and of the JRA day before it.
        std::map<std::string, int> counts, earlier;
        std::map<std::string, std::string> winOdds;    // race key -> O1 record
        std::map<std::string, std::string> pairOdds;   // race key -> O2 record
        std::map<std::string, int> runnersPerRace;
        std::set<std::string> horses, earlierHorses;
        for (const std::string& r : recs) {
            std::string id = r.substr(0, 2);
            ASSERT_EQ(static_cast<int>(r.size()), RecordLength(id)) << r.substr(0, 27);
            ASSERT_EQ(r.substr(r.size() - 2), "\r\n");
            // Race records carry the race date at position 12. Other records have no such field
            // there, so they all count towards the demo day.
            const bool race = id == "RA" || id == "SE" || id == "HR" || (id[0] == 'O' && id[1] >= '1' && id[1] <= '6');
            const bool onDay = !race || Field(r, 12, 8) == day;
            ++(onDay ? counts : earlier)[id];
            if (id == "SE") {
                // The 16-byte key begins with the date, so races of both days can share one map
                // without colliding.
                ++runnersPerRace[Field(r, 12, 16)];
                (onDay ? horses : earlierHorses).insert(Field(r, 31, 10));
            }
            if (id == "O1") winOdds[Field(r, 12, 16)] = r;
            if (id == "O2") pairOdds[Field(r, 12, 16)] = r;
        }
        EXPECT_EQ(counts["RA"], jv ? 24 : 12);
        EXPECT_EQ(counts["HR"], counts["RA"]);
        for (const char* o : {"O1", "O2", "O3", "O4", "O5", "O6"}) EXPECT_EQ(counts[o], counts["RA"]) << o;
        EXPECT_EQ(counts["WF"], 1);
        EXPECT_EQ(counts[jv ? "UM" : "NU"], counts["SE"]);
        EXPECT_GT(counts["KS"], 0);
        EXPECT_EQ(counts["HC"], jv ? 2 * counts["SE"] : 0);
        // The day before: results and payouts of horses of the demo day.
        EXPECT_EQ(earlier["RA"], jv ? 12 : 0);
        EXPECT_EQ(earlier["HR"], earlier["RA"]);
        EXPECT_EQ(earlier.count("O1"), 0u);
        for (const std::string& h : earlierHorses) EXPECT_EQ(horses.count(h), 1u) << h;

        for (const std::string& r : recs) {
            if (r.compare(0, 2, "RA") == 0) {
                const std::string key = Field(r, 12, 16);
                // The race record states its own number of runners, which must equal the number of
                // SE records found under its key.
                int registered = std::stoi(Field(r, 882, 2));
                EXPECT_EQ(runnersPerRace[key], registered) << key;
                EXPECT_GE(registered, 12);
                EXPECT_LE(registered, 18);
            }
            if (r.compare(0, 2, "HR") == 0) {
                // The place payouts are 13 bytes apart, at 142, 155 and 168, and each begins with
                // a two-digit horse number.
                for (int slot = 0; slot < 3; ++slot) EXPECT_NE(Field(r, 142 + 13 * slot, 2), "  ") << "three places paid";
                EXPECT_NE(Field(r, 604, 6), "      ");
                // The win and 馬連 payouts are the final odds of the winning
                // combinations (the day before has no odds records).
                if (Field(r, 12, 8) != day) continue;
                const std::string& o1 = winOdds[Field(r, 12, 16)];
                int winner = std::stoi(Field(r, 103, 2));
                // Win odds sit in 8-byte entries ordered by horse number, with the odds two bytes
                // in: for horse 3 that is 44 + 16 + 2 = 62. Odds digits of 0035 mean a payout of
                // 350.
                EXPECT_EQ(std::stoi(Field(r, 105, 9)), std::stoi(Field(o1, 44 + 8 * (winner - 1) + 2, 4)) * 10);
                const std::string& o2 = pairOdds[Field(r, 12, 16)];
                const std::string pair = Field(r, 246, 4);
                bool found = false;
                // Pair entries are searched by their four-digit combination instead of computing
                // an offset. The bound keeps a whole 13-byte entry inside the record.
                for (size_t at = 41; at + 13 <= o2.size() && !found; at += 13)
                    if (Field(o2, static_cast<int>(at), 4) == pair) {
                        found = true;
                        EXPECT_EQ(std::stoi(Field(r, 250, 9)), std::stoi(Field(o2, static_cast<int>(at) + 4, 6)) * 10) << pair;
                    }
                EXPECT_TRUE(found) << pair;
            }
        }
    }
    // The first race and the WIN5 legs as generated.
    std::vector<std::string> jv = ImportAll(TLinkKind::JV);
    auto ra = std::find_if(jv.begin(), jv.end(),
                           [](const std::string& r) { return r.compare(0, 2, "RA") == 0 && Field(r, 12, 8) == "20240602"; });
    ASSERT_NE(ra, jv.end());
    // Reads as id RA, kind 7, creation date 20240603, then the race key: date 20240602, course 05,
    // numbers 03 and 02, race 01.
    EXPECT_EQ(Field(*ra, 1, 27), "RA7202406032024060205030201");
    auto wf = std::find_if(jv.begin(), jv.end(), [](const std::string& r) { return r.compare(0, 2, "WF") == 0; });
    ASSERT_NE(wf, jv.end());
    // Five legs of eight digits each, laid out like a race key without its date: the first is
    // course 08, 03, 02, race 10.
    EXPECT_EQ(Field(*wf, 22, 40), "0803021005030210080302110503021105030212");
}

TEST(LinkDemo, RealtimeRequestsOfTheDemoDays) {
    TLinkReplay jv(TLinkKind::JV, {DemoDir() + "JV", "", "0490"});
    jv.Init("SA905172/SD240586/QVVALMOR/Ver.1.0.0");
    struct TCase {
        const char* DataSpec;
        const char* Key;
        std::set<std::string> Ids;
    };
    const TCase cases[] = {
        {"0B30", "202406020511", {"O1", "O2", "O3", "O4", "O5", "O6"}},
        {"0B12", "20240602", {"RA", "SE", "HR"}},
        {"0B11", "20240602", {"WH"}},
        {"0B14", "20240602", {"WE", "AV", "JC", "TC", "CC"}},
        {"0B51", "20240602", {"WF"}},
    };
    for (const TCase& t : cases) {
        ASSERT_EQ(jv.RTOpen(t.DataSpec, t.Key), 0) << t.DataSpec;
        std::set<std::string> ids;
        std::string buf, name;
        int size = LinkReadSize, r;
        while ((r = jv.Read(buf, size, name)) != 0) {
            ASSERT_GE(r, -1);
            if (r <= 0) continue;
            ids.insert(buf.substr(0, 2));
            EXPECT_EQ(r, RecordLength(buf.substr(0, 2))) << buf.substr(0, 27);
        }
        EXPECT_EQ(ids, t.Ids) << t.DataSpec;
        jv.Close();
    }
    // The day before has no odds records, so the request answers -1, which stands for no data.
    EXPECT_EQ(jv.RTOpen("0B30", "202406010511"), -1);
    EXPECT_EQ(jv.MovieCheck("202406020811"), 1);

    TLinkReplay nv(TLinkKind::NV, {DemoDir() + "NV", "", "0330"});
    nv.Init("SA530941/SD758320/QVVALMOR/Ver.3.3.4");
    for (const char* dataspec : {"0B15", "0B12", "0B11", "0B14", "0B51"}) {
        EXPECT_EQ(nv.RTOpen(dataspec, "20240603"), 0) << dataspec;
        // A control that is still open refuses the next request, so each one is closed first.
        nv.Close();
    }
    EXPECT_EQ(nv.RTOpen("0B30", "202406034412"), 0);
}

}  // namespace
