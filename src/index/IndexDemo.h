#pragma once
// The demo data server of the embedded default: index, fill-rate and
// horse-column files of the maker's products for the demo race days, laid out
// as the data server serves them, so an index download works offline from a
// file:// base address. The races and runners come from the demo replay
// folders (their SE records); the values are invented, the same bytes on
// every run.
#include <string>
#include <vector>

// Reads the runners of jvFolder's and nvFolder's stored race data and writes
// the server's files below outFolder, replacing it whole. Returns the files
// written, relative to outFolder ("valmordata10/newdata/101.TXT"). Throws
// EInOutError when a replay folder cannot be read or a file cannot be written.
std::vector<std::string> BuildIndexDemo(const std::string& jvFolder, const std::string& nvFolder,
                                        const std::string& outFolder);
