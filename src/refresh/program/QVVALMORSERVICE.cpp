// The data-refresh tool: no window, no arguments; the exit code is all its
// caller learns.
#include "refresh/RefreshMain.h"

int main() { return Refresh::RunRefreshTool(); }
