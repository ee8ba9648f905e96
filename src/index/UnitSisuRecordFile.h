#pragma once
// In-place rewrites of the fixed-record index and correction files. Such a
// write never changes a file's length, so it needs a file of whole records:
// any other file would have its lines shifted or cut.
#include <cstddef>
#include <string>
#include <string_view>

// Whole records of the length, each ending in CR LF.
bool IsWholeRecords(std::string_view bytes, size_t recordLength);

// True when the file's bytes are whole records; otherwise the file is
// reported without a dialog under the operation (it keeps its old figures)
// and the answer is false.
bool CheckWholeRecords(std::string_view bytes, size_t recordLength, const std::string& operation,
                       const std::string& path);
