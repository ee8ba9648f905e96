#pragma once
// The recorded JRA demo day (2024-06-02) of the replay link control: its
// records by kind, and its odds saved to the odds day files as the import
// saves them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "import/ClassOddsFiles.h"
#include "platform/Cp932.h"
#include "platform/LinkReplay.h"

// The records of one kind of the demo day, CR LF kept; link "NV" reads the
// regional day (2024-06-03).
inline std::vector<std::string> DemoRecords(const std::string& id, const std::string& link = "JV") {
    const char* src = std::getenv("QV_SOURCE_DIR");
    const std::string folder = Utf8ToCp932(std::string(src ? src : ".")) + "/data/demo/" + link + "/";
    std::string data;
    EXPECT_EQ(ReadLinkReplayFile(folder + id + (link == "JV" ? "20240602.jvd.z" : "20240603.nvd.z"), data), 0);
    std::vector<std::string> out;
    for (size_t at = 0; at < data.size();) {
        const size_t end = data.find("\r\n", at);
        out.push_back(data.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at));
        at = end == std::string::npos ? data.size() : end + 2;
    }
    return out;
}

// The six odds kinds of the demo day into the JRA odds day files.
inline void ImportDemoOdds() {
    TOddsFiles files(TOddsSource::JRA);
    for (const char* id : {"O1", "O2", "O3", "O4", "O5", "O6"}) {
        ASSERT_EQ(files.OpenTables(id), 0);
        for (const std::string& r : DemoRecords(id)) {
            const TDateTime created = TOddsFiles::RecordCreatedDate(r);
            const std::string kind(id);
            const int rc = kind == "O1"   ? files.ReflectO1Text(r, created)
                           : kind == "O2" ? files.ReflectO2Text(r, created)
                           : kind == "O3" ? files.ReflectO3Text(r, created)
                           : kind == "O4" ? files.ReflectO4Text(r, created)
                           : kind == "O5" ? files.ReflectO5Text(r, created)
                                          : files.ReflectO6Text(r, created);
            ASSERT_EQ(rc, 0);
        }
        ASSERT_EQ(files.CloseTables(id, 1), 0);
    }
}
