/*
 * Searches the race table by race day or by conditions, keeps the hits in KensakuRec and hands
 * them to the race card or the race list. For a day search LoadSchedule has to fill KaisaibiInfo
 * first, then ShowJomeiBoxes sets the venue boxes of the chosen row, and BuildDateQuery reads
 * both. Run picks the query by ByJoken, RunQuery executes it and filters the rows, and the two
 * Show methods go on only when Run returns 0. Refusals and queries that cannot be built give -900;
 * a failure while searching or handing over gives -999.
 */
#include "screens/UnitRaceSearch.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "platform/Clock.h"
#include "platform/DatabaseTable.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "race/RaceDayFiles.h"

std::function<TRaceCardHandOver*()> RaceCardProvider;

namespace {

const char* const kCaption = "レース検索";

void Log(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(kCaption, text);
}

void ReportError(const std::string& operation, const std::string& content, const std::string& detail = "") {
    if (gErrorLog) gErrorLog->Error(-999, operation, content, detail);
}

void Warn(const std::string& text) {
    UiServices().MessageBox(text, kCaption, TMsgIcon::Warning, TMsgButtons::OK);
}

// Text that does not parse counts as 0, which LoadSchedule then rejects as a venue and RunQuery
// takes as a fill rate of 0.
int ToInt(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(text), v) ? v : 0;
}

// The same kinds as the IN list in BuildDateQuery; if the two drift apart, the schedule offers
// days whose races the search does not return.
bool StoredKind(const std::string& kind) {
    if (kind == "A") return true;
    return kind.size() == 1 && kind[0] >= '2' && kind[0] <= '7';
}

bool GradeKept(const std::string& grade) {
    return grade.size() == 1 && std::string("ABCFGH").find(grade[0]) != std::string::npos;
}

}  // namespace

int TRaceSearchPresenter::LoadSchedule() {
    Log("スケジュールデータ読込");
    KaisaibiInfo.fill(TKaisaibiInfo());
    KaisaibiCount = 0;
    int result = 0;
    try {
        TTable& t = dmdQV->tblRA;
        if (!t.Active()) t.Open();
        t.SetIndexName("PrimaryKey");
        int row = -1;
        TDateTime previous;
        bool havePrevious = false;
        // The key sorts after the last race of venue 10 three days ahead, so Prior walks from
        // there back to older days.
        if (t.Seek({TDbValue(IncDay(Date(), 3)), TDbValue("10"), TDbValue(99)}, TSeekOption::Before)) {
            for (; !t.Bof() && t.HasRow(); t.Prior()) {
                const int course = ToInt(t.GetString("競馬場コード"));
                // The venue arrays have 85 elements, so this range check has to come before course
                // is used as an index.
                if (course <= 0 || course >= 85 || !StoredKind(t.GetString("データ区分"))) continue;
                const TDateTime date = t.GetDateTime("開催年月日");
                // Races of one day are adjacent in key order, so a changed date opens a new row.
                // The 18th date makes row 17 and ends the walk before the array is overrun.
                if (!havePrevious || date.Value != previous.Value) {
                    if (++row >= kScheduleRows) break;
                    previous = date;
                    havePrevious = true;
                    KaisaibiInfo[row].Date = date;
                    KaisaibiInfo[row].Valid = true;
                }
                TKaisaibiInfo& info = KaisaibiInfo[row];
                info.Jomei[course] = true;
                const std::string grade = t.GetString("グレードコード");
                // Walking backwards, the first race met keeps a tie.
                if (GradeKept(grade) && (info.GradeCode[course].empty() || grade < info.GradeCode[course])) {
                    // The letter nearest to A wins for a venue: an A replaces an earlier C, and a
                    // B met after that does not replace the A.
                    info.GradeCode[course] = grade;
                    info.GradeRaceName[course] = t.GetString("競走名略称10文字");
                }
            }
        }
    } catch (const std::exception& e) {
        ReportError("レース検索 - スケジュールデータ読込", e.what());
        result = -999;
    }
    // Runs after a failed read too, so the days found so far still get their codes and are
    // counted. Flags become packed slots starting at 1: venues 5, 8 and 44 give "05", "08" and
    // "44" in slots 1 to 3, and the scan stops once 13 slots are used.
    for (TKaisaibiInfo& info : KaisaibiInfo) {
        if (!info.Valid) continue;
        int slot = 0;
        for (int c = 1; c <= 84 && slot < kJomeiBoxes; ++c) {
            if (!info.Jomei[c]) continue;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.2d", c);
            info.JomeiCode[++slot] = buf;
        }
        ++KaisaibiCount;
    }
    return result;
}

