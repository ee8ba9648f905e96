/*
 * Searches the normal-bet history, sums it per race and in total, and turns the results into grid
 * texts; it also fills the condition lists of the window. A search collects day-file lines in
 * Work, either for the whole period or for the days of the races a database query found. The lines
 * become tickets in Details, which Aggregate sums into Races and Totals, and the row functions
 * read these afterwards. Work, RaceKeys and Details share one order, date, course and race number,
 * and both the matching of tickets to races and the lookup of one race's tickets depend on it.
 */
#include "voting/UnitShushiKanriSearch.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "platform/DatabaseTable.h"
#include "platform/Exceptions.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"

namespace {

constexpr const char* Caption = "QVVALMOR";

// Serves the list functions outside the class, which pass the whole operation text. Inside
// TShushiKanriSearch the same name means the member of the core, which puts the family's log name
// in front.
void Report(const char* operation, const std::string& message) {
    if (gErrorLog) gErrorLog->Error(-999, operation, "", message);
}

void Box(const std::string& text, TMsgIcon icon) { UiServices().MessageBox(text, Caption, icon, TMsgButtons::OK); }

const char* Prefix(int kind) { return kind == 0 ? "skjra" : "sknar"; }

// Pads to two digits, 7 to "07", so that race numbers compared as text keep their numeric order:
// "09" comes before "10", while "9" would come after it.
std::string Two(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", n);
    return buf;
}

// The same layout as the entries of RaceKeys and the first 12 characters of a work line: race 7 of
// course "05" on 2024-12-31 gives "202412310507".
std::string RaceKey(const _DetailBetInfo& d) { return d.RaceDate + d.Course + Two(d.RaceNo); }

// Throws without a data module; the callers of FillMaster catch this, log it and treat the list as
// failed.
TDatabase& CodeConnection() {
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    return dmdQV->conCode;
}

// Blank item, then one item per row of a code table with its code; false
// (after the box) when the table is empty. maxRows 0: every row.
template <typename T, typename Get>
bool FillMaster(TRaceList& list, std::vector<T>& codes, const char* table, const char* nameColumn,
                const char* emptyMessage, Get code, size_t maxRows = 0) {
    // The list and its codes grow in step, so the chosen index finds its code in the vector. Index
    // 0 is the blank item with an empty or zero code.
    list.Clear();
    codes.clear();
    list.Add("");
    codes.push_back(T{});
    TTable t(CodeConnection(), table, "PrimaryKey");
    t.SetReadOnly(true);
    t.Open();
    if (t.Eof()) {
        list.ItemIndex = 0;
        UiServices().MessageBox(emptyMessage, Caption, TMsgIcon::Error, TMsgButtons::OK);
        return false;
    }
    // codes already holds the blank item's entry, hence <= and not <. With maxRows 30 the loop
    // goes on while codes has 1 to 30 entries, which lets in 30 rows and ends with 31 items.
    for (; !t.Eof() && (maxRows == 0 || codes.size() <= maxRows); t.Next()) {
        list.Add(t.GetString(nameColumn));
        codes.push_back(code(t));
    }
    list.ItemIndex = 0;
    return true;
}

bool FillTextMaster(TRaceList& list, std::vector<std::string>& codes, const char* table, const char* message,
                    const char* operation) {
    try {
        // The code column has the same name as the table, so one argument serves for both. A
        // database failure is logged and gives false like an empty table, but without a box.
        return FillMaster(list, codes, table, "名称", message,
                          [table](const TTable& t) { return t.GetString(table); });
    } catch (const std::exception& e) {
        Report(operation, e.what());
        return false;
    }
}

bool FillIntMaster(TRaceList& list, std::vector<int>& codes, const char* table, const char* nameColumn,
                   const char* message, const char* operation) {
    try {
        return FillMaster(list, codes, table, nameColumn, message,
                          [table](const TTable& t) { return static_cast<int>(t.GetInteger(table)); });
    } catch (const std::exception& e) {
        Report(operation, e.what());
        return false;
    }
}

}  // namespace

// ---- Lists ----

