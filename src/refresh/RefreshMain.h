#pragma once
// The start of the data-refresh tool: probes JV-Link and, on a Saturday,
// runs the refresh. A plain class keeping the hidden main form's names.
#include <string>
#include <utility>

namespace Refresh {

inline constexpr int ExitNormal = 33;
// The probe or the start-up failed. A Linux parent sees only the low 8 bits
// of an exit code, so this reaches it as 231.
inline constexpr int ExitFailure = 999;

class TfrmMain {
public:
    explicit TfrmMain(std::string programFolder) : ProgramFolder_(std::move(programFolder)) {}
    void FormCreate();
    int ExitCode = ExitNormal;

private:
    std::string ProgramFolder_;
};

// The whole program: the exit code it ends with.
int RunRefreshTool();

}  // namespace Refresh
