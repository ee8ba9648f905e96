#pragma once
// Database fixtures: the real schema files in a temporary folder.
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "platform/Cp932.h"
#include "platform/DatabaseFiles.h"
#include "platform/Files.h"

inline std::string SchemaDir() {
    const char* src = std::getenv("QV_SOURCE_DIR");
    return Utf8ToCp932(std::string(src ? src : ".")) + "/data/schema/";
}

inline std::string SchemaSql(const std::string& dbFile) {
    std::string sql;
    ReadFileBytes(SchemaDir() + ChangeFileExt(dbFile, ".sql"), sql);
    return sql;
}

// UTF-8 bytes of a u8 literal, independent of our converter.
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

inline std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : bytes) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}