void SetJomeiItems(TShushiKanriLists& lists) { TRace::SetJomeiCombo(lists.Area, lists.Jomei, lists.JomeiCodes); }

// Fills the track list in its coarse or detailed form: 0 when done, -900 when the detailed table
// is empty or cannot be read. The coarse form does not use the database here.
int SetTrackItems(TShushiKanriLists& lists, bool detailed) {
    if (!detailed) {
        TRace::SetTrackCombo(lists.Track);
        lists.Track.ItemIndex = 0;
        // Coarse tracks are searched by their index, not by a code. The zeros keep the codes as
        // long as the list, so an index taken from it stays in range.
        lists.TrackCodes.assign(lists.Track.Items.size(), 0);
        return 0;
    }
    try {
        return FillMaster(lists.Track, lists.TrackCodes, "トラックコード", "名称", "トラックマスタがありません",
                          [](const TTable& t) { return static_cast<int>(t.GetInteger("トラックコード")); }, 30)
                   ? 0
                   : -900;
    } catch (const std::exception& e) {
        Report("投票履歴 - 競馬場コンボ構成", e.what());
        return -900;
    }
}

// Fills the lists one after another and stops at the first that fails, so one missing table does
// not bring up a box for each list after it. The lists not reached stay as they were.
void SetComboItems(TShushiKanriLists& lists, bool trackDetail) {
    lists.Area.Clear();
    for (const char* a : {"", "中央", "地方"}) lists.Area.Add(a);
    lists.Area.ItemIndex = 0;
    // The courses are built from the area list, so the area must be filled and set to its blank
    // item first.
    SetJomeiItems(lists);
    if (!FillTextMaster(lists.Grade, lists.GradeCodes, "グレードコード", "グレードマスタがありません",
                        "投票履歴 - グレードコンボ構成"))
        return;
    // This grade is added after the table's own rows. Its code has to be pushed along with the
    // item, or the index of the last item would have no code.
    lists.Grade.Add("Ｌ");
    lists.GradeCodes.push_back("L");
    if (!FillIntMaster(lists.Juryo, lists.JuryoCodes, "重量種別コード", "名称", "重量種別マスタがありません",
                       "投票履歴 - 重量種別コンボ構成"))
        return;
    if (!FillIntMaster(lists.Shubetsu, lists.ShubetsuCodes, "競走種別コード", "略名(8文字)",
                       "競走種別マスタがありません", "投票履歴 - 競走種別コンボ構成"))
        return;
    std::vector<int32_t> joken(7);
    TRace::SetJokenCombo(lists.Joken, joken);
    lists.Joken.ItemIndex = 0;
    lists.JokenCodes.assign(joken.begin(), joken.end());
    if (!FillTextMaster(lists.Kigo, lists.KigoCodes, "競走記号コード", "競走記号マスタがありません",
                        "投票履歴 - 競走記号コンボ構成"))
        return;
    if (SetTrackItems(lists, trackDetail) != 0) return;
    if (!FillIntMaster(lists.Baba, lists.BabaCodes, "馬場状態コード", "名称", "馬場状態マスタがありません",
                       "投票履歴 - 馬場状態コンボ構成"))
        return;
    FillIntMaster(lists.Weather, lists.WeatherCodes, "天候コード", "名称", "天候マスタがありません",
                  "投票履歴 - 天候コンボ構成");
}

// Whether a track condition can be chosen for the selected track. In the coarse list any item but
// the blank one allows it; in the detailed list the code decides, so 26 and 29 allow it while 27
// and 28 do not.
bool BabaEnabledFor(bool detailed, int trackIndex, int trackCode) {
    if (!detailed) return trackIndex > 0;
    if (trackIndex <= 0) return false;
    return (trackCode >= 10 && trackCode <= 26) || trackCode == 29 || (trackCode >= 51 && trackCode <= 59);
}

// ---- Texts ----

