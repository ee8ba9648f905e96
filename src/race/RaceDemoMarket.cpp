/*
 * Turns a demo race into win rates by building its index line and running the race object's own
 * win-rate calculation on it under default settings. The global settings pointer is swapped for
 * that time and put back on leaving, also when an exception is thrown.
 */
#include "race/RaceDemoMarket.h"

#include "app/ClassConfig.h"
#include "index/IndexDemo.h"
#include "platform/Exceptions.h"
#include "race/ClassRace.h"

namespace {

// The card's first product: the first family of the catalogue.
const char* const kFirstProduct = "VMR";

// The shipped settings in place of the program's for one computation: the
// demo data must not depend on what a user has set.
class TShippedSettings {
public:
    TShippedSettings() : kept_(gConfig) {
        config_.LoadDefaults();
        gConfig = &config_;
    }
    ~TShippedSettings() { gConfig = kept_; }
    TShippedSettings(const TShippedSettings&) = delete;
    TShippedSettings& operator=(const TShippedSettings&) = delete;
    const TConfig& Config() const { return config_; }

private:
    TConfig* kept_;
    TConfig config_;
};

}  // namespace

std::vector<double> DemoModelWinRates(const std::string& product, const TDemoRace& demo) {
    const size_t n = demo.Umaban.size();
    // The limit of 18 and the number check below bound every array index used later; the key
    // length guarantees the two characters read at offset 8.
    if (demo.Key.size() != 12 || demo.Scratched.size() != n || n == 0 || n > 18)
        throw ERangeError("malformed demo race " + demo.Key);
    for (int umaban : demo.Umaban)
        if (umaban < 1 || umaban > static_cast<int>(n))
            throw ERangeError("demo race " + demo.Key + ": horse number " + std::to_string(umaban));
    const std::string line = IndexDemoLine(product, demo, {});

    // Declared before the race, so that the race is created, used and destroyed while the default
    // settings are in place.
    TShippedSettings settings;
    TRace race(0);
    race.KeibajoCode = demo.Key.substr(8, 2);
    race.TrackCode = static_cast<uint8_t>(demo.Track);
    race.TorokuTosu = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i) race.Members[demo.Umaban[i]].ScratchFlag = demo.Scratched[i] ? 1 : 0;
    if (race.CalcTanshoRitsuSisuLine(line, settings.Config().TanshoRitsuKeisanDefault) != RaceOk)
        throw Exception("no win rates from the demo index for race " + demo.Key);
    std::vector<double> rates;
    // Members is indexed by the horse number, JidoTanshoRitsu from 0: horse 5 has its rate at
    // index 4. The result follows the order of demo.Umaban.
    for (size_t i = 0; i < n; ++i) rates.push_back(demo.Scratched[i] ? 0 : race.JidoTanshoRitsu[demo.Umaban[i] - 1]);
    return rates;
}

std::vector<double> DemoIndexWinRates(const TDemoRace& race) { return DemoModelWinRates(kFirstProduct, race); }
