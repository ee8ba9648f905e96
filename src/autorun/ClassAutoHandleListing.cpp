/*
 * Writes down what a run bought: it turns the tickets and merged bet lines held by TTohyoKaime
 * into text files, run-log lines and, in a simulation, HTML lines about hits. The race listing,
 * the substitute pairs and the statistics build up between calls until their Clear methods empty
 * them. Pairs recorded with AddDaiyo reach the merged listing through OutputDaiyoList.
 * AddTekichuHtml adds to the sums per bet type, and AddClosingHtml turns those sums into rates at
 * the end. MakeChakujunText stands apart: it reads the finishing order from the database.
 */
#include "autorun/ClassAutoHandleListing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/ClassConfig.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "platform/Cp932.h"
#include "platform/Database.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "race/ClassHaito.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitKaimeLine.h"

namespace {

const std::string kEq32(32, '=');
const std::string kEq40(40, '=');
const std::string kDash28(28, '-');
const char* const kLogHeader = " 賭式   買い目         金額";
const char* const kDaiyoText = "代用馬券適用買い目有り";

// Right-aligned in 9 bytes with the tail counted in: 1200 with a two-byte 円 takes 6 bytes and gets
// 3 blanks in front. A longer text loses its end, not its leading digits.
std::string AmountText(int64_t yen, const char* tail) { return FitBytes(std::to_string(yen) + tail, 9, false); }

std::string TotalLine(int64_t count, int64_t amount) {
    return "合計件数：" + std::to_string(count) + "    " + "購入金額：" + std::to_string(amount) + "円";
}

// Characters pos (from 1) to pos + len - 1 of a bet line; a line too short
// for them is not a bet line.
std::string LineField(const std::string& line, size_t pos, size_t len) {
    // pos counts from 1, hence the - 1: position 66 with length 5 needs a line of at least 70
    // bytes. The check comes first because substr would quietly return a shorter piece.
    if (line.size() < pos - 1 + len) throw EConvertError("買い目データが不正です : " + line);
    return line.substr(pos - 1, len);
}

// Text that is no number and a negative number raise the same error as a short line, so callers
// get a value of 0 or more or an exception.
int32_t LineNumber(const std::string& line, size_t pos, size_t len) {
    int32_t v = 0;
    if (!TryStrToInt32(LineField(line, pos, len), v) || v < 0)
        throw EConvertError("買い目データが不正です : " + line);
    return v;
}

// A number as typed that is above 0.
bool Counts(const std::string& text) {
    // The whole text has to be a number: strtod must stop exactly at its end, so 5倍 does not
    // count, and neither does an empty box or 0.
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && v > 0;
}

// ⌈d / 2⌉ full-width blanks; none when d is not positive.
std::string HalfPad(int64_t d) { return d > 0 ? ZenkakuSpaces(static_cast<int>((d + 1) / 2)) : std::string(); }

// Pads only: a text already at or over the width comes back whole, so a large figure widens its
// column rather than losing digits.
std::string Width(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

// With left true the text stands at the left and the blanks follow it; with left false they go in
// front. Cutting comes first and does not split a character at byte n, so a cut text can fall one
// byte short and is then filled like any other short text.
std::string FitBytes(const std::string& text, size_t n, bool left) {
    std::string out = text.substr(0, Cp932PrefixLength(text, n));
    if (out.size() < n) {
        if (left)
            out.resize(n, ' ');
        else
            out.insert(0, n - out.size(), ' ');
    }
    return out;
}

TAutoHandleListing::TAutoHandleListing(TAutoHandle& run, TTohyoKaime& kaime) : run_(run), kaime_(kaime) {}

// Exactly one of time stamp and indent is set: headings and results are timed, detail rows are
// indented below them.
void TAutoHandleListing::Log(const std::string& text, bool timed) { run_.AddScreenLog(text, 0, timed, !timed); }

// The race number is not padded here, unlike in the file names, where race 5 becomes 05.
std::string TAutoHandleListing::RaceTitle(const std::string& courseCode, uint8_t raceNo) const {
    return KeibajoName(courseCode) + std::to_string(raceNo) + "Rの買い目";
}

// Needed before the first OutputKaimeList of a race: that method writes the heading only into an
// empty race list and adds to the counters, so the previous race's rows and sums would otherwise
// run on.
void TAutoHandleListing::ClearRaceKaimeList() {
    RaceKaimeList.clear();
    RaceKaimeCount = 0;
    RaceKaimeAmount = 0;
}

// Day, course, race and condition number make up the name, so a second listing of the same
// condition in the same race goes to the same path.
std::string TAutoHandleListing::KaimeListFile(const std::string& courseCode, uint8_t raceNo, int32_t row) const {
    char no[8];
    std::snprintf(no, sizeof no, "%.2d", raceNo);
    return run_.AutoFolder + "/Auto" + FormatDateTime("yymmdd", run_.KaisaiDate) + "_" + KeibajoName(courseCode) +
           no + "R_" + std::to_string(row) + ".txt";
}

// The PatNo part and the _Nagashi ending keep an account's listing from landing on a condition's
// file when both numbers are equal.
std::string TAutoHandleListing::MatomeListFile(const std::string& courseCode, uint8_t raceNo, int32_t patNo) const {
    char no[8];
    std::snprintf(no, sizeof no, "%.2d", raceNo);
    return run_.AutoFolder + "/Auto" + FormatDateTime("yymmdd", run_.KaisaiDate) + "_" + KeibajoName(courseCode) +
           no + "R_PatNo" + std::to_string(patNo) + "_Nagashi.txt";
}

// Lists one condition's tickets three ways: KaimeList becomes the file, RaceKaimeList collects
// rows across calls, and the local lines go to the log. With no tickets it returns before touching
// them, so KaimeList keeps the text of the earlier call.
void TAutoHandleListing::OutputKaimeList(const std::string& courseCode, uint8_t raceNo, int32_t row,
                                         uint8_t jokenKakeshiki) {
    if (kaime_.KaimeCount <= 0) return;
    const std::string title = RaceTitle(courseCode, raceNo);
    KaimeList = {kEq32, title, kEq32, "", "条件No. = " + std::to_string(row), "賭式 = " + BetTypeName(jokenKakeshiki),
                 ""};
    // Only the first condition with tickets writes the race heading; later ones find the list
    // filled and append their rows below.
    if (RaceKaimeList.empty()) RaceKaimeList = {kEq32, title, kEq32, ""};

    struct TLine {
        std::string Text;
        bool Daiyo;
    };
    std::vector<TLine> lines;
    int64_t count = 0, amount = 0;
    for (int32_t i = 0; i < kaime_.KaimeCount; ++i) {
        const TTohyoKaimeItem& k = kaime_.Kaime.at(static_cast<size_t>(i));
        // A ticket with 0 units gets no row and stays out of count and amount.
        if (k.Units == 0) continue;
        // A ticket whose type differs from the condition's planned type is a substitute. It is
        // marked [*] in the listings but [代] in the log, which is why lines keeps the body without
        // a mark.
        const bool daiyo = k.Kakeshiki != jokenKakeshiki;
        // One unit is 100 yen, so 12 units give 1200. The cast comes before the multiplication so
        // that the product is formed in 64 bits.
        const int64_t yen = static_cast<int64_t>(k.Units) * 100;
        const std::string body =
            FitBytes(BetTypeName(k.Kakeshiki), 6, true) + " " +
            FitBytes(MaskToKumibanText(k.Kakeshiki, {MakeUmabanFlag(k.Umaban1), MakeUmabanFlag(k.Umaban2),
                                                     MakeUmabanFlag(k.Umaban3)}),
                     8, true) +
            "  " + AmountText(yen, "円");
        KaimeList.push_back(body + (daiyo ? "[*]" : ""));
        RaceKaimeList.push_back(body + (daiyo ? "[*]" : ""));
        lines.push_back({body, daiyo});
        ++count;
        amount += yen;
    }
    // The race counters grow over several conditions, while the total line of the file below
    // covers this condition alone.
    RaceKaimeCount += count;
    RaceKaimeAmount += amount;

    for (const std::string& t : {kEq40, title, kEq40, std::string(kLogHeader), kDash28}) Log(t, true);
    for (const TLine& l : lines) Log(" " + l.Text + " " + (l.Daiyo ? "[代]" : ""), false);

    KaimeList.push_back("");
    KaimeList.push_back(TotalLine(count, amount));
    ForceDirectories(run_.AutoFolder);
    WriteFileAtomic(KaimeListFile(courseCode, raceNo, row), JoinLinesCrLf(KaimeList));

    if (run_.RunMode == 2) {
        Log("投票結果 …… 正常", true);
        Log("投票金額 = " + std::to_string(amount) + "円", true);
    }
    run_.SaveScreenLog();
}

// Rewrites each fixed-column bet line of one account as readable text and adds up lines and yen on
// the way. A malformed line raises from LineField or LineNumber; by then the heading is already in
// the log, but the file is not written.
void TAutoHandleListing::OutputMatomeList(const std::string& courseCode, uint8_t raceNo, int32_t patNo) {
    if (kaime_.MatomeList.empty() || kaime_.MatomeList.front().empty()) return;
    int32_t jo = 0;
    // A numeric course code above 10 selects the NAR layout; a code that is not a number falls
    // back to the other one. Column positions, type names and separators below all hang on this
    // flag.
    const bool nar = TryStrToInt32(courseCode, jo) && jo > 10;
    // The masks start 18 columns apart (12, 30, 48), or 24 apart in the NAR layout (12, 36, 60),
    // and the unit field follows one step after the last: 48 + 18 = 66, 60 + 24 = 84. With its 5
    // digits a line needs at least 70 or 88 bytes.
    const size_t typePos = nar ? 10 : 11, maskLen = nar ? UmabanMaskLengthNar : UmabanMaskLength;
    const std::array<size_t, 3> maskPos = nar ? std::array<size_t, 3>{12, 36, 60} : std::array<size_t, 3>{12, 30, 48};
    const size_t unitPos = nar ? 84 : 66;

    // Outside the NAR layout patNo is used directly as an index into IpatCodes, so it must be a
    // valid slot there. Without a configuration the account name stays empty.
    const std::string koza = nar ? std::string("楽天銀行") : (gConfig ? gConfig->IpatCodes[patNo].Name : std::string());
    const std::string title = RaceTitle(courseCode, raceNo);
    MatomeList = {kEq32, title, kEq32, ""};
    for (const std::string& t : {kEq40, title + "　投票口座 " + koza, kEq40, std::string(kLogHeader), kDash28})
        Log(t, true);

    int64_t count = 0, amount = 0;
    for (const std::string& line : kaime_.MatomeList) {
        // The first empty line ends the used part; lines after it are not read.
        if (line.empty()) break;
        const int t = LineNumber(line, typePos, 1);
        const std::array<std::string, 3> masks = {LineField(line, maskPos[0], maskLen),
                                                  LineField(line, maskPos[1], maskLen),
                                                  LineField(line, maskPos[2], maskLen)};
        const int64_t units = LineNumber(line, unitPos, 5);
        const std::string amountText = AmountText(units * 100, "円 ");
        const std::string name = FitBytes(nar ? NarBetTypeName(t) : BetTypeName(t), 6, true);
        const std::string sep = nar ? NarKaimeSeparator(t) : KaimeSeparator(t);
        std::string text;
        // Types up to 2 are one ticket per line, so the stake is simply units times 100.
        if (t <= 2) {
            text = " " + name + " " + FitBytes(MaskToKumibanText(t, masks), 8, true) + "  " + amountText + " ";
            amount += units * 100;
        } else {
            std::string kumi;
            // Types with three parts start at 7, or at 8 in the NAR numbering. The line costs its
            // units once per flag in the third mask: 2 units with 4 flags there make 2 * 100 * 4 =
            // 800 yen. The row shows the price of one ticket, 200 yen, while the total takes the
            // full 800.
            if (t >= (nar ? 8 : 7)) {
                kumi = FlagsToList(masks[0]) + sep + FlagsToList(masks[1]) + sep + FlagsToList(masks[2]);
                amount += units * 100 * CountFlags(masks[2]);
            } else {
                // For a two-part type the partner horses sit in the second mask in the NAR layout
                // and in the third otherwise. Both the printed numbers and the amount depend on
                // picking the right one.
                const std::string& aite = nar ? masks[1] : masks[2];
                kumi = FlagsToList(masks[0]) + sep + FlagsToList(aite);
                amount += units * 100 * CountFlags(aite);
            }
            text = " " + name + "流し" + amountText + kumi + "  ";
        }
        MatomeList.push_back(text);
        Log(text, false);
        // Counts bet lines, not tickets: a line with 4 partners still adds 1.
        ++count;
    }
    // Has to run after the rows and before the total, since it appends to the MatomeList that this
    // method reset at its start.
    OutputDaiyoList();
    MatomeList.push_back("");
    MatomeList.push_back(TotalLine(count, amount));
    ForceDirectories(run_.AutoFolder);
    WriteFileAtomic(MatomeListFile(courseCode, raceNo, patNo), JoinLinesCrLf(MatomeList));

    // Test mode mails the finished listing as kind 2, the vote report, with the same text that
    // went into the file.
    if (run_.View().TestMode() && run_.Config().MailEnabled)
        run_.SendReportMail(2, KeibajoName(courseCode) + std::to_string(raceNo) + "R_" + std::to_string(patNo),
                            JoinLinesCrLf(MatomeList));
    if (run_.RunMode == 2) {
        Log("投票結果 …… 正常", true);
        Log("投票金額 = " + std::to_string(amount) + "円", true);
    }
    run_.SaveScreenLog();
}

void TAutoHandleListing::ClearDaiyoList() { DaiyoList = {}; }

// Keeps each pair once, in order of first use: the search meets an equal pair before it meets the
// first free (0, 0) slot. With all 10 slots taken, a new pair is dropped without a message.
void TAutoHandleListing::AddDaiyo(uint8_t planned, uint8_t substitute) {
    for (auto& pair : DaiyoList) {
        if (pair[0] == planned && pair[1] == substitute) return;
        if (pair[0] == 0 && pair[1] == 0) {
            pair = {planned, substitute};
            return;
        }
    }
}

void TAutoHandleListing::OutputDaiyoList() {
    for (const auto& pair : DaiyoList) {
        if (pair[0] == 0 && pair[1] == 0) break;
        const std::string text = " " + BetTypeName(pair[0]) + "→" + BetTypeName(pair[1]) + " " + kDaiyoText;
        MatomeList.push_back(text);
        Log(text, false);
    }
}

// Gives the same pairs as OutputDaiyoList in one text, each line closed by CRLF; empty when no
// substitute was recorded.
std::string TAutoHandleListing::GetDaiyoText() const {
    std::string text;
    for (const auto& pair : DaiyoList) {
        if (pair[0] == 0 && pair[1] == 0) break;
        text += BetTypeName(pair[0]) + "→" + BetTypeName(pair[1]) + " " + kDaiyoText + "\r\n";
    }
    return text;
}

// ---- Hit information ----------------------------------------------------------

void TAutoHandleListing::TekichuAdd(const std::string& line) {
    // Without a list the line is dropped, so callers that only use this method need no test of
    // their own.
    if (TekichuList) TekichuList->push_back(line);
}

void TAutoHandleListing::ClearTekichuStat() { TekichuStat = {}; }

void TAutoHandleListing::AddKonyuJokenHtml(const TKonyuJokenState& s) {
    TekichuAdd(HtmlDiv("購入条件"));
    TekichuAdd(HtmlDiv(""));
    TekichuAdd(HtmlDiv("対象指数：" + s.SisuText));

    int32_t kingaku = 0;
    // The amount is free text from the editor; what cannot be read as a 32-bit integer is shown as
    // 0円 instead of raising.
    if (!TryStrToInt32(s.KingakuText, kingaku)) kingaku = 0;
    const std::string yen = FormatThousands(kingaku) + "円";
    switch (s.Haibun) {
        case 0: TekichuAdd(HtmlDiv("均等買い　単価" + yen)); break;
        case 1: TekichuAdd(HtmlDiv("的中率買い　単価" + yen)); break;
        case 2: TekichuAdd(HtmlDiv("均等払い戻し　配分合計金額" + yen)); break;
        default: break;
    }

    // The order of the tests sets the precedence: the statistics file wins over the modified win
    // rate, and that over the index used as win rate. The formula is named only when none of them
    // is on or there is no configuration.
    if (gConfig && gConfig->TanshoRitsuSisuFile)
        TekichuAdd(HtmlDiv(gConfig->TanshoRitsuSisuFileHensoku ? "統計単勝率（変則）を使用" : "統計単勝率を使用"));
    else if (gConfig && gConfig->TanshoRitsuHensoku)
        TekichuAdd(HtmlDiv("変則単勝率を使用"));
    else if (gConfig && gConfig->UseSisuAsTanshoritsu)
        TekichuAdd(HtmlDiv("指数を単勝率として使用"));
    else
        TekichuAdd(HtmlDiv("単勝率計算式：" + s.SikiText));

    TekichuAdd(HtmlDiv(s.YosoOdds ? "予測オッズを使用" : "リアルオッズを使用"));
    if (s.HoseiNyuryoku) TekichuAdd(HtmlDiv("補正入力値を使用"));
    if (s.ChoseiOption == 1) TekichuAdd(HtmlDiv("平均的中率× " + s.ChoseiText1 + "を誤差として的中率から減算"));
    if (s.ChoseiOption == 2) TekichuAdd(HtmlDiv("的中率× " + s.ChoseiText2 + "を誤差補正した的中率として扱う"));

    const TJokenRangeState& tr = s.TekichuRitsu;
    if (s.HeikinTekichuRitsu)
        AddJokenRangeHtml("平均的中率", "", tr.Lower, tr.Upper, tr.Range);
    else
        AddJokenRangeHtml("的中率", "％", tr.Lower, tr.Upper, tr.Range);
    AddJokenRangeHtml("期待値", "％", s.Kitaichi.Lower, s.Kitaichi.Upper, s.Kitaichi.Range);
    AddJokenRangeHtml("評価値", "", s.Hyoukachi.Lower, s.Hyoukachi.Upper, s.Hyoukachi.Range);
    AddJokenRangeHtml("オッズ", "倍", s.Odds.Lower, s.Odds.Upper, s.Odds.Range);
    const TJokenRangeState& g = s.TekichuRitsuGokei;
    if (s.TanHeikin)
        AddJokenRangeHtml("的中率合計（単勝平均的中率×ｎ）", "", g.Lower, g.Upper, g.Range);
    else
        AddJokenRangeHtml("的中率合計", "％", g.Lower, g.Upper, g.Range);
    AddJokenRangeHtml("期待値合計", "％", s.KitaichiGokei.Lower, s.KitaichiGokei.Upper, s.KitaichiGokei.Range);
}

// Shows only limits above 0, and no line when none is left. With オッズ, 倍, 5 and 20 the range box
// gives オッズ：5倍以上20倍未満; without the box the upper limit is ignored and the line ends at 以上.
void TAutoHandleListing::AddJokenRangeHtml(const std::string& label, const std::string& unit,
                                           const std::string& lower, const std::string& upper, bool range) {
    const bool lo = Counts(lower), up = Counts(upper);
    std::string text;
    if (range) {
        if (lo || up) {
            text = label + "：";
            if (lo) text += lower + unit + "以上";
            if (up) text += upper + unit + "未満";
        }
    } else if (lo) {
        text = label + "：" + lower + unit + "以上";
    }
    if (!text.empty()) TekichuAdd(HtmlDiv(text));
}

// The picture links of the header would point to the maker's web pictures;
// the block stays empty in its place between the conditions and the races.
void TAutoHandleListing::AddHeaderHtml(const TKonyuJokenState&) {}

void TAutoHandleListing::AddTekichuHtml(const std::string& courseCode, uint8_t raceNo, uint8_t kakeshiki) {
    if (!TekichuJohoShutsuryoku || !TekichuList) return;
    // Keeps the type inside TekichuStat, whose 9 slots are indexed by bet type with slot 0 unused.
    if (kakeshiki < 1 || kakeshiki > 8) return;
    THaito haito;
    if (haito.FindRace(courseCode, raceNo, run_.KaisaiDate) != 0) return;

    int32_t payout = 0;
    std::string kumi;
    // Stops at the first ticket with a payout other than 0, so one call counts at most one hit
    // even if several tickets won. A negative payout ends the search too.
    for (int32_t i = 0; i < kaime_.KaimeCount && payout == 0; ++i) {
        const TTohyoKaimeItem& k = kaime_.Kaime.at(static_cast<size_t>(i));
        if (k.Units == 0) continue;
        payout = haito.GetHaraimodoshi(k.Kakeshiki, k.Umaban1, k.Umaban2, k.Umaban3);
        if (payout > 0)
            kumi = MaskToKumibanText(k.Kakeshiki, {MakeUmabanFlag(k.Umaban1), MakeUmabanFlag(k.Umaban2),
                                                   MakeUmabanFlag(k.Umaban3)});
    }
    // An unreadable payout row is no result: the race is neither shown nor counted.
    if (payout < 0) return;

    // The sums go under the condition's bet type, even when the winning ticket is of a substitute
    // type.
    TTekichuStatWork& st = TekichuStat.at(kakeshiki);
    st.Konyu += 100 * static_cast<int64_t>(kaime_.KaimeCount);
    st.Haraimodoshi += payout;
    st.RaceCount += 1;
    if (payout > 0) st.TekichuCount += 1;
    if (payout <= 0) return;

    char no[8];
    std::snprintf(no, sizeof no, "%.2d", raceNo);
    const std::string title = KeibajoName(courseCode) + no + "R";
    bool held = false;
    // A race can be hit under several conditions; its heading is written only if no identical line
    // is in the list yet.
    for (const std::string& l : *TekichuList) held = held || l == title;
    if (!held) {
        TekichuList->push_back("<br /><br />");
        TekichuList->push_back(title);
    }
    const std::string text = BetTypeName(kakeshiki) + kumi;
    // Only measures the width; the printed payout comes from FormatHaitoHtml. If text and value
    // take 13 bytes together, 7 remain, which HalfPad rounds up to 4 full-width blanks.
    const std::string value = FormatThousands(payout);
    TekichuList->push_back("<br />");
    TekichuList->push_back(text + HalfPad(20 - static_cast<int64_t>((text + value).size())) +
                           FormatHaitoHtml(kakeshiki, payout));
}

void TAutoHandleListing::AddClosingHtml() {
    TekichuAdd("<br />");
    TekichuAdd("<br />");
    for (int b : {1, 2, 4, 5, 6, 7, 8}) {
        const TTekichuStatWork& st = TekichuStat.at(static_cast<size_t>(b));
        // With no races or no purchases the rates show 0.0 instead of dividing by zero. 3 hits in
        // 8 races give 37.5; 2400 yen back on 3000 yen give 80.
        const double hit = st.RaceCount == 0 ? 0.0 : st.TekichuCount * 100.0 / st.RaceCount;
        const std::string hitText = Width(FormatThousands(hit, 1), 4);
        const std::string back = st.Konyu == 0 ? Width(FormatThousands(0.0, 1), 5) + "％"
                                               : FormatRitsuHtml(static_cast<double>(st.Haraimodoshi) * 100.0 /
                                                                 static_cast<double>(st.Konyu));
        const std::string konyu = FormatThousands(st.Konyu), harai = FormatThousands(st.Haraimodoshi);
        TekichuAdd(HtmlDiv("・" + BetTypeName(b)));
        TekichuAdd(HtmlDiv("　購入金額計" + HalfPad(8 - static_cast<int64_t>(konyu.size())) + konyu + "円　" +
                           "払戻金額計" + HalfPad(8 - static_cast<int64_t>(harai.size())) + harai + "円  "));
        TekichuAdd(HtmlDiv("　的中率" + hitText + "％　" + "回収率" + back));
    }
}

// ---- Finishing order ----------------------------------------------------------

std::string TAutoHandleListing::MakeChakujunText(const std::string& courseCode, uint8_t raceNo, int runnerCount,
                                                 TDateTime date) {
    struct TSlot {
        int64_t Place = 0;
        std::string Name;
    };
    std::array<TSlot, 10> slots{};
    // Up to five places, fewer with fewer runners, start as 未確定 and are overwritten by the rows
    // found. With 4 runners and 3 rows the last line reads 4着 未確定. The other slots leave room for
    // dead heats, which can bring more than five rows.
    for (int i = 1; i <= std::min(runnerCount, 5); ++i) slots.at(static_cast<size_t>(i - 1)) = {i, "未確定"};

    // Saves after each line, so the log file shows how far the lookup got if it breaks off.
    auto logSave = [this](const std::string& text) {
        Log(text, true);
        run_.SaveScreenLog();
    };
    logSave("テーブル参照開始");
    try {
        logSave("開催年月日：" + DateToStr(date));
        logSave("競馬場コード：" + courseCode);
        logSave("レース番号：" + std::to_string(raceNo));
        if (!dmdQV) throw EDatabaseError("データモジュールがありません");
        TStatement q(dmdQV->conRacese,
                     "select 確定着順, 馬名 from 馬毎レース情報 where 開催年月日 = :開催年月日 and 競馬場コード = "
                     ":競馬場コード and レース番号 = :レース番号 and 確定着順 <> 0 and 確定着順 <= 5 order by 確定着順, "
                     "馬番");
        q.SetParam("開催年月日", TDbValue(date));
        q.SetParam("競馬場コード", TDbValue(courseCode));
        q.SetParam("レース番号", TDbValue(static_cast<int64_t>(raceNo)));
        size_t k = 0;
        while (q.Step()) {
            ++k;
            const int64_t place = q.GetInt64(0);
            const std::string name = q.GetString(1);
            // Slots are filled by row order, not by place: two winners take the first two slots,
            // both with place 1. Rows past the tenth are logged but left out of the text.
            if (k <= slots.size()) slots.at(k - 1) = {place, name};
            logSave(std::to_string(k) + "頭目 確定着順：" + std::to_string(place) + "着");
            logSave(std::to_string(k) + "頭目 馬名：" + name);
        }
        logSave("着順情報文字列生成");
        std::string text = "[着順]";
        for (const TSlot& s : slots) {
            if (s.Place == 0) break;
            text += "\r\n" + std::to_string(s.Place) + "着" + " " + s.Name;
        }
        logSave("テーブル参照終了");
        return text;
    } catch (const std::exception& e) {
        logSave("テーブル参照終了");
        // A success returns at least the [着順] heading, so an empty text tells the caller that the
        // lookup failed.
        logSave(std::string("本文構成（着順情報）処理時エラー（") + e.what() + "）");
        return {};
    }
}
