#pragma once
// Sends whose result may be missing from the vote logs. Before bet lines go
// to a betting service, an entry (when, which service and account, the lines
// and their amount) is written to a journal beside the vote logs; it is
// removed once the vote log holds what the service answered. An entry that
// outlives its send (the program ended between the purchase and the log, or
// the service's answer never came) is reported at the next start and when the
// bet history opens, and kept until the user has closed that report.
//
// The journal is TohyoLog/PendingVotes.jnl: CP932, CR LF, one entry a line as
// comma text, replaced whole on every change (temporary file and rename) and
// removed when it holds no entry. The log division never reads it. No
// credential reaches it: an account is named by its slot and the name the
// user gave it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "voting/UnitKaimeLine.h"

inline constexpr const char* PendingVoteFileName = "PendingVotes.jnl";
inline constexpr const char* PendingVoteReportHeading = "投票結果を確認できない送信があります";

struct TPendingVote {
    int Id = 0;                // unique within the journal
    TDateTime Time;            // when the send began
    std::string Service;       // "IPAT", "UMACA", "楽天", "IPAT WIN5", "UMACA WIN5"
    std::string Account;       // "口座1（name）"; never a credential
    TKaimeLayout Layout = TKaimeLayout::Ipat;
    std::vector<std::string> Lines;
    int64_t Amount = 0;        // yen, the sum of the lines' prices
    bool operator==(const TPendingVote&) const = default;
};

// Price of one bet line in yen (combinations x units x 100); 0 for a line
// that does not read as its layout or covers no combination.
int32_t KaimeLinePrice(TKaimeLayout layout, const std::string& line);
// "06/02 東京 11R 馬連 流し 1-2,3 各100円"; the line itself when it does not read.
std::string PendingLineText(TKaimeLayout layout, const std::string& line);

// The names of the accounts in the settings: the IPAT slot holding the
// INET-ID, the UMACA card, the selected Rakuten slot ("" when unknown).
std::string IpatAccountLabel(const std::string& inetId);
std::string UmacaAccountLabel();
std::string RakutenAccountLabel();

// The journal of folder (TohyoLog); none when it is missing. A line that does
// not read as an entry is skipped (and stays in the file).
std::vector<TPendingVote> ReadPendingVotes(const std::string& folder);

// The entry of one send, held while the send runs.
class TPendingVoteNote {
public:
    // Writes the entry before anything is sent. A journal that cannot be
    // written is reported to the application log; the send goes on.
    TPendingVoteNote(std::string folder, std::string service, std::string account, TKaimeLayout layout,
                     std::vector<std::string> lines);
    // Without Clear the entry stays, reported from now on as left over.
    ~TPendingVoteNote();
    TPendingVoteNote(const TPendingVoteNote&) = delete;
    TPendingVoteNote& operator=(const TPendingVoteNote&) = delete;

    // The vote log holds the result: the entry goes.
    void Clear();

private:
    std::string folder_;
    int id_ = 0;  // 0: no entry was written
};

// The report of the entries left over by earlier sends, lines joined by CR LF.
std::string PendingVoteReportText(const std::vector<TPendingVote>& votes);
// Shows one box with every entry left over (entries of sends still running
// are not) and removes them once the user has closed it. The number reported.
size_t ReportPendingVotes(const std::string& folder);
