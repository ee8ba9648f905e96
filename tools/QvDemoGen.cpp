// Rebuilds the demo race days of the file-replay link controls; their market
// follows the win rates of the demo index.
//   qv_demogen <folder>     writes <folder>/JV and <folder>/NV
#include <cstdio>
#include <exception>

#include "app/ClassErrorLog.h"
#include "platform/Cp932.h"
#include "platform/LinkDemo.h"
#include "race/RaceDemoMarket.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_demogen <folder>\n");
        return 2;
    }
    try {
        TErrorLog log;
        log.SaveAtExit = false;
        log.SetShowDialog(false);
        gErrorLog = &log;
        std::vector<std::string> files = BuildLinkDemo(Utf8ToCp932(argv[1]), DemoIndexWinRates);
        gErrorLog = nullptr;
        std::printf("%zu files written to %s\n", files.size(), argv[1]);
        return 0;
    } catch (const std::exception& e) {
        gErrorLog = nullptr;
        std::fprintf(stderr, "qv_demogen: %s\n", Cp932ToUtf8(e.what()).c_str());
        return 1;
    }
}
