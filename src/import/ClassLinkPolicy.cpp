/*
 * Builds the two settings records that steer the one import engine, one for JV-Link and one for
 * NV-Link. The NV record starts as a copy of the JV record and then overwrites what differs, so a
 * value set only in MakeJV holds for both links. Each record is built at its first request, lives
 * until the program ends and is handed out as a const reference. Software ids and error texts are
 * stored as functions, so they are worked out when the engine asks for them and not when the
 * record is built.
 */
#include "import/ClassLinkPolicy.h"

#include "app/ClassConfig.h"

namespace {

using F = TJVImport::TSokuhoFetch;

// The settings are read at each call. Without settings the id is an empty string, so the null
// pointer is never followed.
std::string JVSoftwareId() { return gConfig ? gConfig->GetJVSoftwareId() : std::string(); }
std::string NVSoftwareId() { return gConfig ? gConfig->GetNVSoftwareId() : std::string(); }

TLinkImportPolicy MakeJV() {
    // The braces zero the record first: a field that is added to the struct but not set here is
    // null, false, zero or empty.
    TLinkImportPolicy p{};
    p.Kind = TLinkKind::JV;
    p.Nar = false;
    p.Caption = JVLinkCaption;
    p.FormName = "frmJVLink";
    p.StatusName = "JV-Link : ";
    p.SoftwareId = JVSoftwareId;
    p.ErrorText = JVLinkErrorText;
    p.ParentWindowVersion = "0200";
    p.SetupVersion = nullptr;
    p.CreationCatches = true;

    // Slots count from 0. The highest one used below is 7, so the count cannot be lower than 8.
    p.SlotCount = 8;
    p.ImportStartLine = "JRA-VAN Data Lab.蓄積系データ インポート開始";
    p.ImportEndLine = "JRA-VAN Data Lab.蓄積系データ インポート終了";
    p.Sabun = {{1, "RACE", true}, {2, "DIFN", true}, {3, "BLDN", true}, {4, "SLOP", true}};
    // The last number is the fixed open option. With 0 the option follows the set-up check box (3
    // or 1), while RCOV opens with 2 whatever the box says.
    p.Kobetsu = {{TKobetsuKind::RACE, "RACE", 1, 0},
                 {TKobetsuKind::DIFF, "DIFN", 2, 0},
                 {TKobetsuKind::BLOD, "BLDN", 3, 0},
                 {TKobetsuKind::SLOP, "SLOP", 4, 0},
                 {TKobetsuKind::RCOV, "RCOV", 7, 2}};
    p.OptionSetupOffered = true;
    // Each row pairs a pointer to a check box member with its data spec, so the same table works
    // on whichever TSetupInput is at hand.
    p.Setup = {{&TSetupInput::Race, "RACE"},
               {&TSetupInput::Diff, "DIFN"},
               {&TSetupInput::Blod, "BLDN"},
               {&TSetupInput::Slop, "SLOP"}};
    // The first year stands in three places: this number, the refusal text and the default text.
    // They have to change together.
    p.SetupFirstYear = 1986;
    p.SetupYearRefusal = "開始年は1986年以降である必要があります";
    p.SetupDefaultYear = "1986";
    p.EmptyStampStoresFromTime = false;

    p.OpenTag = "JVLink - JVOpen実行(";
    p.OpenExceptionTag = "蓄積系ダウンロード 例外発生";
    p.OpenExceptionLine = "";
    p.RTOpenExceptionTag = "速報系ダウンロード 例外発生";
    p.InitAgainAfterException = true;
    p.ChikusekiReadError = "JVRead()でエラー発生  ";
    p.SokuhoReadError = "JVRead()でエラー発生  ";
    p.CloseOperation = "JV-Link JVClose()";
    p.SabunOperation = "FormJVLink - 差分取得パラメタ設定";
    p.KobetsuOperation = "FormJVLink - 個別取得パラメタ設定";
    p.SetupOperation = "FormJVLink - セットアップ取得パラメタ設定";
    p.ImportDataOperation = "FormJVLink - ImportJVData";

    p.SokuhoSkipsUnhandledFile = false;
    p.BataijuKeepsOpenCode = false;
    p.OddsOperation = "FormJVLink - 速報オッズ取得";
    p.InfoOperation = "FormJVLink - 速報データ取得";
    // The array is indexed by the enum's value. JV-Link has no such fetch, so its spec stays empty
    // and InfoFetches below leaves it out.
    p.Fetches[static_cast<int>(F::Shussoba)] = {"", "", ""};
    p.Fetches[static_cast<int>(F::Race)] = {"0B12", "FormJVLink - 速報レース情報取得",
                                            "速報レース情報(成績確定後）取得エラー"};
    p.Fetches[static_cast<int>(F::Bataiju)] = {"0B11", "FormJVLink - 速報馬体重情報取得", "速報馬体重取得エラー"};
    p.Fetches[static_cast<int>(F::Kaisai)] = {"0B14", "FormJVLink - 速報開催情報取得",
                                              "速報開催情報(一括)取得エラー"};
    p.Fetches[static_cast<int>(F::Win5)] = {"0B51", "FormJVLink - 速報WIN5取得", ""};
    p.InfoFetches = {F::Race, F::Bataiju, F::Kaisai};
    p.InfoLastFetchHiddenOnly = false;
    // Day offsets from today: -5 with seven days covers -5 to +1, which ends tomorrow.
    p.SweepFirstDay = -5;
    p.SweepDays = 7;
    p.SweepStartLine = "JRA-VAN Data Lab.速報系データ インポート開始";
    p.SweepEndLine = "JRA-VAN Data Lab.速報系データ インポート終了";
    return p;
}

TLinkImportPolicy MakeNV() {
    // Every field set in MakeJV is set again below. One that is added there and forgotten here
    // silently gives NV-Link the JV-Link value.
    TLinkImportPolicy p = MakeJV();
    p.Kind = TLinkKind::NV;
    p.Nar = true;
    p.Caption = "地方競馬データ インポート処理";
    p.FormName = "frmNVLink";
    p.StatusName = "UmaConn : ";
    p.SoftwareId = NVSoftwareId;
    p.ErrorText = NVLinkErrorText;
    p.ParentWindowVersion = nullptr;
    p.SetupVersion = "0203";
    p.CreationCatches = false;

    p.SlotCount = 3;
    p.ImportStartLine = "地方競馬 蓄積系データ インポート開始";
    p.ImportEndLine = "地方競馬 蓄積系データ インポート終了";
    // YSCH is prepared but switched off. It still occupies slot 2, which is why SlotCount is 3.
    p.Sabun = {{0, "RACE", true}, {1, "DIFN", true}, {2, "YSCH", false}};
    // The same spec sits in another slot than with JV-Link: RACE is 0 here and 1 there. A slot
    // number therefore means nothing without its policy.
    p.Kobetsu = {{TKobetsuKind::RACE, "RACE", 0, 0}, {TKobetsuKind::DIFF, "DIFN", 1, 0}};
    p.OptionSetupOffered = false;
    p.Setup = {{&TSetupInput::Race, "RACE"}, {&TSetupInput::Diff, "DIFN"}};
    p.SetupFirstYear = 2005;
    p.SetupYearRefusal = "開始年は2005年以降である必要があります";
    p.SetupDefaultYear = "2005";
    p.EmptyStampStoresFromTime = true;

    p.OpenTag = "NVLink - NVOpen実行(";
    // The code is that of the open, which had not answered.
    p.OpenExceptionTag = "蓄積系ダウンロード　例外発生：リターンコード：0";
    p.OpenExceptionLine = "> 蓄積系ダウンロード　例外発生：0";
    p.RTOpenExceptionTag = "速報系ダウンロード　例外発生：リターンコード：0";
    p.InitAgainAfterException = false;
    p.ChikusekiReadError = "ExecNVReadChikuseki#NVRead()でエラー発生：";
    p.SokuhoReadError = "ExecNVReadSokuho#NVRead()でエラー発生：";
    p.CloseOperation = "NV-Link NVClose()";
    p.SabunOperation = "FormNVLink - 差分取得パラメタ設定";
    p.KobetsuOperation = "FormNVLink - 個別取得パラメタ設定";
    p.SetupOperation = "FormNVLink - セットアップ取得パラメタ設定";
    p.ImportDataOperation = "FormNVLink - ImportNVData";

    p.SokuhoSkipsUnhandledFile = true;
    p.BataijuKeepsOpenCode = true;
    p.OddsOperation = "FormNVLink - 地方速報オッズ取得";
    p.InfoOperation = "FormNVLink - 速報データ取得（RequestSokuhoInfo）";
    p.Fetches[static_cast<int>(F::Shussoba)] = {"0B15", "FormNVLink - 速報レース情報取得0B15",
                                                "速報レース情報(出走馬名表～）取得エラー"};
    p.Fetches[static_cast<int>(F::Race)] = {"0B12", "FormNVLink - 速報レース情報取得",
                                            "速報レース情報(成績確定後）取得エラー"};
    p.Fetches[static_cast<int>(F::Bataiju)] = {"0B11", "FormNVLink - 速報馬体重情報取得", "速報馬体重取得エラー"};
    p.Fetches[static_cast<int>(F::Kaisai)] = {"0B14", "FormNVLink - 速報開催情報取得",
                                              "速報開催情報(一括)取得エラー"};
    p.Fetches[static_cast<int>(F::Win5)] = {"0B51", "FormNVLink - 速報トリプル馬単取得", ""};
    p.InfoFetches = {F::Shussoba, F::Race, F::Bataiju, F::Kaisai};
    p.InfoLastFetchHiddenOnly = true;
    // -3 with five days covers -3 to +1, so this sweep also ends tomorrow but starts two days
    // later than the JV-Link one.
    p.SweepFirstDay = -3;
    p.SweepDays = 5;
    p.SweepStartLine = "地方競馬DATA速報系データ インポート開始";
    p.SweepEndLine = "地方競馬DATA速報系データ インポート終了";
    return p;
}

}  // namespace

const TLinkImportPolicy& JVLinkPolicy() {
    // A local static is built once, at the first call, even when threads race for it, and the
    // reference stays valid afterwards.
    static const TLinkImportPolicy p = MakeJV();
    return p;
}

const TLinkImportPolicy& NVLinkPolicy() {
    static const TLinkImportPolicy p = MakeNV();
    return p;
}

std::string NVLinkErrorText(int code) {
    // The pointer stays null only on the default path, which returns before the text is joined.
    // -201 gives "-201 （NVInitが行われていない）", while a code without a row here gets the JV-Link text
    // whole.
    const char* text = nullptr;
    switch (code) {
        case -3: text = "NVReadエラー。ファイルダウンロード中。少し待ってから再開してください。"; break;
        case -201: text = "NVInitが行われていない"; break;
        case -202: text = "前回のNVOpen/NVRTOpenに対してNVCloseが呼ばれていない"; break;
        case -203: text = "NVOpenが行われていない"; break;
        case -304: text = "NARレーシングビュアー連携機能認証エラー"; break;
        case -401: text = "UmaConn内部エラー"; break;
        default: return JVLinkErrorText(code);
    }
    return std::to_string(code) + " （" + text + "）";
}
