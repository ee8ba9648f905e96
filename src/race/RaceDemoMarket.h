#pragma once
// The win rates of the demo data: those the race card shows for a race of the
// demo days when it opens with the shipped settings. The demo server's index
// lines carry them as the maker's own rates, and the market of the demo days
// follows those of the card's first product.
#include <string>
#include <vector>

#include "platform/LinkDemo.h"

// The race's win rates in percent from the demo index values of the product,
// per runner in its order (0 for a scratched runner). Leaves the program's
// settings as they were. Throws ERangeError for a malformed race and
// Exception when no rate comes out.
std::vector<double> DemoModelWinRates(const std::string& product, const TDemoRace& race);

// The same for the card's first product: what the demo market follows.
std::vector<double> DemoIndexWinRates(const TDemoRace& race);