std::string GetHohoName(int kakeshiki, const std::string& hoshiki) {
    // Looks up the method's name in the table of the bet type, because the same character means
    // different things: '3' is 流し for types 3 to 5, 1着流し for 6 and 軸1頭流し for 7. Types without a
    // table, such as 1 and 2, give an empty text.
    struct TLabel {
        char Code;
        const char* Name;
    };
    static const std::vector<TLabel> Renpuku = {{'1', "ﾌｫｰﾒｰｼｮﾝ"}, {'2', "BOX"}, {'3', "流し"}};
    static const std::vector<TLabel> Umatan = {{'1', "ﾌｫｰﾒｰｼｮﾝ"}, {'2', "BOX"}, {'3', "1着流し"}, {'4', "2着流し"}};
    static const std::vector<TLabel> Sanrenpuku = {
        {'1', "ﾌｫｰﾒｰｼｮﾝ"}, {'2', "BOX"}, {'3', "軸1頭流し"}, {'6', "軸2頭流し"}, {'9', "軸1頭流しマルチ"}};
    static const std::vector<TLabel> Sanrentan = {
        {'1', "ﾌｫｰﾒｰｼｮﾝ"}, {'2', "BOX"},       {'3', "1着流し"},  {'4', "2着流し"},          {'5', "3着流し"},
        {'6', "1-2着流し"},  {'7', "1-3着流し"}, {'8', "2-3着流し"}, {'9', "軸1頭流しマルチ"}, {'A', "軸2頭流しマルチ"}};
    const std::vector<TLabel>* labels = nullptr;
    switch (kakeshiki) {
        case 3:
        case 4:
        case 5: labels = &Renpuku; break;
        case 6: labels = &Umatan; break;
        case 7: labels = &Sanrenpuku; break;
        case 8: labels = &Sanrentan; break;
        default: return {};
    }
    // The codes are single characters, so an empty or longer text matches none and is not cut to
    // its first character.
    if (hoshiki.size() != 1) return {};
    for (const TLabel& l : *labels)
        if (l.Code == hoshiki[0]) return l.Name;
    return {};
}

std::string MakeKaimeText(int kakeshiki, const std::string& hoshiki, const std::array<std::string, 3>& masks,
                          int multi) {
    static const char* const Names[9] = {"", "単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"};
    // The range is checked before the array is indexed; an unknown type gets an empty name. The
    // separators are put in regardless, so type 1, which has no method name, shows two spaces
    // before its numbers.
    const std::string name = kakeshiki >= 1 && kakeshiki <= 8 ? Names[kakeshiki] : "";
    std::string text = name + " " + GetHohoName(kakeshiki, hoshiki) + " " + MaskToKumibanText(kakeshiki, masks);
    if (multi == 1) text += " マルチ";
    return text;
}

// Orders tickets by bet type, then method, then the three masks. A row must reach at least five
// columns from DetailSortColumn on, since they are read without a size check. The sort is stable:
// tickets equal in all five keep the order they came in.
void SortDetailRows(std::vector<TGridRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const TGridRow& a, const TGridRow& b) {
        const size_t s = DetailSortColumn;
        int32_t ka = 0, kb = 0;
        TryStrToInt32(a[s], ka);
        TryStrToInt32(b[s], kb);
        if (ka != kb) return ka < kb;
        if (a[s + 1] != b[s + 1]) return a[s + 1] < b[s + 1];
        // Masks run in descending order, so at the first differing place the higher character
        // wins: "10" comes before "01".
        for (size_t m = s + 2; m < s + 5; ++m)
            if (a[m] != b[m]) return a[m] > b[m];
        return false;
    });
}

// ---- Search ----

namespace {
// The key of a work line is made of three fields, which ExpandMeisai compares with the race keys.
// The core keeps a reference to this object, so it must outlive every search object.
const TShushiFamily Family{"投票履歴", 3};
}  // namespace

TShushiKanriSearch::TShushiKanriSearch(TShushiKanri& kanri, TDatabase& conRace, std::string tohyoDir)
    : TShushiKanriCore(Family, std::move(tohyoDir)), kanri_(kanri), conRace_(conRace) {}

// Drops the results of the last search. Search calls it before any check, so a search that stops
// early does not leave old rows beside new conditions.
void TShushiKanriSearch::Clear() {
    ClearWork();
    Details.clear();
    Races.clear();
    Totals = {};
    RaceKeys.clear();
}

