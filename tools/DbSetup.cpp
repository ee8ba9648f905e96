// Creates the database files missing from a folder, as an installer would:
//   qvdbsetup <database folder> <schema folder>
#include <cstdio>
#include <exception>

#include "platform/Cp932.h"
#include "platform/DatabaseFiles.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvdbsetup <database folder> <schema folder>\n");
        return 2;
    }
    try {
        // Arguments and output are UTF-8; the library speaks CP932.
        for (const auto& name : CreateMissingDatabases(Utf8ToCp932(argv[1]), Utf8ToCp932(argv[2])))
            std::printf("qvdbsetup: created %s\n", name.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvdbsetup: %s\n", Cp932ToUtf8(e.what()).c_str());
        return 1;
    }
}