std::string TRaceSearchPresenter::DateText(TDateTime date) {
    return FormatDateTime("yy\"年 \"mm\"月 \"dd\"日（\"ddd\"）\"", date);
}

// LoadSchedule fills valid days from index 0 without gaps, so a position in this list is also the
// row number that the other methods take.
std::vector<std::array<std::string, 3>> TRaceSearchPresenter::ScheduleRows() const {
    std::vector<std::array<std::string, 3>> rows;
    for (const TKaisaibiInfo& info : KaisaibiInfo) {
        if (!info.Valid) continue;
        std::string venues, grades;
        for (int c = 1; c <= 84; ++c) {
            if (info.Jomei[c]) venues += (venues.empty() ? "" : " / ") + KeibajoName(std::to_string(c));
            if (!info.GradeRaceName[c].empty())
                grades += (grades.empty() ? "" : " / ") + info.GradeRaceName[c];
        }
        rows.push_back({DateText(info.Date), venues, grades});
    }
    return rows;
}

void TRaceSearchPresenter::ShowJomeiBoxes(int row, bool chuo, bool chiho) {
    // Clearing first means that a row out of range leaves no box visible and no tick of the former
    // row lingers.
    Jomei.fill(TJomeiBox());
    if (row < 0 || row >= kScheduleRows) return;
    const TKaisaibiInfo& info = KaisaibiInfo[row];
    for (int n = 1; n <= kJomeiBoxes; ++n) {
        const std::string& code = info.JomeiCode[n];
        if (code.empty()) continue;
        Jomei[n].Visible = true;
        Jomei[n].Caption = KeibajoName(code);
        // Codes up to 10 follow chuo and higher ones chiho, the same split as in ApplyGroup: "05"
        // takes chuo, "44" takes chiho.
        Jomei[n].Checked = ToInt(code) <= 10 ? chuo : chiho;
    }
}

void TRaceSearchPresenter::ApplyGroup(int row, bool jra, bool ticked) {
    if (row < 0 || row >= kScheduleRows) return;
    const TKaisaibiInfo& info = KaisaibiInfo[row];
    for (int n = 1; n <= kJomeiBoxes; ++n) {
        const std::string& code = info.JomeiCode[n];
        if (!code.empty() && (ToInt(code) <= 10) == jra) Jomei[n].Checked = ticked;
    }
}

// Box n and JomeiCode[n] are matched by slot, so ShowJomeiBoxes must have run for this same row;
// otherwise the ticks would apply to other venues.
int TRaceSearchPresenter::BuildDateQuery(int row, TQuery& query) {
    FocusFirstJomei = false;
    if (row < 0 || row >= kScheduleRows || !KaisaibiInfo[row].Valid) {
        Warn("無効な行が選択されています");
        return -900;
    }
    const TKaisaibiInfo& info = KaisaibiInfo[row];
    bool any = false;
    for (int n = 1; n <= kJomeiBoxes; ++n) any = any || (Jomei[n].Visible && Jomei[n].Checked);
    if (!any) {
        Warn("対象競馬場を選択して下さい");
        FocusFirstJomei = true;
        return -900;
    }
    std::string sql = "SELECT * FROM レース詳細 WHERE 開催年月日 = :開催年月日";
    std::vector<std::pair<std::string, std::string>> excluded;
    for (int n = 1; n <= kJomeiBoxes; ++n) {
        // Unticked venues are excluded, rather than ticked ones listed. With three venues and the
        // second unticked, the text gains AND 競馬場コード <> :競馬場2. The codes wait in excluded because
        // the parameters are set after the SQL text.
        if (info.JomeiCode[n].empty() || Jomei[n].Checked) continue;
        const std::string name = "競馬場" + std::to_string(n);
        sql += " AND 競馬場コード <> :" + name;
        excluded.emplace_back(name, info.JomeiCode[n]);
    }
    sql += " AND データ区分 IN ('2', '3', '4', '5', '6', '7', 'A')"
           " ORDER BY 開催年月日, 競馬場コード, レース番号";
    try {
        query.SetSQL(sql);
        query.SetParam("開催年月日", TDbValue(DateOf(info.Date)));
        for (const auto& [name, code] : excluded) query.SetParam(name, TDbValue(code));
    } catch (const std::exception& e) {
        ReportError("レース検索 - 開催日検索SQL設定", e.what(), "SQL = " + sql);
        return -900;
    }
    return 0;
}

