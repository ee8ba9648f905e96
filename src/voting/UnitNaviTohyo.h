#pragma once
// The navigation's way into voting: its selected rows become bet lines,
// merged by the ticket list and sent to IPAT, UMACA or Rakuten; the balance
// inquiry of the selected account. InstallNaviTohyo fills the navigation's
// hooks (the main window calls it with the voting dialogs; tests call it
// themselves).
#include <string>
#include <vector>

#include "strategy/ClassBakenNavi.h"

void InstallNaviTohyo();
void RemoveNaviTohyo();

// The lines of a vote in slots of 9,000 (JRA) or 3,000 (NAR), filled from
// slot 0 in the bets' order; stakes below 100 yen make no line.
std::vector<std::string> NaviKaimeLines(const TNaviVoteRequest& request);
// Builds, merges (with request.Matome) and sends. 0 or the ticket list's
// code; -900 when more JRA lines are left than one send takes (nothing sent).
int32_t NaviVote(const TNaviVoteRequest& request);
