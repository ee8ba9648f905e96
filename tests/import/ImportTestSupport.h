#pragma once
// Fixture and record helpers of the import tests.
#include <string>

#include "AppFixture.h"
#include "platform/Files.h"
#include "platform/RecordBuilder.h"

namespace {

// A record of the id and full length (CR LF included): blanks, the id at 1-2,
// CR LF as the last two bytes.
inline std::string MakeRecord(const std::string& id, size_t length) {
    return TRecordBuilder(id, static_cast<int>(length)).Str();
}

// Puts text at the 1-based byte position.
inline void Put(std::string& record, size_t pos1, const std::string& text) { record.replace(pos1 - 1, text.size(), text); }

// The common head: data kind at 3, creation date at 4-11, race day at 12-19,
// course code at 20-21, race number at 26-27.
inline void PutHead(std::string& record, const std::string& kind, const std::string& created, const std::string& day,
                    const std::string& course, const std::string& race) {
    Put(record, 3, kind);
    Put(record, 4, created);
    Put(record, 12, day);
    Put(record, 20, course);
    Put(record, 26, race);
}

// A program folder in a temporary folder, settings loaded from it, and a log
// whose error boxes go to the scripted UI (clock at 2024-06-01 10:00).
class TImportFixture : public TAppFixture {
protected:
    // Whether the log holds a line ending in text: looser than
    // TAppFixture::Logged, which wants the whole line after the time stamp.
    bool Logged(const std::string& text) const {
        for (const std::string& l : Log->Lines)
            if (l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0) return true;
        return false;
    }
    std::string FileText(const std::string& cp932Path) const {
        std::string bytes;
        ReadFileBytes(cp932Path, bytes);
        return bytes;
    }
};

}  // namespace
