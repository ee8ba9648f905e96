/*
 * Binds the table components to their connections, opens the database files at start-up and turns
 * the codes of a race or horse row into display text. SetupDatabase opens the files one by one,
 * then LoadCodeTables copies the code tables into the maps of codes_. The Ref functions read those
 * maps and not the database, so they give empty text until the maps are loaded. The Calc functions
 * build longer texts from the row's own columns, some with the help of the Ref functions.
 */
#include "app/DataModuleQV.h"

#include <optional>

#include "app/ClassErrorLog.h"
#include "app/UnitDBUtility.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "platform/Cp932.h"
#include "platform/DatabaseFiles.h"
#include "platform/Files.h"
#include "platform/UiServices.h"

TdmdQV* dmdQV = nullptr;

namespace {

const char* const kOperation = "メインフォーム - データベース設定";
const char* const kZenkakuSpace = "　";

// At most n bytes of a CP932 text, never ending inside a double-byte character.
std::string CutBytes(const std::string& s, size_t n) { return s.substr(0, Cp932PrefixLength(s, n)); }

// Walks whole characters, because a plain byte search could match the second byte of one character
// together with the first byte of the next. The full-width space is 81 40 in CP932, and 81 can
// also end a character that an "@" (40) follows.
std::string RemoveZenkakuSpaces(const std::string& s) {
    const std::string space = kZenkakuSpace;
    std::string out;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t start = pos;
        NextChar(s, pos);
        std::string ch = s.substr(start, pos - start);
        if (ch != space) out += ch;
    }
    return out;
}

bool IsIntegerType(TFieldType t) {
    return t == TFieldType::Byte || t == TFieldType::SmallInt || t == TFieldType::Integer;
}

// A code as a map key: integer columns by their number, so that a code kept as
// a byte in one table and a small integer in another still meets.
std::optional<std::string> KeyOf(const TDataSet& ds, const std::string& column) {
    // A null code has no key: LoadMap skips such a row and Lookup returns "", so null is never
    // taken for code 0.
    if (ds.IsNull(column)) return std::nullopt;
    int i = ds.FieldIndex(column);
    // A Byte 5 and an Integer 5 both become "5". Text codes are compared as text, so "05" would
    // not meet "5"; a text column needs the same spelling in both tables.
    if (IsIntegerType(ds.FieldDef(i).Type)) return std::to_string(ds.GetInt64(column));
    return ds.GetString(column);
}

void LoadMap(TDatabase& db, const std::string& table, const std::string& keyColumn, const std::string& valueColumn,
             std::map<std::string, std::string>& map) {
    map.clear();
    TTable t(db, table);
    t.SetReadOnly(true);
    t.Open();
    for (; !t.Eof(); t.Next()) {
        std::optional<std::string> key = KeyOf(t, keyColumn);
        if (key) map.emplace(*key, t.GetString(valueColumn));  // the first row of a code wins
    }
    t.Close();
}

// Goes through Error, so a box appears while the log's ShowDialog is set, and the log starts
// writing its file if it was not doing so. Before the log exists the report is dropped.
void ReportError(const std::string& content) {
    if (gErrorLog) gErrorLog->Error(-999, kOperation, content, "");
}

}  // namespace