// The wait window goes before any box of the run.
void TRaceSearchPresenter::CloseWait() {
    if (!waiting_) return;
    // Cleared before the callback, so a further call, such as the one from TWait's destructor,
    // does not close the window twice.
    waiting_ = false;
    if (EndWait) EndWait();
}

int TRaceSearchPresenter::BuildJokenQuery(TQuery& query, TSearchFilters& filters) {
    JokenFocus.clear();
    TJokenQuery q;
    try {
        // The leading :: is needed, because inside the class the plain name means this method.
        q = ::BuildJokenQuery(JokenPage.ToJoken());
    } catch (const std::exception& e) {
        CloseWait();
        ReportError("レース検索 - SQL文構成", e.what(), "SQL = " + q.Sql);
        return -900;
    }
    if (q.Result != 0) {
        CloseWait();
        Warn(q.Message);
        JokenFocus = q.Focus;
        return -900;
    }
    try {
        query.SetSQL(q.Sql);
        for (const auto& [name, value] : q.Params) query.SetParam(name, value);
    } catch (const std::exception& e) {
        CloseWait();
        ReportError("レース検索 - SQL設定", e.what(), "SQL = " + q.Sql);
        return -900;
    }
    filters = q.Filters;
    return 0;
}

int TRaceSearchPresenter::Run(int row, const TSearchFilters& filters) {
    // A focus request of an earlier refusal on the other page is void.
    FocusFirstJomei = false;
    JokenFocus.clear();
    // Old results go before the query is built, so a refused run leaves an empty result and not
    // the previous one.
    KensakuCount = 0;
    KensakuRec.clear();
    TBusyCursor busy;
    TQuery& query = dmdQV->dstRace;
    query.Close();
    if (!ByJoken) {
        if (const int r = BuildDateQuery(row, query); r != 0) return r;
        return RunQuery(query, filters);
    }
    // The destructor closes the wait window on every way out, exceptions included, while paths
    // that show a box close it sooner. waiting_ is set after BeginWait returns, so it stays false
    // if BeginWait throws.
    struct TWait {
        TRaceSearchPresenter& P;
        explicit TWait(TRaceSearchPresenter& p) : P(p) {
            if (P.BeginWait) P.BeginWait();
            P.waiting_ = true;
        }
        ~TWait() { P.CloseWait(); }
    } wait(*this);
    TSearchFilters joken;
    if (const int r = BuildJokenQuery(query, joken); r != 0) return r;
    return RunQuery(query, joken);
}

