/*
 * Holds the state of a search condition page: it fills the lists from code tables, applies the
 * scope boxes and the track form, and moves the input to and from the settings. FillLists has to
 * run before Restore, because it clears lists that Restore then positions. Input and the lists'
 * positions are the shared state: the click handlers change them, Store saves them, and ToJoken
 * turns them into codes for the query. A standard exception while a table is read ends in the
 * error log and is not passed on to the caller.
 */
#include "screens/UnitRaceSearchJoken.h"

#include <array>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/jString.h"
#include "platform/DatabaseTable.h"
#include "platform/Exceptions.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"

namespace {

const char* const kCaption = "レース検索";

// Without an error log the report is dropped, so callers may use this at any stage of start-up or
// shutdown.
void ReportError(const std::string& operation, const std::string& content) {
    if (gErrorLog) gErrorLog->Error(-999, operation, content, "");
}

void ErrorBox(const char* text) { UiServices().MessageBox(text, kCaption, TMsgIcon::Error, TMsgButtons::OK); }

// Throws instead of handing out a reference through a null pointer. Both callers evaluate it
// inside their try block.
TDatabase& CodeConnection() {
    if (dmdQV == nullptr) throw Exception("データモジュールがありません");
    return dmdQV->conCode;
}

// The empty entry, then name and code of each row (at most maxRows). False
// after the box when the table is empty, and after the report when reading
// failed.
bool FillFromTable(TJokenList& list, const char* table, const char* nameColumn, const char* emptyMessage,
                   const char* operation, int maxRows = 0) {
    // Done before the try block, so a failed or empty table still leaves a list with its empty
    // entry chosen.
    list.Reset();
    list.Select(0);
    try {
        TTable t(CodeConnection(), table, "PrimaryKey");
        t.SetReadOnly(true);
        t.Open();
        if (t.Eof()) {
            ErrorBox(emptyMessage);
            return false;
        }
        // The code column has the same name as its table, hence GetString(table). A maxRows of 0
        // means no limit; 30 gives at most 31 entries with the empty one. If reading fails midway,
        // the rows added so far stay in the list.
        for (int n = 0; !t.Eof() && (maxRows == 0 || n < maxRows); t.Next(), ++n)
            list.Add(t.GetString(nameColumn), t.GetString(table));
    } catch (const std::exception& e) {
        ReportError(operation, e.what());
        return false;
    }
    return true;
}

}  // namespace

void TRaceSearchJokenPage::SetJomeiList() {
    Jomei.Reset();
    try {
        TTable t(CodeConnection(), "コンボ用競馬場コード", "PrimaryKey");
        t.SetReadOnly(true);
        t.Open();
        if (t.Eof()) {
            ErrorBox("競馬場マスタがありません");
        } else {
            // With both boxes ticked, or neither, both values are false and the full range is
            // offered.
            const bool chuo = Input.ChuoOnly && !Input.ChihoOnly, chiho = Input.ChihoOnly && !Input.ChuoOnly;
            // Count includes the empty entry, so the loop stops at 100 entries, which is 99
            // venues.
            for (; !t.Eof() && Jomei.Count() <= 99; t.Next()) {
                const std::string code = t.GetString("競馬場コード");
                // The codes are compared as text, which works because they have two digits: "09"
                // sorts before "10", while a bare "9" would sort after it.
                const bool offered = chuo ? code <= "10" : chiho ? code > "10" : code <= "99";
                if (offered) Jomei.Add(t.GetString("場略名(3文字)"), code);
            }
        }
    } catch (const std::exception& e) {
        ReportError("レース検索 - 競馬場コンボ構成", e.what());
    }
    // Placed after the catch so that the empty entry is chosen on every path, including an empty
    // or unreadable table.
    Jomei.Select(0);
}

bool TRaceSearchJokenPage::SetTrackList() {
    if (Input.TrackDetail)
        return FillFromTable(Track, "トラックコード", "名称", "トラックマスタがありません",
                             "レース検索 - トラックコンボ構成", 30);
    Track.Reset();
    // The order matters: ToJoken passes the position itself (1, 2 or 3) as TrackKind, and the
    // query switches on it. The codes stay empty because this form has none.
    for (const char* name : {"芝", "ダート", "障害"}) Track.Add(name, "");
    Track.Select(0);
    return true;
}

