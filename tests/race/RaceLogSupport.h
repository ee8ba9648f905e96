#pragma once
// The error entries of the application log: each begins with "エラー : " and
// runs over the lines up to the next entry.
#include <string>
#include <vector>

#include "app/ClassErrorLog.h"

// A line the log began (a time stamp "yyyy/mm/dd " first), not a continuation.
inline bool StartsEntry(const std::string& line) {
    return line.size() > 10 && line[4] == '/' && line[7] == '/' && line[10] == ' ';
}

inline std::vector<std::string> ErrorEntries(const TErrorLog& log) {
    std::vector<std::string> entries;
    bool inError = false;
    for (const std::string& line : log.Lines) {
        if (!StartsEntry(line)) {
            if (inError) entries.back() += "\r\n" + line;
            continue;
        }
        const std::string text = line.substr(line.find(' ', 11) + 1);  // after "yyyy/mm/dd h:nn:ss "
        inError = text.starts_with("エラー : ");
        if (inError) entries.push_back(text);
    }
    return entries;
}