// Finds the races that meet the conditions and puts their keys into RaceKeys. Gives 0 when the
// query ran, -900 for a faulty number, -902 when no race matches and -999 after a logged failure.
// The track condition is tested after the query, so 0 can come with RaceKeys empty; Search then
// reads no day file and reports that nothing was found.
int TShushiKanriSearch::OpenRaceQuery(const TShushiJoken& j) {
    struct TNumber {
        const std::string* Text;
        TShushiField Field;
        const char* Message;
        int Value = 0;
    };
    TNumber kyori1{&j.Kyori1, TShushiField::Kyori1, "距離を正しく指定して下さい"};
    TNumber kyori2{&j.Kyori2, TShushiField::Kyori2, "距離を正しく指定して下さい"};
    TNumber tosu1{&j.Tosu1, TShushiField::Tosu1, "頭数を正しく指定して下さい"};
    TNumber tosu2{&j.Tosu2, TShushiField::Tosu2, "頭数を正しく指定して下さい"};
    for (TNumber* n : {&kyori1, &kyori2, &tosu1, &tosu2}) {
        const bool second = n == &kyori2 || n == &tosu2;
        // The second field of a pair counts only while its range is switched on. Otherwise it is
        // not checked either, and text left in it cannot stop the search.
        if (second && !(n == &kyori2 ? j.KyoriRange : j.TosuRange)) continue;
        n->Value = ShushiFieldValue(*n->Text);
        // An empty field or "*" gives 0 and passes, meaning no limit. Only -1 is an error, and
        // Focus tells the window which field to go to.
        if (n->Value < 0) {
            Box(n->Message, TMsgIcon::Warning);
            Focus = n->Field;
            return -900;
        }
    }
    try {
        // Every value is bound; the parameter names stay ASCII.
        std::string sql =
            "SELECT \"開催年月日\", \"競馬場コード\", \"レース番号\", \"距離\", \"トラックコード\", "
            "\"芝馬場状態コード\", \"ダート馬場状態コード\" FROM \"レース詳細\" "
            "WHERE \"開催年月日\" >= :ymd1 AND \"開催年月日\" <= :ymd2";
        std::vector<std::pair<std::string, TDbValue>> params{{"ymd1", TDbValue(StartDate)},
                                                             {"ymd2", TDbValue(EndDate)}};
        // Adds a condition and its value together, so that the text never names a parameter
        // without a value. A name may be used once per query: the branches that share "course" or
        // "kyori1" exclude each other.
        auto add = [&](const char* clause, const char* name, TDbValue value) {
            sql += std::string(clause) + ":" + name;
            params.emplace_back(name, std::move(value));
        };
        // A chosen course makes the area needless. Otherwise the area splits the courses at code
        // "10", which itself belongs to 中央; the code is bound as text. With neither, all courses
        // match.
        if (!j.JomeiCode.empty())
            add(" AND \"競馬場コード\" = ", "course", TDbValue(j.JomeiCode));
        else if (j.Area == "中央")
            add(" AND \"競馬場コード\" <= ", "course", TDbValue("10"));
        else if (j.Area == "地方")
            add(" AND \"競馬場コード\" > ", "course", TDbValue("10"));
        if (j.GradeCode) add(" AND \"グレードコード\" = ", "grade", TDbValue(*j.GradeCode));
        if (j.JuryoCode) add(" AND \"重量種別コード\" = ", "juryo", TDbValue(*j.JuryoCode));
        if (j.ShubetsuCode) add(" AND \"競走種別コード\" = ", "shubetsu", TDbValue(*j.ShubetsuCode));
        if (j.JokenCode) add(" AND \"競走条件コード最若年条件\" = ", "joken", TDbValue(*j.JokenCode));
        if (j.KigoCode) add(" AND \"競走記号コード\" = ", "kigo", TDbValue(*j.KigoCode));
        // The detailed list searches for one exact code, the coarse one for a group of codes. A
        // blank choice adds no condition in either form.
        if (j.TrackDetail) {
            if (j.TrackCode) add(" AND \"トラックコード\" = ", "track", TDbValue(*j.TrackCode));
        } else if (j.TrackIndex == 1) {
            sql += " AND \"トラックコード\" in (10,11,12,13,14,15,16,17,18,19,20,21,22)";
        } else if (j.TrackIndex == 2) {
            sql += " AND \"トラックコード\" in (23,24,25,26,29)";
        } else if (j.TrackIndex == 3) {
            sql += " AND \"トラックコード\" >= 51";
        }
        // In a range a missing lower limit is 0 and a missing upper one 9999: "1600" with an empty
        // second field finds 1600 to 9999. If both are missing there is no condition. Without the
        // range the first field must match exactly.
        if (j.KyoriRange && (kyori1.Value > 0 || kyori2.Value > 0)) {
            add(" AND \"距離\" >= ", "kyori1", TDbValue(kyori1.Value));
            add(" AND \"距離\" <= ", "kyori2", TDbValue(kyori2.Value > 0 ? kyori2.Value : 9999));
        } else if (!j.KyoriRange && kyori1.Value > 0) {
            add(" AND \"距離\" = ", "kyori1", TDbValue(kyori1.Value));
        }
        if (j.WeatherCode) add(" AND \"天候コード\" = ", "weather", TDbValue(*j.WeatherCode));
        // The number of horses follows the same pattern as the distance, with 99 for a missing
        // upper limit: an empty first field and "12" finds 0 to 12.
        if (j.TosuRange && (tosu1.Value > 0 || tosu2.Value > 0)) {
            add(" AND \"登録頭数\" >= ", "tosu1", TDbValue(tosu1.Value));
            add(" AND \"登録頭数\" <= ", "tosu2", TDbValue(tosu2.Value > 0 ? tosu2.Value : 99));
        } else if (!j.TosuRange && tosu1.Value > 0) {
            add(" AND \"登録頭数\" = ", "tosu1", TDbValue(tosu1.Value));
        }
        // This order is required twice: ExpandMeisai walks the keys beside the sorted work lines,
        // and Search reads a day once because its races follow each other.
        sql += " order by \"開催年月日\", \"競馬場コード\", \"レース番号\"";

        TQuery q(conRace_, sql);
        for (const auto& [name, value] : params) q.SetParam(name, value);
        q.Open();
        if (q.Eof()) {
            q.Close();
            Box("条件に一致するレースがありません", TMsgIcon::Information);
            return -902;
        }
        for (; !q.Eof(); q.Next()) {
            const int kyori = q.GetInteger("距離");
            // A race has separate turf and dirt conditions, and ByTrackType picks one by the track
            // code, so this test is made here and not in the SQL. A race with distance 200 passes
            // without it.
            if (j.BabaCode && kyori != 200) {
                int32_t turf = 0, dirt = 0;
                TryStrToInt32(JTrim(q.GetString("芝馬場状態コード")), turf);
                TryStrToInt32(JTrim(q.GetString("ダート馬場状態コード")), dirt);
                const int baba = ByTrackType(q.GetInteger("トラックコード"), static_cast<uint8_t>(turf),
                                             static_cast<uint8_t>(dirt));
                if (baba != *j.BabaCode) continue;
            }
            // Eight characters of date, the course and a two-digit race number, to compare equal
            // to the start of a ticket's work line.
            RaceKeys.push_back(FormatDateTime("yyyymmdd", q.GetDateTime("開催年月日")) +
                                 q.GetString("競馬場コード") + Two(q.GetInteger("レース番号")));
        }
        q.Close();
        return 0;
    } catch (const std::exception& e) {
        Report("詳細検索", e.what());
        return -999;
    }
}

