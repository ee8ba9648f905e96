// Rebuilds the demo data server (index, fill-rate and horse-column files) from
// the demo race days of the replay link controls; the index lines carry the
// win rates the model computes from their values.
//   qv_indexdemogen <folder>     reads <folder>/JV and <folder>/NV, writes <folder>/dataserver
#include <cstdio>
#include <exception>

#include "app/ClassErrorLog.h"
#include "index/IndexDemo.h"
#include "platform/Cp932.h"
#include "race/RaceDemoMarket.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_indexdemogen <folder>\n");
        return 2;
    }
    try {
        TErrorLog log;
        log.SaveAtExit = false;
        log.SetShowDialog(false);
        gErrorLog = &log;
        const std::string folder = Utf8ToCp932(argv[1]);
        std::vector<std::string> files =
            BuildIndexDemo(folder + "/JV", folder + "/NV", folder + "/dataserver", DemoModelWinRates);
        gErrorLog = nullptr;
        std::printf("%zu files written to %s/dataserver\n", files.size(), argv[1]);
        return 0;
    } catch (const std::exception& e) {
        gErrorLog = nullptr;
        std::fprintf(stderr, "qv_indexdemogen: %s\n", Cp932ToUtf8(e.what()).c_str());
        return 1;
    }
}
