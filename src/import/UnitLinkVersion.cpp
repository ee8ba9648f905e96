#include "import/UnitLinkVersion.h"

// Character order decides: "3.0.9" fails against "3.1.0" at '0' < '1'.
bool LinkVersionAtLeast(const std::string& versionText, const std::string& minimum) {
    return !versionText.empty() && versionText >= minimum;
}