void TRaceSearchJokenPage::FillLists() {
    // All are cleared first, so an early return below leaves later lists without entries instead
    // of with old ones. Select(0) on such a list chooses none (-1). The venues are not included;
    // SetJomeiList fills them.
    for (TJokenList* l : {&Grade, &Juryo, &Shubetsu, &Joken, &Kigo, &Track, &Baba, &Weather}) l->Clear();
    if (!FillFromTable(Grade, "グレードコード", "名称", "グレードマスタがありません",
                       "レース検索 - グレードコンボ構成"))
        return;
    // Appended after the table's rows, so the positions of those rows, which the settings store,
    // do not shift.
    Grade.Add("Ｌ", "L");
    if (!FillFromTable(Juryo, "重量種別コード", "名称", "重量種別マスタがありません",
                       "レース検索 - 重量種別コンボ構成"))
        return;
    if (!FillFromTable(Shubetsu, "競走種別コード", "略名(8文字)", "競走種別マスタがありません",
                       "レース検索 - 競走種別コンボ構成"))
        return;
    Joken.Reset();
    // The query binds these codes as integers. The settings store the position, so reordering the
    // entries would make a saved choice point to another class.
    for (const auto& [name, code] : std::array<std::pair<const char*, const char*>, 6>{
             {{"１勝クラス", "5"}, {"２勝クラス", "10"}, {"３勝クラス", "16"}, {"新馬", "701"}, {"未勝利", "703"},
              {"オープン", "999"}}})
        Joken.Add(name, code);
    Joken.Select(0);
    if (!FillFromTable(Kigo, "競走記号コード", "名称", "競走記号マスタがありません",
                       "レース検索 - 競走記号コンボ構成"))
        return;
    if (!SetTrackList()) return;
    if (!FillFromTable(Baba, "馬場状態コード", "名称", "馬場状態マスタがありません",
                       "レース検索 - 馬場状態コンボ構成"))
        return;
    FillFromTable(Weather, "天候コード", "名称", "天候マスタがありません", "レース検索 - 天候コンボ構成");
}

void TRaceSearchJokenPage::ChuoOnlyClick() {
    // The box just ticked wins. Unticking it leaves the other box alone. Either way the refill
    // sets the venue back to the empty entry.
    if (Input.ChuoOnly) Input.ChihoOnly = false;
    SetJomeiList();
}

void TRaceSearchJokenPage::ChihoOnlyClick() {
    if (Input.ChihoOnly) Input.ChuoOnly = false;
    SetJomeiList();
}

void TRaceSearchJokenPage::TrackDetailClick() {
    // Whatever the result, the list is left on its empty entry, so the TrackChange that follows
    // switches the going list off until a track is chosen.
    SetTrackList();
    TrackChange();
}

void TRaceSearchJokenPage::TrackChange() {
    bool enabled = false;
    if (Input.TrackDetail) {
        if (Track.List.ItemIndex < 0 && Track.Count() > 0) Track.Select(0);
        int32_t code = 0;
        // The empty entry and a code that is no number leave the going list disabled. So do codes
        // in the gaps: 26 and 29 enable it, 27 and 28 do not.
        if (Track.List.ItemIndex > 0 && TryStrToInt32(Track.Code(), code))
            enabled = (code >= 10 && code <= 26) || code == 29 || (code >= 51 && code <= 59);
    } else {
        enabled = Track.List.ItemIndex > 0;
    }
    BabaEnabled = enabled;
    // A going chosen earlier must not stay visible in a disabled list. The count check leaves a
    // list that was never filled untouched.
    if (!enabled && Baba.Count() > 0) Baba.Select(0);
}