// One table can have several components: レース詳細 is bound to tblRA for the import, to tblSokuhoRA on
// the live-data connection and to tblRefRace for reference reads.
TdmdQV::TdmdQV()
    : tblRA(conRace, "レース詳細", "PrimaryKey"),
      tblSE(conRacese, "馬毎レース情報"),
      tblHR(conRace, "払戻", "PrimaryKey"),
      tblCH(conMaster, "調教師マスタ", "PrimaryKey"),
      tblBR(conMaster, "生産者マスタ", "PrimaryKey"),
      tblBN(conMaster, "馬主マスタ", "PrimaryKey"),
      tblUM(conHorse, "競走馬マスタ"),
      tblKS(conMaster, "騎手マスタ", "PrimaryKey"),
      tblHC(conTrain, "坂路調教", "PrimaryKey"),
      tblSokuhoRA(conSokuhoRace, "レース詳細", "PrimaryKey"),
      tblSokuhoSE(conSokuhoRacese, "馬毎レース情報"),
      tblSokuhoHR(conSokuhoRace, "払戻", "PrimaryKey"),
      tblRefRace(conRace, "レース詳細", "PrimaryKey"),
      tblRefSeiseki(conRacese, "馬毎レース情報"),
      tblRefDenma(conRacese, "馬毎レース情報", "PrimaryKey"),
      tblRefDenmaSim(conRacese, "馬毎レース情報", "PrimaryKey"),
      tblRefHaraimodoshi(conRace, "払戻", "PrimaryKey"),
      tblRefKyosoba(conHorse, "競走馬マスタ", "PrimaryKey"),
      tblRefHanro(conTrain, "坂路調教", "UmaKey"),
      tblKeibajo(conCode, "競馬場コード", "PrimaryKey"),
      tblKeibajoCombo(conCode, "コンボ用競馬場コード", "PrimaryKey"),
      tblShubetsu(conCode, "競走種別コード", "PrimaryKey"),
      tblJoken(conCode, "競走条件コード", "PrimaryKey"),
      tblJuryo(conCode, "重量種別コード"),
      tblKigo(conCode, "競走記号コード"),
      tblGrade(conCode, "グレードコード"),
      tblUmaKigo(conCode, "馬記号コード"),
      tblKeiro(conCode, "毛色コード"),
      tblBaba(conCode, "馬場状態コード"),
      tblWeather(conCode, "天候コード"),
      tblTrack(conCode, "トラックコード", "PrimaryKey"),
      tblTyakusa(conCode, "トラックコード", "PrimaryKey"),
      tblMarkHorse(conCustom, "マーク馬", "PrimaryKey"),
      tblMarkRace(conCustom, "マークレース", "PrimaryKey"),
      tblUmaComment(conCustom, "馬コメント", "PrimaryKey"),
      tblRaceComment(conCustom, "レースコメント", "PrimaryKey"),
      tblKanri(conCustom, "管理マスタ", "PrimaryKey"),
      tblTanshoRitsuPatern(conCustom, "単勝率パターン", "PrimaryKey"),
      dstRace(conRace) {
    for (TTable* t : {&tblRefRace, &tblRefSeiseki, &tblRefDenma, &tblRefDenmaSim, &tblRefHaraimodoshi, &tblRefKyosoba,
                      &tblRefHanro})
        t->SetReadOnly(true);
}

// Tables and the query are members declared after the connections, so they
// let go of their statements before the connections close.
TdmdQV::~TdmdQV() = default;

// Closes each connection before changing its file name, so a second SetupDatabase can point open
// connections elsewhere. A null second means the file has one connection. If the second Open
// throws, the first is left open here and the caller closes it.
void TdmdQV::OpenFile(const std::string& path, TDatabase& first, TDatabase* second) {
    for (TDatabase* db : {&first, second}) {
        if (!db) continue;
        db->Close();
        db->SetFileName(path);
        db->Open();
    }
}

