#pragma once
// Readers of the voting site's vote pages and the bodies sent back, for the
// vote page windows: the total-amount page (amount, bet codes, the list of
// bets), the result page (accepted codes, figures, receipt) and the WIN5
// records of the vote log. They work on the page's text alone, so tests run
// them on saved pages. Texts are CP932.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/DateTime.h"

// ASCII letters upper-cased; double-byte characters left as they stand.
std::string AnsiUpperCase(const std::string& text);

// The value of every form field named uu (the card credentials the site
// carries from page to page) replaced by asterisks of the same length.
std::string MaskUuValues(const std::string& html);

// One row of the list of bets on the total-amount page.
struct TKaimeInfoRow {
    std::string OrderNum, CourseRace, HorseCombi, Style, Amount;
    bool operator==(const TKaimeInfoRow&) const = default;
};

// The items of the VOTELIST of one upper-cased line.
std::vector<std::string> SplitVoteList(const std::string& line);
// The row of one item; false when the item has no order number.
bool ParseKaimeInfo(const std::string& item, TKaimeInfoRow& row);

// Total-amount or result page of normal bets.
struct TVotePage {
    bool Ok = false;
    int32_t Amount = 0;
    std::vector<std::string> Codes;  // upper-cased, in page order
    std::vector<TKaimeInfoRow> Rows;
    bool NoContent = false;  // "投票できる内容がありません。"
};
// umaca: the UMACA base address (codes of 27 characters, else 29).
TVotePage ReadGokeiNyuryokuPage(const std::string& documentInner, bool umaca);
TVotePage ReadKekkaBetCodePage(const std::string& documentInner, bool umaca);

struct TKekkaFigures {
    bool Ok = false;
    int32_t Bought = 0, Purchasable = 0, Balance = 0;
    std::string ReceiptNo = "????", ReceiptTime = "??:??";  // WIN5 only
};
// Normal result page; Ok false when "投票結果" or "受付番号" is missing.
TKekkaFigures ReadTohyoKekkaPage(const std::string& documentInner);

// One character per entry of lineIndexList: "0" when accepted, else "1".
std::string MakeKekkaFlags(const std::vector<std::string>& lineIndexList, const std::vector<std::string>& accepted);
// Positions 3-4 of each code.
std::vector<std::string> AcceptedIndexes(const std::vector<std::string>& codes);

// Body of pw_742_i.cgi: 255 code fields, then the site values and the amount.
std::string MakeGokeiSendBody(const std::vector<std::string>& codes, const std::map<std::string, std::string>& site,
                              const std::string& amount);

// ---- WIN5 ----

struct TWin5Page {
    bool Ok = false;
    int32_t Amount = 0;
    std::vector<std::string> Codes;  // 35 characters each
    std::vector<std::string> Lines;  // the upper-cased lines of the page
};
TWin5Page ListUpWin5BetCode(const std::string& documentInner);
TWin5Page ListUpWin5KekkaBetCode(const std::string& documentInner);
// WIN5 result page; Ok false when "投票結果" or "受付番号" is missing.
TKekkaFigures ReadWin5TohyoKekkaPage(const std::string& documentInner);

// 25 hexadecimal digits as bits, the first 90 kept. EConvertError on another digit.
std::string HexToMask(const std::string& hex);
// The first day from today on (at most 6 days ahead) whose weekday is ybcd
// (1 Sunday .. 7 Saturday; not a number counts as 1), as "yyyymmdd".
std::string Win5RaceDate(TDateTime today, const std::string& ybcd);
// The KOBELWIN5LOG001 record of one accepted code.
std::string MakeWin5TohyoLog(const std::string& code, const std::string& receiptNo, const std::string& receiptTime,
                             TDateTime voteDate, const std::string& ybcd);

// Body of pw_763_i.cgi: 50 code fields, then the WIN5 keys and the amount.
std::string MakeWin5SendBody(const std::vector<std::string>& codes, const std::map<std::string, std::string>& site,
                             const std::string& ybcd, const std::string& amount);
