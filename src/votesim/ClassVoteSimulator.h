#pragma once
// Simulated betting accounts, one per service, standing in for IPAT, the
// UMACA card and Rakuten where none of them can be reached. Each account
// keeps the figures a real one reports (start balance, the day's purchases
// and payouts, the remaining purchase limit, the purchasable count) in
// Data/VoteSimulator.ini, so they survive a restart. No credential ever
// reaches the file or the journal.
//
// Each save also writes the same figures to a last good copy beside the file
// (VoteSimulator.ini.good). A file that does not read as a whole (bytes that
// are no settings text, a missing account or figure, a figure that is no
// number) is reported with its reason and kept as VoteSimulator.ini.bad; the
// accounts come back from the last good copy, or, without a sound one, the
// simulator refuses every purchase and deposit (nothing is saved over the
// damaged file) until the user deletes the file, which starts afresh. A
// missing file is a first use: fresh accounts.
//
// A batch of bet lines is read against its layout and priced as points x
// stake; lines are taken in order while the total stays within the limit,
// later ones are refused (reason 803). Tests script the next answers of a
// service (accept only some lines, fail, raise, lose the reply) and read the
// in-memory journal of calls.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "voting/UnitKaimeLine.h"

enum class TSimService { Ipat, Umaca, Rakuten };

struct TSimAccount {
    TDateTime Day;                  // the day the figures belong to
    int32_t Kaishi = 0;             // balance at the day's start
    int32_t Konyu = 0;              // the day's purchases
    int32_t Haraimodoshi = 0;       // the day's payouts
    int32_t Gendogaku = 0;          // what may still be bought: start + payouts - purchases
    int32_t KonyuKanouKensu = 0;    // lines that may still be bought today
    int32_t ReceiptNo = 0;          // the day's last receipt number
};

// One scripted answer; taken by the service's next vote, balance, deposit or login.
struct TSimScript {
    enum class TKind {
        Accept,     // only the lines at Indexes (0-based) may be bought
        Fail,       // nothing happens; the call answers Code
        Raise,      // the call throws
        LoseReply,  // the purchase is booked, the answer says nothing was bought
    };
    TKind Kind = TKind::Fail;
    std::vector<int> Indexes{};
    int32_t Code = 0;
};

struct TSimJournalEntry {
    TSimService Service;
    std::string Call;  // the service's name of the call
    int Lines = 0;     // bet lines handed over
    int32_t Result = 0;
};

struct TSimBetResult {
    int32_t Code = 0;
    int32_t Bought = 0;
    std::string Flags;  // one character per line, "0" bought
};

// Price of one bet line in yen (points x units x 100); 0 for a line that does
// not read as its layout or covers no combination.
int32_t SimLinePrice(TKaimeLayout layout, const std::string& line);

class TVoteSimulator {
public:
    static constexpr int32_t StartBalance = 100000;
    static constexpr int32_t DailyBetCount = 1000;

    // The figures of fileName, or a fresh account per service when it is
    // missing. Throws EInOutError when the file exists but cannot be read.
    explicit TVoteSimulator(std::string fileName);
    static std::string FileNameIn(const std::string& appDir);  // appDir + "/Data/VoteSimulator.ini"
    static std::string GoodCopyName(const std::string& fileName);  // fileName + ".good"
    static std::string DamagedName(const std::string& fileName);   // fileName + ".bad"

    // True while the file was damaged and no good copy could stand in:
    // purchases and deposits are refused, the accounts read as empty.
    bool Refusing() const { return refusing_; }
    // Why purchases are refused and how to start afresh.
    std::string RefusalText() const;

    // The account as of now: a new day (the JRA race day for IPAT and UMACA,
    // the calendar day for Rakuten) carries the balance over and starts the
    // day's purchases, payouts and count afresh.
    TSimAccount& Account(TSimService service);

    void Script(TSimService service, TSimScript script);
    // The next scripted answer of the service; Raise throws here. Accept
    // when none is queued.
    TSimScript NextScript(TSimService service);

    // Prices and books one batch; codes are stepOffset - reason (the first
    // refusal in line order). Saves the figures. While refusing, nothing is
    // booked, the refusal is shown and logged, and the code is
    // stepOffset + ipatGeneral.
    TSimBetResult Bet(TSimService service, TKaimeLayout layout, const std::vector<std::string>& lines,
                      const TSimScript& script, int32_t stepOffset);
    // Money moved in from the bank: start balance and limit go up. 0, or the
    // reason of a refusal with nothing changed: ipatLimitOver when the
    // figures cannot hold the sum, ipatGeneral while refusing. Throws when
    // the figures cannot be saved (then unchanged).
    int32_t Deposit(TSimService service, int32_t amount);
    // A payout paid into the account (for tests and settlement runs).
    void PayOut(TSimService service, int32_t amount);

    void Note(TSimService service, const std::string& call, int lines, int32_t result);
    std::vector<TSimJournalEntry> Journal;
    // Runs right after a purchase is booked and saved; a test stops the
    // program there by throwing.
    std::function<void()> AfterBooking;

    // Writes every account, then the last good copy; throws EInOutError when
    // it cannot write the file, and while refusing. A copy that cannot be
    // written is logged.
    void Save();
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    bool refusing_ = false;
    std::map<TSimService, TSimAccount> accounts_;
    std::map<TSimService, std::deque<TSimScript>> scripts_;

    void Load();
    void ReportRefusal(const std::string& operation) const;
};
