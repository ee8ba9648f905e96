#pragma once
// The embedded demo data of the file-replay link controls: a recorded JRA
// race day (2024-06-02, Tokyo and Kyoto, 12 races each) with the results and
// payouts of the Tokyo day before it (2024-05-26, run by horses of the demo
// day) in <folder>/JV and a NAR race day (2024-06-03, Oi, 12 races) in
// <folder>/NV. Invented horses and people; the same bytes on every run.
//
// The betting market of the two demo days (odds, payouts, popularity) follows
// the win rates of the demo index, so that the expected values a model shows
// look like those of a real day; the day before, which has no index, follows
// the runners' invented strengths.
#include <functional>
#include <string>
#include <vector>

// One race of the demo days as the market sees it.
struct TDemoRace {
    std::string Key;  // yyyymmdd, course code, race number: "202406020511"
    int Track = 0;    // track code
    std::vector<int> Umaban;
    std::vector<bool> Scratched;  // per runner, in Umaban order
};

// Win rates in percent per runner of the race (in its Umaban order), as the
// model computes them from the demo index; a scratched runner's is ignored.
using TDemoWinRates = std::function<std::vector<double>(const TDemoRace&)>;

// Writes the two replay folders below folder, replacing the JV and NV
// subfolders whole, and returns the files written as paths relative to folder
// ("JV/index.txt"). Throws EInOutError when a file cannot be written and
// ERangeError when winRates answers with the wrong count or no positive rate.
std::vector<std::string> BuildLinkDemo(const std::string& folder, const TDemoWinRates& winRates);
