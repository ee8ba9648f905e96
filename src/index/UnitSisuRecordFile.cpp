/*
 * Decides whether a byte string can be rewritten record by record in place, and logs the refusal
 * when it cannot.
 */
#include "index/UnitSisuRecordFile.h"

#include "app/ClassErrorLog.h"

bool IsWholeRecords(std::string_view bytes, size_t recordLength) {
    // A length below 2 has no room for CR LF and could divide by zero; empty input passes as zero
    // records.
    if (recordLength < 2 || bytes.size() % recordLength != 0) return false;
    for (size_t end = recordLength; end <= bytes.size(); end += recordLength)
        if (bytes[end - 2] != '\r' || bytes[end - 1] != '\n') return false;
    return true;
}

bool CheckWholeRecords(std::string_view bytes, size_t recordLength, const std::string& operation,
                       const std::string& path) {
    if (IsWholeRecords(bytes, recordLength)) return true;
    if (gErrorLog)
        gErrorLog->ErrorNoDialog(-900, operation,
                                 "レコード長が" + std::to_string(recordLength) + "バイトでないため更新しません",
                                 "ファイル名 = " + path);
    return false;
}
