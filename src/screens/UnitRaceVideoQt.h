#pragma once
// The race windows' video link: the hidden JV-Link window.
#include "screens/UnitRaceVideo.h"

TRaceVideoLink DefaultRaceVideoLink();
