#pragma once
// The embedded demo data of the file-replay link controls: a recorded JRA
// race day (2024-06-02, Tokyo and Kyoto, 12 races each) with the results and
// payouts of the Tokyo day before it (2024-05-26, run by horses of the demo
// day) in <folder>/JV and a NAR race day (2024-06-03, Oi, 12 races) in
// <folder>/NV. Invented horses and people; the same bytes on every run.
#include <string>
#include <vector>

// Writes the two replay folders below folder, replacing the JV and NV
// subfolders whole, and returns the files written as paths relative to folder
// ("JV/index.txt"). Throws EInOutError when a file cannot be written.
std::vector<std::string> BuildLinkDemo(const std::string& folder);