bool TRaceSearchJokenPage::AllClear() {
    if (UiServices().MessageBox("設定済みの全条件をクリアしますか？", kCaption, TMsgIcon::Question,
                                TMsgButtons::YesNo) != TMsgResult::Yes)
        return false;
    // Starts from default values and copies back just the range boxes and the track form.
    // TrackDetail has to survive, because the track list is not refilled here and must keep
    // matching it.
    TRaceSearchJoken cleared;
    cleared.RaceNoRange = Input.RaceNoRange;
    cleared.YMDRange = Input.YMDRange;
    cleared.TrackDetail = Input.TrackDetail;
    cleared.KyoriRange = Input.KyoriRange;
    cleared.TosuRange = Input.TosuRange;
    cleared.JusokuRitsuRange = Input.JusokuRitsuRange;
    cleared.HaitoRange = Input.HaitoRange;
    Input = cleared;
    // Unticked scope boxes offer every venue again.
    SetJomeiList();
    for (TJokenList* l : {&Grade, &Juryo, &Shubetsu, &Joken, &Kigo, &Track, &Baba, &Weather})
        if (l->Count() > 0) l->Select(0);
    // Has to follow the loop: the track is now on its empty entry, so this disables the going
    // list.
    TrackChange();
    return true;
}

namespace {

// The page's texts and boxes with their keys, for restoring and storing.
template <typename Page, typename Config>
void ForEachKey(Page& in, Config& c, auto text, auto flag) {
    // The callbacks decide the direction of the copy. Restore and Store share this one pairing, so
    // a field added here is both saved and loaded.
    text(in.Kaiji, c.SearchJokenKaiji);
    text(in.Nichiji, c.SearchJokenNichiji);
    text(in.RaceNo1, c.SearchJokenRaceNo1);
    text(in.RaceNo2, c.SearchJokenRaceNo2);
    text(in.YY1, c.SearchJokenYY1);
    text(in.MM1, c.SearchJokenMM1);
    text(in.DD1, c.SearchJokenDD1);
    text(in.YY2, c.SearchJokenYY2);
    text(in.MM2, c.SearchJokenMM2);
    text(in.DD2, c.SearchJokenDD2);
    text(in.Kyosomei, c.SearchJokenKyosomei);
    text(in.Kyori1, c.SearchJokenKyori1);
    text(in.Kyori2, c.SearchJokenKyori2);
    text(in.Tosu1, c.SearchJokenTosu1);
    text(in.Tosu2, c.SearchJokenTosu2);
    text(in.JusokuRitsu1, c.SearchJokenJusokuRitsu1);
    text(in.JusokuRitsu2, c.SearchJokenJusokuRitsu2);
    // The indexes follow the rows of kHaitoRowDefs, from 0 for 単勝 to 7 for ３連単. Another order
    // would attach saved amounts to the wrong bet type.
    text(in.Haito1[0], c.SearchJokenTansho1);
    text(in.Haito2[0], c.SearchJokenTansho2);
    text(in.Haito1[1], c.SearchJokenFukusho1);
    text(in.Haito2[1], c.SearchJokenFukusho2);
    text(in.Haito1[2], c.SearchJokenWakuren1);
    text(in.Haito2[2], c.SearchJokenWakuren2);
    text(in.Haito1[3], c.SearchJokenUmaren1);
    text(in.Haito2[3], c.SearchJokenUmaren2);
    text(in.Haito1[4], c.SearchJokenWide1);
    text(in.Haito2[4], c.SearchJokenWide2);
    text(in.Haito1[5], c.SearchJokenUmatan1);
    text(in.Haito2[5], c.SearchJokenUmatan2);
    text(in.Haito1[6], c.SearchJokenSanrenpuku1);
    text(in.Haito2[6], c.SearchJokenSanrenpuku2);
    text(in.Haito1[7], c.SearchJokenSanrentan1);
    text(in.Haito2[7], c.SearchJokenSanrentan2);
    flag(in.KyosomeiKanzenIcchi, c.SearchJokenKyosomeiKanzenIcchi);
    flag(in.RaceNoRange, c.SearchJokenRaceNoRange);
    flag(in.YMDRange, c.SearchJokenYMDRange);
    flag(in.KyoriRange, c.SearchJokenKyoriRange);
    flag(in.TosuRange, c.SearchJokenTosuRange);
    flag(in.JusokuRitsuRange, c.SearchJokenJusokuRitsuRange);
    flag(in.HaitoRange[0], c.SearchJokenTanshoRange);
    flag(in.HaitoRange[1], c.SearchJokenFukushoRange);
    flag(in.HaitoRange[2], c.SearchJokenWakurenRange);
    flag(in.HaitoRange[3], c.SearchJokenUmarenRange);
    flag(in.HaitoRange[4], c.SearchJokenWideRange);
    flag(in.HaitoRange[5], c.SearchJokenUmatanRange);
    flag(in.HaitoRange[6], c.SearchJokenSanrenpukuRange);
    flag(in.HaitoRange[7], c.SearchJokenSanrentanRange);
}

}  // namespace

