#pragma once
// The demo data server of the embedded default: index, fill-rate and
// horse-column files of the maker's products for the demo race days, laid out
// as the data server serves them, so an index download works offline from a
// file:// base address. The races and runners come from the demo replay
// folders (their RA and SE records); the values are invented, the same
// bytes on every run.
#include <functional>
#include <string>
#include <vector>

#include "platform/LinkDemo.h"

// The win rates in percent that the server's line of a product carries for
// the race's runners (in their order): those the model computes from the
// line's values, so that the maker's rates and the program's agree.
using TIndexDemoWinRates = std::function<std::vector<double>(const std::string& product, const TDemoRace& race)>;

// The index line (SisuRecord layout) that the server holds for a race of the
// product ("VMR", "VM2", "VM3", "QTP", "KWX"), with the given win rates (per
// runner; none: the rate columns stay blank). Scratched runners and horse
// numbers beyond the line's 18 have no value and no rate.
std::string IndexDemoLine(const std::string& product, const TDemoRace& race, const std::vector<double>& winRates);

// Reads the runners of jvFolder's and nvFolder's stored race data and writes
// the server's files below outFolder, replacing it whole. Returns the files
// written, relative to outFolder ("valmordata10/newdata/101.TXT"). Throws
// EInOutError when a replay folder cannot be read or a file cannot be
// written, ERangeError when winRates answers with the wrong count.
std::vector<std::string> BuildIndexDemo(const std::string& jvFolder, const std::string& nvFolder,
                                        const std::string& outFolder, const TIndexDemoWinRates& winRates);