int TdmdQV::SetupDatabase(const std::string& dbDir) {
    if (gErrorLog) gErrorLog->AddTagged("メインフォーム", "DB設定");
    // A compaction or backup killed in the middle leaves copies as large as the files.
    RemoveMaintenanceLeftovers(dbDir);

    struct TFile {
        const char* Label;
        TDatabase* First;
        TDatabase* Second;
    };
    // In the order of DatabaseFileNames(); the live-data connection second.
    const TFile files[] = {
        {"Horse", &conHorse, nullptr},
        {"Race", &conRace, &conSokuhoRace},
        {"Master", &conMaster, nullptr},
        {"Code", &conCode, nullptr},
        {"Racese", &conRacese, &conSokuhoRacese},
        {"Custom", &conCustom, nullptr},
        {"Train", &conTrain, nullptr},
        {"LCustomyosocomment", &conLCustomyosocomment, nullptr},
    };
    // Row i of files is paired with names[i], so a new or moved row needs the same change in
    // DatabaseFileNames(); otherwise a connection would open another database's file.
    const auto& names = DatabaseFileNames();
    static_assert(sizeof(files) / sizeof(files[0]) == 8);
    const std::string dir = IncludeTrailingPathDelimiter(dbDir);

    int result = 0;
    for (size_t i = 0; i < std::size(files); ++i) {
        const TFile& f = files[i];
        std::string path = dir + names[i];
        auto fail = [&](const std::string& message) {
            // Both are closed because the first may already be open when the second fails; a pair
            // is never left half open after an error.
            f.First->Close();
            if (f.Second) f.Second->Close();
            ReportError(message);
            result = -999;
        };
        // One file that cannot be opened must not keep the others closed: the
        // program is of little use without them.
        try {
            if (!FileExists(path)) {
                UiServices().MessageBox(std::string("指定されたデータベースファイルが存在しません ： ") + f.Label,
                                        "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
                // A missing file does not hide a failed open. If Horse is missing and Train then
                // fails, the result goes from 0 to -900 to -999; in the reverse order it stays at
                // -999.
                if (result == 0) result = -900;
                continue;
            }
            OpenFile(path, *f.First, f.Second);
        } catch (const std::exception& e) {
            fail(e.what());
        } catch (...) {
            fail("不明なエラー");
        }
    }

    try {
        // Tried even after some files failed. When the Code file is not open it returns at once
        // without throwing, so that file is not reported a second time.
        LoadCodeTables();
    } catch (const std::exception& e) {
        // The opened files stay open. The maps after the failing table remain empty, so their
        // lookups give "" while the earlier maps still work.
        ReportError(e.what());
        result = -999;
    }
    return result;
}

void TdmdQV::LoadCodeTables() {
    // Reset before the connection check, so a Code file that did not open leaves empty maps
    // instead of texts from an earlier setup.
    codes_ = TCodeCache{};
    if (!conCode.Connected()) return;
    // LoadMap fills one map from one value column, so this table is read twice, for the long and
    // the short name.
    LoadMap(conCode, "競馬場コード", "競馬場コード", "場略名(3文字)", codes_.Jomei3);
    LoadMap(conCode, "競馬場コード", "競馬場コード", "場略名(1文字)", codes_.Jomei1);
    LoadMap(conCode, "競走種別コード", "競走種別コード", "略名(6文字)", codes_.Shubetsu);
    LoadMap(conCode, "競走条件コード", "競走条件コード", "名称", codes_.Joken);
    LoadMap(conCode, "競走記号コード", "競走記号コード", "名称", codes_.Kigo);
    LoadMap(conCode, "重量種別コード", "重量種別コード", "名称", codes_.Juryo);
    LoadMap(conCode, "馬記号コード", "馬記号コード", "名称", codes_.UmaKigo);
    LoadMap(conCode, "毛色コード", "毛色コード", "名称", codes_.Keiro);
}

// The live-data connections on the same two files are not touched and stay as they are.
void TdmdQV::DisconnectRace() {
    conRace.Close();
    conRacese.Close();
}

void TdmdQV::ConnectRace() {
    conRace.Open();
    conRacese.Open();
}

// ---------------------------------------------------------------------------
// Lookup fields

std::string TdmdQV::Lookup(const TCodeMap& map, const TDataSet& ds, const std::string& keyColumn, int size) {
    // The row's code passes through the same KeyOf as the map's keys, which is what lets differing
    // integer column types match.
    std::optional<std::string> key = KeyOf(ds, keyColumn);
    if (!key) return {};
    auto it = map.find(*key);
    // The size counts bytes: 6 holds three double-byte characters. One single-byte character
    // followed by double-byte ones stops at 5 bytes, since the next character would end at 7.
    return it == map.end() ? std::string() : CutBytes(it->second, static_cast<size_t>(size));
}

std::string TdmdQV::RefJomei(const TDataSet& race) const { return Lookup(codes_.Jomei3, race, "競馬場コード", 6); }
std::string TdmdQV::RefShubetsu(const TDataSet& race) const {
    return Lookup(codes_.Shubetsu, race, "競走種別コード", 12);
}
std::string TdmdQV::RefJoken(const TDataSet& race) const {
    return Lookup(codes_.Joken, race, "競走条件コード最若年条件", 24);
}
std::string TdmdQV::RefKigo(const TDataSet& race) const { return Lookup(codes_.Kigo, race, "競走記号コード", 30); }
std::string TdmdQV::RefJuryo(const TDataSet& race) const { return Lookup(codes_.Juryo, race, "重量種別コード", 6); }
std::string TdmdQV::RefJomeiRyakusho1(const TDataSet& runner) const {
    return Lookup(codes_.Jomei1, runner, "競馬場コード", 2);
}
std::string TdmdQV::RefUmaKigo(const TDataSet& runner) const {
    return Lookup(codes_.UmaKigo, runner, "馬記号コード", 12);
}
std::string TdmdQV::RefKeiro(const TDataSet& runner) const { return Lookup(codes_.Keiro, runner, "毛色コード", 6); }

// ---------------------------------------------------------------------------
// Calculated fields (sizes in characters)

std::string TdmdQV::CalcHassoTime(const TDataSet& race) const {
    std::string t = race.GetString("発走時刻");
    // "1430" becomes "14" + ":" + "30", that is "14:30", which just fits the five characters of
    // the outer copy.
    return JCopy(JCopy(t, 1, 2) + ":" + JCopy(t, 3, 2), 1, 5);
}

std::string TdmdQV::CalcGrade(const TDataSet& race) const {
    return JCopy(GradeName(race.GetString("グレードコード")), 1, 8);
}

std::string TdmdQV::CalcRaceName(const TDataSet& race) const {
    std::string name;
    int64_t kaiji = race.GetInt64("重賞回次");
    // A count of 0 or less adds no prefix, so the text starts with the short name.
    if (kaiji > 0) name = "第" + std::to_string(kaiji) + "回 ";
    name += race.GetString("競走名略称10文字");
    std::string grade = JTrim(CalcGrade(race));
    // The brackets depend on the trimmed grade text, so a race without a grade name does not end
    // in an empty pair.
    if (!grade.empty()) name += "（" + grade + "）";
    return JCopy(name, 1, 80);
}

std::string TdmdQV::CalcJoken(const TDataSet& race) const {
    int32_t course = 0;
    // A course code that is not a number counts as 0 and so takes the class-name branch below.
    if (!TryStrToInt32(race.GetString("競馬場コード"), course)) course = 0;
    std::string text = JTrim(RefShubetsu(race)) + JTrim(RefKigo(race)) + " ";
    // "05" gives 5 and the class name of the condition code; "42" gives 42 and the condition text
    // held in the race row. That text is cut to 36 bytes before its full-width spaces are removed,
    // so the spaces use up part of the 36.
    if (course <= 10) {
        text += JTrim(RaceClassName(race.GetInteger("競走条件コード最若年条件")));
    } else {
        // The name is cut by bytes as the record holds it, but a double-byte
        // character is never split.
        text += RemoveZenkakuSpaces(CutBytes(race.GetString("競走条件名称"), 36));
    }
    text += " " + JTrim(RefJuryo(race));
    return JCopy(text, 1, 50);
}

std::string TdmdQV::CalcChokyoshiShozoku(const TDataSet& horse) const {
    std::string text;
    // Codes 1 and 2 have fixed texts, 3 and 4 take the place name from the row, and other codes
    // give an empty string without brackets.
    switch (horse.GetInt64("東西所属コード")) {
        case 1: text = "（美浦）"; break;
        case 2: text = "（栗東）"; break;
        case 3:
        case 4: text = "（" + horse.GetString("招待地域名") + "）"; break;
        default: break;
    }
    return JCopy(text, 1, 24);
}