// Turns the work lines of a search by date into Details, without matching them to races or bet
// types. Gives 0, or -999 after a logged failure.
int TShushiKanriSearch::LoadWork() {
    try {
        // The key leads each line, so sorting the texts brings the tickets of a race together and
        // puts the races in order. DetailRows stops at the first later key and would miss tickets
        // without this.
        std::sort(Work.begin(), Work.end());
        Details.clear();
        Details.reserve(Work.size());
        for (const std::string& line : Work) {
            const std::vector<std::string> f = SplitTohyoRecord(line);
            // A line with fewer than 11 fields, or with field 10 empty, makes no ticket. The size
            // is tested first so that the field can be read.
            if (f.size() > 10 && !f[10].empty()) Details.push_back(DetailBetInfoFromLine(line));
        }
        return 0;
    } catch (const std::exception& e) {
        Report("ワーク取り込み", e.what());
        return -999;
    }
}

int TShushiKanriSearch::ExpandMeisai(int kakeshiki) {
    try {
        std::sort(Work.begin(), Work.end());
        Details.clear();
        size_t row = 0, line = 0;
        while (row < RaceKeys.size() && line < Work.size()) {
            const std::string& key = RaceKeys[row];
            const std::string lineKey = Work[line].substr(0, 12);
            if (key < lineKey) {
                ++row;
            } else if (key > lineKey) {
                ++line;
            } else {
                _DetailBetInfo d = DetailBetInfoFromLine(Work[line]);
                if (kakeshiki == 0 || d.Kakeshiki == kakeshiki) Details.push_back(std::move(d));
                // Only the line moves on after a match; the key stays, since the next line can be
                // another ticket of the same race. This also holds for a ticket dropped for its
                // bet type.
                ++line;
            }
        }
        return 0;
    } catch (const std::exception& e) {
        Report("明細展開", e.what());
        return -999;
    }
}

