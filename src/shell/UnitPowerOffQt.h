#pragma once
// The system's power-off for the automatic run: logind's PowerOff on the
// system bus, without asking the user (a polkit rule or the session's
// rights must allow it; otherwise the request is refused and the run's
// engine logs the refusal). Installed by the program block only.
#include <string>

#include "autorun/UnitAutoHandleServices.h"

class TLogindPowerOff : public TPowerOffLayer {
public:
    int PowerOff(std::string& message) override;
};