int TRaceSearchPresenter::RunQuery(TQuery& query, const TSearchFilters& filters) {
    TRaceDayFiles jusokuFiles;  // each fill-rate file read once for the whole run
    // One TRace serves all rows. It holds a pointer to jusokuFiles, which is declared first and is
    // therefore destroyed after it.
    const auto race = std::make_unique<TRace>(0);
    race->DayFiles = &jusokuFiles;
    try {
        query.Open();
        const int64_t count = query.RecordCount();
        if (count == 0) {
            query.Close();
            CloseWait();
            Warn("条件に一致するレースデータが存在しません");
            return -900;
        }
        // The wait window closes for the question and is not opened again if the user goes on; 999
        // hits pass without asking.
        if (count >= 1000) CloseWait();
        if (count >= 1000 &&
            UiServices().MessageBox("検索結果が1000件以上抽出されました。\r\n処理を続行しますか？", kCaption,
                                    TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes) {
            query.Close();
            return -900;
        }
        KensakuRec.reserve(static_cast<size_t>(count));
        for (query.First(); !query.Eof(); query.Next()) {
            const std::string course = query.GetString("競馬場コード");
            const auto raceNo = static_cast<uint8_t>(query.GetInteger("レース番号"));
            const TDateTime date = query.GetDateTime("開催年月日");
            // Only the fill rate is read: the key is enough, clearing the
            // whole model per hit cost more than the query itself.
            race->SetRaceKey(course, raceNo, date);
            race->ReadJusokuRitsu();
            if (filters.JusokuActive) {
                const int rate = ToInt(race->JusokuRitsuText);
                // The range is half open: with limits 50 and 70, rates 50 and 69 stay and 70 is
                // dropped.
                if (rate < filters.JusokuLower || rate >= filters.JusokuUpper) continue;
            }
            const auto toroku = static_cast<uint8_t>(query.GetInteger("登録頭数"));
            if (toroku == 0) continue;
            const auto track = static_cast<uint8_t>(query.GetInteger("トラックコード"));
            const auto kyori = static_cast<int16_t>(query.GetInteger("距離"));
            // Zero means no filter on the going. ByTrackType chooses between the turf and dirt
            // codes by the track, and races with distance 200 pass whatever their going.
            if (filters.Baba != 0 && kyori != 200) {
                const uint8_t baba = ByTrackType(track, static_cast<uint8_t>(ToInt(query.GetString("芝馬場状態コード"))),
                                                 static_cast<uint8_t>(ToInt(query.GetString("ダート馬場状態コード"))));
                if (baba != filters.Baba) continue;
            }
            TKensakuRec rec;
            rec.DataKubun = query.GetString("データ区分");
            rec.KaisaiDate = date;
            rec.KeibajoCode = course;
            rec.RaceNo = raceNo;
            rec.KyosomeiRyaku = query.GetString("競走名略称10文字");
            rec.TorokuTosu = toroku;
            rec.HassoJikoku = query.GetString("発走時刻");
            rec.ShussoTosu = static_cast<uint8_t>(query.GetInteger("出走頭数"));
            rec.ShubetsuCode = static_cast<uint8_t>(query.GetInteger("競走種別コード"));
            rec.JokenCode = static_cast<int16_t>(query.GetInteger("競走条件コード最若年条件"));
            rec.TrackCode = track;
            rec.Kyori = kyori;
            rec.JusokuRitsu = race->JusokuRitsuText;
            for (int j = 1; j <= 6; ++j) rec.ShosoRitsu[j] = std::to_string(race->ShosoRitsu[j]);
            KensakuRec.push_back(std::move(rec));
        }
        query.Close();
    } catch (const std::exception& e) {
        query.Close();
        // KensakuCount is still 0 from Run, so dropping the partial records keeps the two in step.
        KensakuRec.clear();
        CloseWait();
        ReportError("レース検索 - 検索実行", e.what(), "SQL = " + query.SQL());
        return -999;
    }
    // Counted after the filters, so it can be 0 although the query found rows.
    KensakuCount = static_cast<int>(KensakuRec.size());
    CloseWait();
    if (KensakuCount == 0) {
        Warn("条件に一致するレースデータが存在しません");
        return -900;
    }
    return 0;
}

int TRaceSearchPresenter::ShowRaceCard(int row, const TSearchFilters& filters) {
    Log("「出馬表」ボタン");
    const int r = Run(row, filters);
    if (r != 0) return r;
    try {
        TRaceCardHandOver* card = RaceCardProvider ? RaceCardProvider() : nullptr;
        if (!card) throw std::runtime_error("出馬表がありません");
        // The count goes first and the keys follow at 0 to count - 1, so all are in place before
        // the timers are set up and the first race is shown.
        card->SetRaceKeyCount(KensakuCount);
        for (int i = 0; i < KensakuCount; ++i) {
            const TKensakuRec& k = KensakuRec[static_cast<size_t>(i)];
            card->SetRaceKey(i, k.KeibajoCode, k.HassoJikoku, k.RaceNo, k.KaisaiDate);
        }
        card->SetupTimers();
        card->ShowRace(0);
        UiServices().ProcessMessages();
        card->ShowCard();
    } catch (const std::exception& e) {
        ReportError("レース検索 - 「出馬表」呼出", e.what());
        return -999;
    }
    return 0;
}

int TRaceSearchPresenter::ShowRaceList(int row, const std::function<TRaceListHandOver*()>& provider,
                                       const TSearchFilters& filters) {
    Log("「レース一覧」ボタン");
    const int r = Run(row, filters);
    if (r != 0) return r;
    try {
        TRaceListHandOver* list = provider ? provider() : nullptr;
        if (!list) throw std::runtime_error("レース一覧がありません");
        UiServices().ProcessMessages();
        // The list receives this presenter instead of separate keys, so the results must still be
        // in it at this point; a nonzero answer closes the list again.
        if (list->ShowList(*this) != 0) {
            list->CloseList();
            return -900;
        }
    } catch (const std::exception& e) {
        ReportError("レース検索 - 「レース一覧」呼出", e.what());
        return -999;
    }
    return 0;
}