// Runs a whole search: 0 with results, -1 when no ticket was found, -900 for faulty input, -902
// when no race matches, -999 after a failure. The bet type and the race conditions apply in the
// detailed search, not in the search by date.
int TShushiKanriSearch::Search(const TShushiJoken& j) {
    Clear();
    // Payouts imported while the window is open are seen by the next search.
    kanri_.ClearCache();
    if (CheckKensakuJoken(j) != 0) return -900;
    if (j.Hoho == 0) {
        ReadPeriod({Prefix(0), Prefix(1)});
    } else {
        const int r = OpenRaceQuery(j);
        // OpenRaceQuery has already shown its box or logged its failure, so the code is passed on
        // without another message.
        if (r != 0) return r;
        std::string last;
        for (const std::string& key : RaceKeys) {
            const std::string ymd = key.substr(0, 8);
            // The keys come in date order, so comparing with the last day is enough to read the
            // files of a day once. Reading them again for its next race would add the same tickets
            // to Work twice.
            if (ymd == last) continue;
            last = ymd;
            ReadRirekiFile(ymd, Prefix(0));
            ReadRirekiFile(ymd, Prefix(1));
        }
    }
    // Covers days without files or lines, and also a query whose races were all dropped by the
    // track condition.
    if (Work.empty()) {
        ShowShushiNothingFound();
        return -1;
    }
    if ((j.Hoho == 0 ? LoadWork() : ExpandMeisai(j.Kakeshiki)) != 0) return -999;
    kanri_.Aggregate(Details, Races, Totals);
    // Work can hold lines while no race remains, for instance when the tickets of those days are
    // for other races or another bet type.
    if (Races.empty()) {
        ShowShushiNothingFound();
        return -1;
    }
    return 0;
}

// ---- Grid texts ----

TGridRow TShushiKanriSearch::RaceRow(const _RaceBetInfo& r) {
    // The texts follow the columns of the race grid, so their order must change together with its
    // headers.
    return {"", RaceDateText(r.RaceDate), KeibajoName(r.Course),
            std::to_string(r.RaceNo), FormatThousands(r.Kensu), FormatThousands(r.Tensu),
            FormatThousands(r.Konyu), r.Tekichu == 1 ? "有" : "", FormatThousands(r.Haraimodoshi),
            FormatThousands(r.Henkan), ShushiText(r.Haraimodoshi, r.Konyu, r.Henkan)};
}