void TRaceSearchJokenPage::Restore(const TConfig& c) {
    // Ticking one scope box unticks the other, as clicking them would.
    Input.ChuoOnly = c.SearchJokenChuoOnly;
    Input.ChihoOnly = c.SearchJokenChihoOnly;
    // Should the settings have both boxes ticked, ChihoOnly wins.
    if (Input.ChihoOnly) Input.ChuoOnly = false;
    SetJomeiList();
    // The track list was filled in its plain form with the other lists.
    Input.TrackDetail = c.SearchJokenTrackDetail;
    if (Input.TrackDetail) SetTrackList();
    // Positions come after the refills above, which would set them back to the empty entry. A
    // saved position beyond the list's end chooses none.
    Jomei.Select(c.SearchJokenJomeiIndex);
    Grade.Select(c.SearchJokenGradeIndex);
    Juryo.Select(c.SearchJokenJuryoIndex);
    Shubetsu.Select(c.SearchJokenShubetsuIndex);
    Joken.Select(c.SearchJokenJokenIndex);
    Kigo.Select(c.SearchJokenKigoIndex);
    Track.Select(c.SearchJokenTrackIndex);
    Baba.Select(c.SearchJokenBabaJotaiIndex);
    Weather.Select(c.SearchJokenWeatherIndex);
    ForEachKey(Input, c, [](std::string& field, const std::string& key) { field = key; },
               [](bool& field, bool key) { field = key; });
    // Runs last because it reads the restored track. A saved going is dropped when that track does
    // not allow one.
    TrackChange();
}

void TRaceSearchJokenPage::Store(TConfig& c) const {
    c.SearchJokenChuoOnly = Input.ChuoOnly;
    c.SearchJokenChihoOnly = Input.ChihoOnly;
    c.SearchJokenTrackDetail = Input.TrackDetail;
    // Positions are saved, not codes, so they have a meaning only once the same lists are filled
    // again. A -1 comes back as no choice.
    c.SearchJokenJomeiIndex = Jomei.List.ItemIndex;
    c.SearchJokenGradeIndex = Grade.List.ItemIndex;
    c.SearchJokenJuryoIndex = Juryo.List.ItemIndex;
    c.SearchJokenShubetsuIndex = Shubetsu.List.ItemIndex;
    c.SearchJokenJokenIndex = Joken.List.ItemIndex;
    c.SearchJokenKigoIndex = Kigo.List.ItemIndex;
    c.SearchJokenTrackIndex = Track.List.ItemIndex;
    c.SearchJokenBabaJotaiIndex = Baba.List.ItemIndex;
    c.SearchJokenWeatherIndex = Weather.List.ItemIndex;
    ForEachKey(Input, c, [](const std::string& field, std::string& key) { key = field; },
               [](bool field, bool& key) { key = field; });
}

TRaceSearchJoken TRaceSearchJokenPage::ToJoken() const {
    TRaceSearchJoken j = Input;
    j.Jomei = Jomei.Code();
    j.Grade = Grade.Code();
    j.Juryo = Juryo.Code();
    j.Shubetsu = Shubetsu.Code();
    j.Joken = Joken.Code();
    j.Kigo = Kigo.Code();
    j.Weather = Weather.Code();
    // A disabled going list contributes no code, so the filter stays off.
    j.Baba = BabaEnabled ? Baba.Code() : std::string();
    // At most one of Track and TrackKind is set, depending on the form. ダート in the plain form
    // gives an empty Track and TrackKind 2.
    j.Track = Input.TrackDetail ? Track.Code() : std::string();
    j.TrackKind = !Input.TrackDetail && Track.List.ItemIndex > 0 ? Track.List.ItemIndex : 0;
    return j;
}
