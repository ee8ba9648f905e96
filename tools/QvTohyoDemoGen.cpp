// Writes the sample vote logs of the demo race days, settled later against
// the demo payouts by the bet-history window.
//   qv_tohyodemogen <folder>   reads <folder>/JV and <folder>/NV, writes <folder>/TohyoLog
// JRA 2024-06-02 (course 05): a hit and a miss in race 11, a ticket on the
// scratched runner of race 6. NAR 2024-06-03: a hit in the first race paid.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/ClassErrorLog.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/LinkReplay.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"

namespace {

struct TPayout {
    std::string Course;
    int RaceNo = 0;
    int Winner = 0;
    std::string ScratchFlags;  // 28 characters, "1" at a scratched horse number
};

// The payout records (HR) of a replay file: course, race, winner and scratches.
std::vector<TPayout> ReadPayouts(const std::string& path) {
    std::string data;
    if (ReadLinkReplayFile(path, data) != 0) throw EInOutError("読み込めません : " + path);
    std::vector<TPayout> out;
    for (const std::string& r : SplitLines(data)) {
        // Other record types and short lines are skipped. The last byte read below is at offset
        // 103, so 120 bytes keep every substr in range.
        if (r.size() < 120 || r.compare(0, 2, "HR") != 0) continue;
        TPayout p;
        p.Course = r.substr(19, 2);
        p.RaceNo = std::stoi(r.substr(25, 2));
        // Only the first winner is taken. A field without digits makes stoi throw, which ends the
        // run through the handler in main.
        p.Winner = std::stoi(r.substr(102, 2));
        p.ScratchFlags = r.substr(58, 28);
        out.push_back(p);
    }
    return out;
}

// An empty course or race number 0 matches any record, so Find(nar, "", 0) returns the first one
// of the file. The result refers into payouts, which must outlive it; no match throws.
const TPayout& Find(const std::vector<TPayout>& payouts, const std::string& course, int raceNo) {
    for (const TPayout& p : payouts)
        if ((course.empty() || p.Course == course) && (raceNo == 0 || p.RaceNo == raceNo)) return p;
    throw Exception("払戻がありません : " + course + " " + std::to_string(raceNo));
}

std::string Mask(int horse) { return MakeUmabanFlag(static_cast<uint8_t>(horse)); }

// The paid combination of the day's WIN5 record (first item), leg by leg.
std::vector<int> Win5Winners(const std::string& path) {
    std::string data;
    if (ReadLinkReplayFile(path, data) != 0) throw EInOutError("読み込めません : " + path);
    for (const std::string& r : SplitLines(data)) {
        // The five legs take two bytes each from offset 166, so they end exactly at 176, the least
        // length accepted. Only the first WF record is used.
        if (r.size() < 176 || r.compare(0, 2, "WF") != 0) continue;
        std::vector<int> legs;
        for (size_t leg = 0; leg < 5; ++leg) legs.push_back(std::stoi(r.substr(166 + 2 * leg, 2)));
        return legs;
    }
    throw Exception("WIN5がありません");
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong call returns 2, a failure during the work returns 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_tohyodemogen <folder>\n");
        return 2;
    }
    try {
        const std::string root = Utf8ToCp932(argv[1]);
        const std::string folder = root + "/TohyoLog";
        const std::string empty(UmabanMaskLength, '0');
        TErrorLog log;
        log.SaveAtExit = false;
        log.SetShowDialog(false);
        gErrorLog = &log;

        const std::vector<TPayout> jra = ReadPayouts(root + "/JV/HR20240602.jvd.z");
        const TPayout& main = Find(jra, "05", 11);
        const TPayout& scratchRace = Find(jra, "05", 6);
        int scratched = 0;
        // Horse h has its flag at h - 1. The loop stops at the first flag set, so the lowest
        // scratched number is taken, and 0 means none among horses 1 to 18.
        for (int h = 1; h <= 18 && scratched == 0; ++h)
            if (scratchRace.ScratchFlags[static_cast<size_t>(h - 1)] == '1') scratched = h;
        if (scratched == 0) throw Exception("取消馬がありません");
        // A losing horse only has to differ from the winner: it is 1, or 2 when horse 1 won.
        const int other = main.Winner == 1 ? 2 : 1;
        // The leading 6 and 2 are month and day. Only the first mask carries a horse; the other
        // two stay all zeros.
        auto ipat = [&](int race, int horse, int units) {
            return MakeIpatKaimeLine({6, 2, "05", race, 1, 0, {Mask(horse), empty, empty}, units, false});
        };
        // Vote moments a few minutes apart, so every log has its own name.
        TFixedClock clock(EncodeDateTime(2024, 6, 2, 9, 41, 7));
        SetClock(&clock);
        // The three lines are the hit, the miss and the scratched runner, with different stakes of
        // 3, 2 and 4. The string of zeros has one character per line, three here and one in the
        // Rakuten log below.
        if (WriteIpatLog(folder, 0, {ipat(11, main.Winner, 3), ipat(11, other, 2), ipat(6, scratched, 4)}, "000",
                         EncodeDate(2024, 6, 2), {1, "ABCDEFGH"}) != 0)
            throw Exception("中央の投票ログを書けません");

        const std::vector<int> win5 = Win5Winners(root + "/JV/WF20240602.jvd.z");
        // The clock must move before the file name is built, since the name is derived from it.
        // The 09:52 in the records is the same moment written by hand, so change both together.
        clock.Current = EncodeDateTime(2024, 6, 2, 9, 52, 18);
        // Only the first leg varies; legs 2 to 5 always carry the winners. The ticket with win5[0]
        // therefore hits all five legs.
        auto win5Masks = [&](int firstLeg) {
            std::string masks = Mask(firstLeg);
            for (size_t leg = 1; leg < 5; ++leg) masks += Mask(win5[leg]);
            return masks;
        };
        // Differs from the first winner, so the second ticket fails in leg 1 alone and has the
        // other four right.
        const int missed = win5[0] == 1 ? 2 : 1;
        AppendVoteLog(VoteLogFileName(folder, "ipatWin5", clock.Now()),
                      {MakeWin5LogRecord({"20240602", "0101", "09:52", "00", "20240602", win5Masks(win5[0]), 2}),
                       MakeWin5LogRecord({"20240602", "0102", "09:52", "01", "20240602", win5Masks(missed), 1})});

        const std::vector<TPayout> nar = ReadPayouts(root + "/NV/HR20240603.nvd.z");
        // The first record in the file decides course, race and winner, so the ticket built from
        // it is a hit whatever courses the day has.
        const TPayout& first = Find(nar, "", 0);
        clock.Current = EncodeDateTime(2024, 6, 3, 14, 5, 31);
        TKaimeLine k{6, 3, first.Course, first.RaceNo, 1, 0, {Mask(first.Winner), empty, empty}, 2, false};
        if (WriteRakutenLog(folder, 0, {MakeRakutenKaimeLine(k)}, "0", EncodeDate(2024, 6, 3)) != 0)
            throw Exception("地方の投票ログを書けません");
        SetClock(nullptr);
        gErrorLog = nullptr;
        // Prints the horses picked from the payouts, so the settled results can be compared with
        // them.
        std::printf("vote logs written to %s (JRA winner %d, scratched %d; NAR %s R%d winner %d; WIN5 %d-%d-%d-%d-%d)\n",
                    argv[1], main.Winner, scratched, first.Course.c_str(), first.RaceNo, first.Winner, win5[0], win5[1],
                    win5[2], win5[3], win5[4]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qv_tohyodemogen: %s\n", Cp932ToUtf8(e.what()).c_str());
        return 1;
    }
}