TGridRow TShushiKanriSearch::DetailRow(const _DetailBetInfo& d) {
    // The last five texts are the raw bet type, method and masks. SortDetailRows compares these
    // and not the readable bet text, so they must stay together and in this order.
    return {"", d.UkeNo, d.Time, KeibajoName(d.Course), std::to_string(d.RaceNo),
            MakeKaimeText(d.Kakeshiki, d.Hoshiki, d.Masks, d.Multi), FormatThousands(d.Tensu),
            FormatThousands(d.Tanka), FormatThousands(d.Konyu), ShushiHitMark(d.Kakutei, d.Haraimodoshi),
            FormatThousands(d.Haraimodoshi), FormatThousands(d.Henkan), ShushiText(d.Haraimodoshi, d.Konyu, d.Henkan),
            std::to_string(d.Kakeshiki), d.Hoshiki, d.Masks[0], d.Masks[1], d.Masks[2]};
}

TGridRow TShushiKanriSearch::GokeiRow(const TShushiTotals& t) {
    // The hit rate has its own base, TekichuRitsuRaces, and does not divide by the race count
    // shown in the first column.
    return ShushiGokeiRow(t.Races, t.TekichuRaces, t.TekichuRitsuRaces, t.Konyu, t.Henkan, t.Haraimodoshi);
}

std::vector<TGridRow> TShushiKanriSearch::RaceRows() const { return ShushiRowsToEnd(Races, RaceRow); }

TGridRow TShushiKanriSearch::GokeiRow() const {
    // An empty row tells the caller that there are no totals, which differs from a row of zeros.
    if (Totals.Races == 0) return {};
    return GokeiRow(Totals);
}

// Collects the tickets of one race and sorts them by bet. The rows are copies, so Details keeps
// the order by race that the next call needs.
std::vector<TGridRow> TShushiKanriSearch::DetailRows(const std::string& ymd, const std::string& course,
                                                     int raceNo) const {
    const std::string key = ymd + course + Two(raceNo);
    std::vector<TGridRow> rows;
    for (const _DetailBetInfo& d : Details) {
        if (d.RaceDate.empty()) break;
        const std::string k = RaceKey(d);
        // Details is in key order: smaller keys lie before the race and are passed over, and the
        // first larger one ends the walk. An entry without a date is the end mark.
        if (k < key) continue;
        if (k > key) break;
        rows.push_back(DetailRow(d));
    }
    SortDetailRows(rows);
    return rows;
}

std::vector<TGridRow> TShushiKanriSearch::DetailRowsAt(size_t race) const {
    // RaceRows makes its rows from the start of Races without gaps, so a row number is also the
    // index here. An index past the end throws.
    const _RaceBetInfo& r = Races.at(race);
    return DetailRows(r.RaceDate, r.Course, r.RaceNo);
}

TShushiLargestRows TShushiKanriSearch::LargestRows() {
    // Counts and amounts are 32-bit: every one at its largest, with nothing
    // paid (the lowest balance), and the largest payout and refund for a
    // 100-yen stake (the largest return rate).
    constexpr int kMax = std::numeric_limits<int32_t>::max();
    struct TAmounts {
        int Konyu, Haraimodoshi, Henkan;
    };
    const TAmounts amounts[] = {{kMax, 0, 0}, {kMax, kMax, kMax}, {100, kMax, 100}};
    TShushiLargestRows rows;
    for (const TAmounts& a : amounts) {
        _DetailBetInfo d;
        d.RaceDate = "20241231";
        d.RaceNo = 12;
        d.Tanka = kMax;
        d.Tensu = kMax;
        d.Kakutei = 1;
        d.Konyu = a.Konyu;
        d.Haraimodoshi = a.Haraimodoshi;
        d.Henkan = a.Henkan;
        // The values go in by position, and the refund comes before the payout here, unlike in
        // TAmounts. Swapping them would still compile and would measure the wrong texts.
        const _RaceBetInfo r{d.RaceDate, "", d.RaceNo, 1, kMax, kMax, 1, a.Konyu, a.Henkan, a.Haraimodoshi};
        const TShushiTotals total{kMax, 1, 1, a.Konyu, a.Henkan, a.Haraimodoshi};
        // The samples pass through the functions that make the real rows, so a changed number
        // format or column order carries over to the measured widths.
        rows.Race.push_back(RaceRow(r));
        rows.Detail.push_back(DetailRow(d));
        rows.Gokei.push_back(GokeiRow(total));
    }
    return rows;
}
