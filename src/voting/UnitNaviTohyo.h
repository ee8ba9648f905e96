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
// code; -900 when more JRA lines are left than one send takes, or when the
// request holds bets of unknown outcome or bets bought before and the user
// would not send them again (nothing sent). voted[i] tells what became of
// bet i: a merged line bought or of unknown outcome counts for every bet
// folded into it. It is filled also when the send throws.
int32_t NaviVote(const TNaviVoteRequest& request, std::vector<TNaviVoted>& voted);

// WIN5: the 107-character lines of the ticked rows. Plain: 9,000 slots filled
// from slot 0, the rest empty (the libraries read up to the first empty one).
// Merged (request.Matome): lines equal in legs 1-4 and stake share one line
// whose leg-5 mask gathers their horses; exactly the lines that remain.
// Stakes below 100 yen make no line. ERangeError for a stake above 999,900
// yen, which the line cannot hold; Exception when the merge refuses a line.
std::vector<std::string> NaviWin5KaimeLines(const TNaviWin5VoteRequest& request);
// The number of lines the request sends; the merge's code (negative, logged)
// when a line does not read. Nothing is sent.
int32_t NaviWin5LineCount(const TNaviWin5VoteRequest& request);
// Sends the lines in one call of the selected account's library: IPAT
// (Win5BetRetry, or Win5BetAutoRetry when request.Automatic) or UMACA
// (CallUMACABetWin5 with the automatic flag). The call and its result are
// logged with the account number. The library's code, or the merge's.
int32_t NaviWin5Vote(const TNaviWin5VoteRequest& request);
