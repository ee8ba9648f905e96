#pragma once
// The short ticket texts of the automatic mode's reports: combinations,
// tickets with their amounts, the listing of sent bet lines with their
// accepted marks, and the race heading of the notices. Bet lines are read
// with the bet-line readers of the voting folder, so a line that is not a
// bet line is an error, never a guessed ticket.
#include <cstdint>
#include <string>
#include <vector>

#include "voting/ClassTohyoKaime.h"

// Combination text of bet type t: course codes up to 10 (or not a number)
// use the JRA bet types 1-8, above 10 the regional ones 1-9. "3-5" 枠連,
// "03-05" 馬連, "3>5" regional 枠単; empty for other bet types.
std::string FormatKumiban(uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3, const std::string& courseCode);

// Course name, race number, track, distance and, on a second line, the time
// of the clock: "東京11R芝2400m\r\n(10:31)".
std::string MakeRaceHeaderText(const std::string& courseCode, uint8_t raceNo, uint8_t trackCode, int distance);

// A label cut and filled with blanks to 8 bytes, never inside a character.
std::string KaimeLabel8(const std::string& label);

class TAutoHandleKaimeText {
public:
    uint8_t MailKetaKubun = 0;  // 0: amounts end in "円", 1: they do not
    // The run's vote results, one entry per batch sent; read by the marks.
    const std::vector<_TohyoKekkaWork>* KekkaList = nullptr;

    std::string MakeKaimeText(const std::string& label, uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3,
                              int64_t kingaku, const std::string& courseCode) const;
    // JRA bet types 1-8.
    std::string MakeNagashiKaimeText(const std::string& label, const std::string& first, uint8_t kakeshiki,
                                     int64_t kingaku, const std::string& second, const std::string& aite) const;
    // Regional bet types 1-9; x the second or the partners, y the partners.
    std::string MakeNagashiKaimeTextNAR(const std::string& label, const std::string& first, uint8_t narKakeshiki,
                                        int64_t kingaku, const std::string& x, const std::string& y) const;
    std::string LineToKaimeTextJRA(const std::string& line, uint8_t kakeshiki, int64_t kingaku) const;
    std::string LineToNagashiTextJRA(const std::string& line, uint8_t kakeshiki, int64_t kingaku) const;
    std::string LineToKaimeTextNAR(const std::string& line, uint8_t narKakeshiki, int64_t kingaku) const;
    std::string LineToNagashiTextNAR(const std::string& line, uint8_t narKakeshiki, int64_t kingaku) const;
    // One line per bet line in the order sent, up to the first line that is
    // not a bet line; "（買い目リストを作成できない）" when any fails.
    std::string MakeKaimeListTextJRA(const std::vector<std::string>& lines) const;
    std::string MakeKaimeListTextNAR(const std::vector<std::string>& lines) const;
    // "○" when line i (0-based, in the order sent) was accepted, else "×".
    // ERangeError for a batch beyond the results.
    std::string GetTohyoKekkaMark(size_t index, size_t linesPerBatch = 50) const;

private:
    std::string AmountText(int64_t kingaku) const;
};
