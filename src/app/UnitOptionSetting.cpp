/*
 * Holds the data side of the options dialog: a table that ties controls to settings, and the
 * conversions between the two. The table is built once on first use, and building resolves every
 * key name to its TConfigKey. ShowSetting turns a setting into what the control shows,
 * ConvertControl turns the control's content back into a value of the setting's type or gives an
 * error text, and AssignIfChanged writes a value only when it differs. The hit-rate adjustments
 * per bet type take their own route through TTekichuRitsuChoseiBuffer, which edits a copy until
 * TransferTo. The checks on leaving a field go by control name, apart from the table.
 */
#include "app/UnitOptionSetting.h"

#include <cstdio>
#include <limits>

#include "app/jString.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/UiServices.h"

namespace {

using C = TOptConv;

// Item lists shared by several controls (built when the table is).
std::vector<std::string> FormulaItems() {
    // The order of this list is stored data: a combo box saves the index, so where the list is
    // used alone formula 3 is stored as 2. Moving an entry changes what the stored numbers mean.
    return {"単勝率計算式(1)", "単勝率計算式(2)", "単勝率計算式(3)", "単勝率計算式(4)", "単勝率計算式(5)"};
}
std::vector<std::string> OddsItems() { return {"最小値", "中間値", "最大値"}; }
std::vector<std::string> RoundItems() { return {"100円未満を切り上げ", "100円未満を切り捨て", "100円未満を四捨五入"}; }
// Parallel to kBetTypeNames: the same position must name the same bet type, since
// KitaichiTohyoPage joins control names, keys and captions by one index. The first two positions
// matter as well, because the row-count loop there starts at position 2.
constexpr const char* kBetTypes[] = {"Tansho", "Fukusho", "Wakuren", "Umaren", "Wide", "Umatan", "Sanrenpuku", "Sanrentan"};
constexpr const char* kBetTypeNames[] = {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"};

// Fills the item table page by page; each adder returns its item for the
// properties that only some rows have.
class TTableBuilder {
public:
    std::vector<TOptItem> Items;

    // Starts a page and drops the group, so that a row added before the next Group call does not
    // carry a title over from the previous page.
    void Page(const char* page) {
        page_ = page;
        group_.clear();
    }
    void Group(const std::string& group) { group_ = group; }

    // Appends a row under the current page and group and returns it for further settings. The
    // reference points into the vector, so it is good only until the next Add, which may move the
    // rows; callers finish one row before starting another.
    TOptItem& Add(const std::string& control, const std::string& key, C conv, const std::string& caption = "",
                  const std::string& suffix = "") {
        TOptItem item;
        item.Page = page_;
        item.Group = group_;
        item.Control = control;
        item.Key = key;
        item.Conv = conv;
        item.Caption = caption;
        item.Suffix = suffix;
        Items.push_back(std::move(item));
        return Items.back();
    }
    TOptItem& Chk(const std::string& control, const std::string& key, const std::string& caption) {
        return Add(control, key, C::Check, caption);
    }
    TOptItem& Edt(const std::string& control, const std::string& key, C conv, const std::string& caption,
                  const std::string& suffix = "", int maxLength = 0) {
        TOptItem& item = Add(control, key, conv, caption, suffix);
        item.MaxLength = maxLength;
        return item;
    }
    // Combo box (name "cbo...") or radio group ("rgr..." / "rad...").
    TOptItem& Choice(const std::string& control, const std::string& key, const std::string& caption,
                     const std::vector<std::string>& items, C conv = C::Index) {
        TOptItem& item = Add(control, key, conv, caption);
        item.Items = items;
        return item;
    }
    // The row has no control name of its own; its buttons are listed instead, and FindOptionItem
    // finds it through them. firstValue is the setting value of the first button: with 1 and two
    // buttons, the values are 1 and 2.
    TOptItem& Radio(const std::string& key, const std::string& caption, const std::vector<std::string>& buttons,
                    const std::vector<std::string>& captions, TRadioRule rule, int firstValue = 0) {
        TOptItem& item = Add("", key, C::Radio, caption);
        item.Buttons = buttons;
        item.Items = captions;
        item.Rule = rule;
        item.FirstValue = firstValue;
        return item;
    }
    // The prefix picks the conversion: a "shp" control becomes a Brush row and any other name a
    // Font row. Both carry the colour as a plain integer through ShowSetting and ConvertControl.
    TOptItem& Sample(const std::string& control, const std::string& key, const std::string& caption = "色：") {
        return Add(control, key, control.rfind("shp", 0) == 0 ? C::Brush : C::Font, caption);
    }
    // min, max and step only describe the control. ConvertControl checks a spin value against the
    // range of the setting's type, not against these limits.
    TOptItem& Spin(const std::string& control, const std::string& key, const std::string& caption,
                   const std::string& suffix, int min, int max, int step) {
        TOptItem& item = Add(control, key, C::Spin, caption, suffix);
        item.SpinMin = min;
        item.SpinMax = max;
        item.SpinStep = step;
        return item;
    }
    TOptItem& Picked(const std::string& control, const std::string& key, const std::string& caption,
                     TOptPicker picker, const std::string& button, const std::string& play = "") {
        TOptItem& item = Add(control, key, C::Text, caption);
        item.Picker = picker;
        item.PickerButton = button;
        item.PlayButton = play;
        return item;
    }

private:
    std::string page_, group_;
};

// Pads to two digits, because the course codes in the setting names have a fixed width: 1 gives
// "01", 35 stays "35".
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

void SystemPage(TTableBuilder& b) {
    b.Page("tabSystem");
    b.Group("基本設定");
    b.Chk("chkLogOutput", "LogOutput", "ログを出力する");
    b.Group("自動削除");
    b.Chk("chkAutoDelete", "AutoDelete", "アプリケーション終了時にログ・速報データの自動削除を行う");
    b.Edt("edtLogHozonKikan", "LogHozonKikan", C::Int0, "ログ保存期間：", "日間");
    b.Edt("edtSokuhoDataHozonKikan", "SokuhoDataHozonKikan", C::Int0, "速報データ保存期間：", "日間");
    b.Group("インターフェース");
    b.Chk("chkMainToolBarVisible", "MainToolBarVisible", "メイン画面のツールバーを表示する");
    b.Group("JRAレーシングビュアー設定");
    b.Chk("chkRacingViewerUse", "RacingViewerUse", "JRAレーシングビュアー連携機能を使用する");
    b.Chk("chkRacingViewerHigh", "RacingViewerHigh", "高解像度版を優先して再生");
    b.Chk("chkRacingViewerAuto", "RacingViewerAuto", "レース映像が提供されているかを自動でチェックする");
    b.Group("データ更新オプション");
    b.Edt("edtCommitKensuJV", "CommitKensuJV", C::Int, "コミット（更新確定）単位：", "件").Note = "中央・地方競馬データ";
}

void HanyoPage(TTableBuilder& b) {
    b.Page("tabHanyo");
    b.Group("枠の表示色");
    for (int n = 1; n <= 8; ++n) {
        std::string s = std::to_string(n);
        b.Sample("shpWakuColor" + s, "WakuColor" + s, s + "枠：");
        b.Chk("chkWakuFontWhite" + s, "WakuFontWhite" + s, "白抜き").BesidePrevious = true;
    }
    b.Group("マーク馬の表示色");
    for (char x = 'A'; x <= 'E'; ++x) {
        std::string s(1, x);
        b.Sample("lblMarkRankColor" + s, "MarkRankColor" + s, s + "：");
    }
}

void RuleNumPage(TTableBuilder& b) {
    b.Page("tabRuleNum");
    b.Group("期待値の強調表示");
    b.Edt("edtKitaichiKyochoBorder1", "KitaichiKyochoBorder1", C::Int, "最強調表示：期待値", "％以上を最強調表示", 6);
    b.Sample("shpKitaichiKyochoColor1", "KitaichiKyochoColor1");
    b.Edt("edtKitaichiKyochoBorder2", "KitaichiKyochoBorder2", C::Int, "強調表示：期待値", "％以上を強調表示", 6);
    b.Sample("shpKitaichiKyochoColor2", "KitaichiKyochoColor2");
    b.Group("");
    // Stored as the digit count, one above the index: setting 2 shows the second entry, and
    // choosing the first entry stores 1.
    b.Choice("radTekichuRitsuKetasu", "TekichuRitsuKetasu", "的中率の小数桁数", {"小数第1位", "小数第2位"}, C::Ketasu);
}

void TanshoRitsuSystemPage(TTableBuilder& b) {
    b.Page("tabTanshoRitsuSystem");
    b.Group("統計単勝率の設定");
    b.Chk("chkTanshoRitsuSisuFile", "TanshoRitsuSisuFile", "単勝率は統計単勝率を使用する。（Corvane！指数のみ使用可能）");
    b.Chk("chkTanshoRitsuSisuFileHensoku", "TanshoRitsuSisuFileHensoku",
          "統計単勝率を変則のようにする（２着馬、３着馬の単勝率のばらつきを小さくする）")
        .Note = "１着馬の単勝率：統計単勝率をそのまま設定";
    b.Edt("edtTokeiHensokuKeisu2", "TokeiHensokuKeisu2", C::Dec0, "２着馬の単勝率：統計単勝率から（統計単勝率－単勝平均的中率）×",
          "を減算", 4);
    b.Edt("edtTokeiHensokuKeisu3", "TokeiHensokuKeisu3", C::Dec0, "３着馬の単勝率：統計単勝率から（統計単勝率－単勝平均的中率）×",
          "を減算", 4);
    b.Group("変則単勝率の設定");
    b.Chk("chkTanshoRitsuHensoku", "TanshoRitsuHensoku", "単勝率は変則単勝率を使用する。");
    b.Choice("cboTanshoRitsuHensoku1", "TanshoRitsuHensoku1", "１着馬算出時の単勝率計算式：", FormulaItems());
    b.Choice("cboTanshoRitsuHensoku2", "TanshoRitsuHensoku2", "２着馬算出時の単勝率計算式：", FormulaItems());
    b.Choice("cboTanshoRitsuHensoku3", "TanshoRitsuHensoku3", "３着馬算出時の単勝率計算式：", FormulaItems());
    b.Group("単勝率計算システム");
    b.Chk("chkUseSisuAsTanshoritsu", "UseSisuAsTanshoritsu", "指数の値をそのまま単勝率として使用する").Note =
        "単勝率はこのオプションで指定された計算式で表示します。";
    b.Group("単勝率調整オプション（変則指定時は無効）");
    // With KeepWhenNone a stored value outside 0 to 2 shows no button pressed, and converting that
    // empty group back leaves the value in place.
    b.Radio("TanshoRitsuChoseiOption", "",
            {"radTanshoRitsuNotChosei", "radTanshoRitsuHeikinTekichuRitsuGensan", "radTanshoRitsuGosaHosei"},
            {"使用しない", "平均的中率 ×", "的中率 ×"}, TRadioRule::KeepWhenNone);
    b.Edt("edtTanshoRitsuGensanKeisu", "TanshoRitsuGensanKeisu", C::Dec0, "平均的中率 ×", "を誤差として的中率から減算する");
    b.Edt("edtTanshoRitsuGosaHosei", "TanshoRitsuGosaHosei", C::Dec0, "的中率 ×", "を誤差補正した的中率として扱う");
    b.Edt("edtMinTanshoRitsu", "MinTanshoRitsu", C::Dec0, "最低単勝率", "％");
}

// Builds five pages of five coefficients from one set of texts. Row i of formula s is named
// TanshoRitsuKeisu plus i plus "_s", so row 3 of formula 2 is edtTanshoRitsuKeisu3_2, while
// formula 4 gives edtTanshoRitsuKeisu3. KeyFilterOf recognises all of these by their common
// prefix.
void FormulaPages(TTableBuilder& b) {
    static const char* const captions[5] = {"① 指数の平均値－", "② 指数から①で求めた平均値を減算し、その値に ",
                                            "③ ②で求めた値を", "　　最低単勝率 ＝", "⑦ 的中率上位"};
    static const char* const suffixes[5] = {"以下の馬を除いて平均値を求める", "を加算する。", "乗する。",
                                            "÷ 出走頭数 ",
                                            "頭以外の馬が全て最低単勝率の場合は、③の累乗数を減らして計算する。"};
    static const char* const notes[5] = {
        "", "", "※ 求めた結果がゼロ未満の場合はゼロ", "④ 単勝率 ＝ ③で求めた値÷③で求めた値の合計×100",
        "⑤ 単勝率の計が100より大きい場合は、単勝率の小さい順に0.1ずつ100になるまでマイナスする。\n"
        "※ ただし最低単勝率より小さくならないようにする\n"
        "⑥ 単勝率の計が100より小さい場合は、単勝率の大きい順に0.1ずつ100になるまでプラスする。"};
    static const char* const pages[5] = {"tabTanshoRitsu1", "tabTanshoRitsu2", "tabTanshoRitsu3", "tabTanshoRitsu4",
                                         "tabTanshoRitsu5"};
    for (int s = 1; s <= 5; ++s) {
        b.Page(pages[s - 1]);
        b.Group(FormulaItems()[s - 1]);
        for (int i = 1; i <= 5; ++i) {
            // Formula 4's keys carry no suffix.
            std::string name = "TanshoRitsuKeisu" + std::to_string(i) + (s == 4 ? "" : "_" + std::to_string(s));
            b.Edt("edt" + name, name, C::Int, captions[i - 1], suffixes[i - 1], 2).Note = notes[i - 1];
        }
    }
}

// Makes one combo box for each course and track listed, 28 on the first page and 16 on the second.
// Names are put together from code and track: course 5, track 2 gives cboTanshoRitsuKeisanJo05Tr2
// for the key TanshoRitsuKeisanJo05Tr2. A course or track added here needs a setting of that name,
// or BuildItems throws.
void CoursePages(TTableBuilder& b) {
    struct TCourse {
        int Code;
        const char* Name;
        std::vector<int> Tracks;
    };
    static const TCourse jra[] = {{1, "札幌", {1, 2}},    {2, "函館", {1, 2}},    {3, "福島", {1, 2, 3}},
                                  {4, "新潟", {1, 2, 3}}, {5, "東京", {1, 2, 3}}, {6, "中山", {1, 2, 3}},
                                  {7, "中京", {1, 2, 3}}, {8, "京都", {1, 2, 3}}, {9, "阪神", {1, 2, 3}},
                                  {10, "小倉", {1, 2, 3}}};
    static const TCourse nar[] = {{30, "門別", {2}}, {35, "盛岡", {1, 2}}, {36, "水沢", {2}}, {42, "浦和", {2}},
                                  {43, "船橋", {2}}, {44, "大井", {2}},    {45, "川崎", {2}}, {46, "金沢", {2}},
                                  {47, "笠松", {2}}, {48, "名古屋", {2}},  {50, "園田", {2}}, {51, "姫路", {2}},
                                  {54, "高知", {2}}, {55, "佐賀", {2}},    {83, "帯広", {3}}};
    static const char* const trackCaption[4] = {"", "芝：", "ダート：", "障害："};
    auto page = [&](const char* tab, const TCourse* begin, const TCourse* end) {
        b.Page(tab);
        for (const TCourse* c = begin; c != end; ++c) {
            b.Group(c->Name);
            for (int t : c->Tracks) {
                std::string name = "TanshoRitsuKeisanJo" + Two(c->Code) + "Tr" + std::to_string(t);
                b.Choice("cbo" + name, name, trackCaption[t], FormulaItems());
            }
        }
    };
    page("tabTanshoRitsuJoTrJRA", std::begin(jra), std::end(jra));
    page("tabTanshoRitsuJoTrNAR", std::begin(nar), std::end(nar));
}

void RaceBrowseAndOddsPages(TTableBuilder& b) {
    b.Page("tabRaceBrowse");
    b.Group("表示順");
    b.Chk("chkRaceBrowseMainHassoJun", "RaceBrowseMainHassoJun", "表示を発走時刻順とする");
    b.Group("");
    b.Choice("rgrRaceBrowseMainBikoRan", "RaceBrowseMainBikoRan", "備考欄の表示",
             {"表示しない", "マーク馬出走アラーム", "レースコメント（編集可）"});

    b.Page("tabOddsSet");
    b.Choice("rgrFukushoTekiyo", "DenmaFukushoTekiyo", "複勝オッズの適用値", OddsItems());
    b.Choice("rgrWideTekiyo", "DenmaWideTekiyo", "ワイド オッズの適用値", OddsItems());
    b.Group("票数合計設定（票数がない予測オッズのみ使用）");
    b.Edt("edtTotalHyosuTansyo", "TotalHyosuTansyo", C::Int, "単勝票数合計    ＝", "", 11);
    b.Edt("edtTotalHyosuUmaren", "TotalHyosuUmaren", C::Int, "馬連票数合計    ＝", "", 11);
    b.Edt("edtTotalHyosuUmatan", "TotalHyosuUmatan", C::Int, "馬単票数合計    ＝", "", 11);
    b.Edt("edtTotalHyosuSanrenpuku", "TotalHyosuSanrenpuku", C::Int, "三連複票数合計 ＝", "", 11);
    b.Edt("edtTotalHyosuSanrentan", "TotalHyosuSanrentan", C::Int, "三連単票数合計 ＝", "", 11);
    b.Group("オッズの無投票設定");
    b.Chk("chkSetMaxOddsSanrentan", "SetMaxOddsSanrentan", "３連単オッズが無投票のときは最大値を設定");
}

void DenmaPages(TTableBuilder& b) {
    b.Page("tabDenma1");
    b.Group("合成オッズの強調表示");
    b.Edt("edtDenmaKitaichiKyochoBorder1", "DenmaKitaichiKyochoBorder1", C::Int, "最強調表示：期待値", "％以上を最強調表示");
    b.Sample("lblDenmaKitaichiKyochoColor1", "DenmaKitaichiKyochoColor1");
    b.Edt("edtDenmaKitaichiKyochoBorder2", "DenmaKitaichiKyochoBorder2", C::Int, "強調表示：期待値", "％以上を強調表示");
    b.Sample("lblDenmaKitaichiKyochoColor2", "DenmaKitaichiKyochoColor2");
    b.Group("レイアウトオプション");
    b.Chk("chkDenmaWindowTitle", "DenmaWindowTitle", "レース名をウインドウタイトルに出力する");
    b.Chk("chkDenmaKoteichoTitle", "DenmaKoteichoTitle", "簡易版ウインドウタイトル");
    b.Chk("chkDenmaFukuImageVisible", "DenmaFukuImageVisible", "服色列を表示する");
    b.Chk("chkDenmaChokyoshiVisible", "DenmaChokyoshiVisible", "調教師列を表示する");
    b.Chk("chkDenmaChokyoSisuVisible", "DenmaChokyoSisuVisible", "今回調教値列を表示する(中央・南関東)");
    b.Chk("chkDenmaAvgOdds23Visible", "DenmaAvgOdds23Visible", "2･3着付けオッズ列を表示する");
    b.Edt("edtDenmaFixedCol", "DenmaFixedCol", C::Int0, "", "列目までを固定表示する", 2);
    b.Group("予想指数の強調表示");
    b.Chk("chkDenmaRuleNumKyocho", "DenmaRuleNumKyocho", "予想指数を強調表示する");
    b.Edt("edtDenmaRuleNumKyochoRank", "DenmaRuleNumKyochoRank", C::Int0, "強調条件：予想指数", "位の馬から、マイナス", 2);
    b.Edt("edtDenmaRuleNumKyochoSpan", "DenmaRuleNumKyochoSpan", C::Dec0, "", "ポイント以上の馬");
    b.Sample("lblDenmaRuleNumKyochoColor", "DenmaRuleNumKyochoColor");
    b.Group("補正入力の表示");
    b.Chk("chkHoseiNyuryoku", "DenmaHoseiNyuryoku", "補正入力欄を表示する");
    b.Group("参考指数の表示");
    b.Chk("chkReferenceVMR", "DenmaReferenceVMR", "QV☆VALMOR!").Note = "表示する指数：";
    b.Chk("chkReferenceQLL", "DenmaReferenceQLL", "BrennQLL指数");
    b.Chk("chkReferenceTIM", "DenmaReferenceTIM", "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(ﾀｲﾑ型)");
    b.Chk("chkReferenceOPP", "DenmaReferenceOPP", "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(対戦型)");

    b.Page("tabDenma2");
    b.Group("速報データ タイマー自動取得オプション");
    b.Chk("chkDenmaTimerAuto", "DenmaTimerAuto", "速報データをタイマーで自動取得する（オッズは取得対象外）");
    b.Spin("spnDenmaTimerAutoHun", "DenmaTimerAutoHun", "タイミング：", "分毎", 5, 60, 5);
    b.Group("");
    b.Choice("radOddsKubun", "DisplayOddsKubun", "オッズ表示方法", {"リアルオッズ", "予測オッズ"});
    b.Group("デフォルト単勝率計算式");
    // The extra first entry shifts the stored numbers by one against the per-course boxes: here 3
    // means formula 3, while there formula 3 is stored as 2 and 0 is formula 1.
    std::vector<std::string> defaults = {"競馬場・トラック別"};
    for (const std::string& f : FormulaItems()) defaults.push_back(f);
    b.Choice("cboTanshoRitsuKeisanDefault", "TanshoRitsuKeisanDefault", "", defaults);
    b.Group("騎手・調教師の強調表示");
    b.Edt("edtDenmaSeisekiKyochoBorderKS", "DenmaSeisekiKyochoBorderKS", C::Int, "騎手の勝率", "％以上を強調表示");
    b.Sample("lblDenmaSeisekiKyochoColorKS", "DenmaSeisekiKyochoColorKS");
    b.Edt("edtDenmaSeisekiKyochoBorderCH", "DenmaSeisekiKyochoBorderCH", C::Int, "調教師の勝率", "％以上を強調表示");
    b.Sample("lblDenmaSeisekiKyochoColorCH", "DenmaSeisekiKyochoColorCH");
    // The adjustment editor: these three show the bet type chosen in
    // cboKakeshiki; at OK they also give the generic keys.
    b.Group("的中率調整オプション（馬券シミュレーションと自動運転はそれぞれの画面で設定してください）");
    std::string gap = "　　　　　　　";
    // These rows are bound to the keys without a bet-type suffix; the values of the eight bet
    // types themselves live in TTekichuRitsuChoseiBuffer.
    b.Choice("rgrTekichuRitsuChoseiOption", "TekichuRitsuChoseiOption", "",
             {"使用しない", "平均的中率 ×" + gap + "を誤差として的中率から減算する",
              "的中率 × " + gap + "を誤差補正した的中率として扱う"})
        .TransferOnly = true;
    b.Edt("edtTekichuRitsuGensanKeisu", "TekichuRitsuGensanKeisu", C::Dec, "平均的中率 ×").TransferOnly = true;
    b.Edt("edtTekichuRitsuChoseiKeisu", "TekichuRitsuChoseiKeisu", C::Dec, "的中率 ×").TransferOnly = true;

    b.Page("tabDenma3");
    b.Group("脚質オプション");
    static const char* const styles[4] = {"逃：", "先：", "差：", "追："};
    for (int n = 1; n <= 4; ++n) {
        std::string s = std::to_string(n);
        b.Sample("lblKyakushitsuFontColor" + s, "KyakushitsuFontColor" + s, std::string(styles[n - 1]) + "文字色");
        b.Sample("shpKyakushitsuBackColor" + s, "KyakushitsuBackColor" + s, "背景色");
    }
    b.Chk("chkKonkaiKyakushitsuDsp", "KonkaiKyakushitsuDsp", "出馬表に脚質を表示する");
    b.Chk("chkKyakusuDsp", "KyakusuDsp", "出馬表に脚数を表示する");
    b.Group("馬体重オプション");
    b.Edt("edtDenmaBataijuAlarmBorder1", "DenmaBataijuAlarmBorder1", C::Int, "警告1：適正馬体重から",
          "％以上離れていた場合警告");
    b.Sample("shpDenmaBataijuAlarmColor1", "DenmaBataijuAlarmColor1");
    b.Edt("edtDenmaBataijuAlarmBorder2", "DenmaBataijuAlarmBorder2", C::Int, "警告2：適正馬体重から",
          "％以上離れていた場合警告");
    b.Sample("shpDenmaBataijuAlarmColor2", "DenmaBataijuAlarmColor2");
    // With FirstOrOther a stored value other than 0 shows the second button, so a stored 5 appears
    // as 1 and would be converted back to 1.
    b.Radio("DenmaTekiseiBataijuTeigi", "適正馬体重の定義：", {"radDenmaTekiseiBataijuTeigi0", "radDenmaTekiseiBataijuTeigi1"},
            {"過去n走内で最高指数を記録したレースでの馬体重", "過去n走内で上位2つの指数を記録したレースでの馬体重の平均"},
            TRadioRule::FirstOrOther);
    b.Edt("edtDenmaTekiseiBataijuRaceCount", "DenmaTekiseiBataijuRaceCount", C::Int, "適正馬体重判定対象レース数：過去", "走",
          2);
    b.Group("締切前アラームオプション");
    b.Chk("chkDenmaShimekiriAlarm", "DenmaShimekiriAlarm", "締切前にアラームを鳴らす");
    b.Spin("spnDenmaShimekiriAlarmHun", "DenmaShimekiriAlarmHun", "タイミング：", "分前", 1, 30, 1);
    b.Radio("DenmaShimekiriAlarmTaisho", "対象レース：", {"radDenmaShimekiriAlarmTaisho0", "radDenmaShimekiriAlarmTaisho1"},
            {"表示中のレース", "全レース"}, TRadioRule::FirstOrOther);
    b.Picked("edtDenmaShimekiriAlarmWavFileName", "DenmaShimekiriAlarmWavFileName", "WAVファイル：", TOptPicker::Wave,
             "btnDenmaShimekiriAlarmWavFileName", "btnWavSaisei");
}

void DenmaCellPage(TTableBuilder& b) {
    b.Page("tabDenmaCell");
    b.Group("過去成績欄オプション");
    b.Edt("edtDenmaCellDspCount", "DenmaCellDspCount", C::Int, "表示数：過去", "走 （5以上）", 2);
    // Values start at 1 here: the detailed form is stored as 1 and the short one as 2, and a
    // stored 0 shows neither button.
    b.Radio("DenmaCellFormat", "表示形式：", {"radDenmaCellFormat1", "radDenmaCellFormat2"}, {"詳細", "簡易"},
            TRadioRule::KeepWhenNone, 1);
    b.Group("着順強調色");
    static const char* const places[3] = {"1着：", "2着：", "3着："};
    for (int n = 1; n <= 3; ++n)
        b.Sample("lblDenmaCellChakujunColor" + std::to_string(n), "DenmaCellChakujunColor" + std::to_string(n),
                 places[n - 1]);
    b.Group("絞り込みオプション");
    b.Edt("edtDenmaCellFilterKyori", "DenmaCellFilterKyori", C::Int, "近距離の定義：±", "ｍ");
    b.Radio("DenmaCellFilterKubun", "", {"radDenmaCellFilterKubun0", "radDenmaCellFilterKubun1"},
            {"一致する成績欄のみ表示する", "一致する成績欄を色づけする"}, TRadioRule::ZeroWhenNone);
    b.Sample("shpDenmaCellFilterColor", "DenmaCellFilterColor", "背景色：");
    b.Group("休み明けの定義");
    b.Edt("edtDenmaCellShussoSpan2", "DenmaCellShussoSpan2", C::Int, "出走間隔", "日以上");
    b.Group("過去成績欄背景色");
    b.Radio("DenmaCellBackColorKubun", "",
            {"radDenmaCellBackColorKubun0", "radDenmaCellBackColorKubun1", "radDenmaCellBackColorKubun2"},
            {"背景色を設定しない", "上位着順を強調表示", "一致する条件を強調表示"}, TRadioRule::ZeroWhenNone);
    for (int n = 1; n <= 3; ++n)
        b.Sample("shpDenmaCellBackColorChakujun" + std::to_string(n), "DenmaCellBackColorChakujun" + std::to_string(n),
                 "背景色：" + std::to_string(n) + "着");
    b.Choice("cboDenmaCellBackColorJokenOption", "DenmaCellBackColorJokenOption", "条件：",
             {"距離", "トラック", "近距離 ＋ トラック", "距離 ＋ トラック", "近距離 ＋ トラック ＋ 競馬場",
              "距離 ＋ トラック ＋ 競馬場"});
    b.Sample("shpDenmaCellBackColorJoken", "DenmaCellBackColorJoken", "背景色：");
}

void KitaichiTohyoPage(TTableBuilder& b) {
    b.Page("tabKitaichiTohyo");
    b.Group("期待値投票オプション");
    b.Chk("chkKitaichiTohyoHeikinTekichuRitsuEnabled", "KitaichiTohyoHeikinTekichuRitsuEnabled", "");
    b.Edt("edtKitaichiTohyoHeikinTekichuRitsuKeisu", "KitaichiTohyoHeikinTekichuRitsuKeisu", C::Dec, "平均的中率 ×",
          "未満の買い目は、選択できないようにする");
    b.Group("表示対象");
    for (size_t i = 0; i < std::size(kBetTypes); ++i)
        b.Chk(std::string("chkKitaichiTohyoDsp") + kBetTypes[i], std::string("KitaichiTohyoDsp") + kBetTypes[i],
              kBetTypeNames[i])
            .Note = i == 0 ? "投票賭式：" : "";
    // Starts at position 2, Wakuren, so 単勝 and 複勝 get no row-count box. The six boxes made are
    // those that kExitChecks limits by bet type, so a name changed here has to be changed there
    // too.
    for (size_t i = 2; i < std::size(kBetTypes); ++i)
        b.Edt(std::string("edtKitaichiTohyoRowCount") + kBetTypes[i], std::string("KitaichiTohyoRowCount") + kBetTypes[i],
              C::Int, std::string(kBetTypeNames[i]) + "：", "位まで")
            .Note = i == 2 ? "賭式別表示数：" : "";
    b.Group("評価値のオプション");
    b.Chk("chkKitaichiTohyoHyoukachiVisible", "KitaichiTohyoHyoukachiVisible", "評価値を表示する");
    for (int n = 1; n <= 2; ++n) {
        std::string s = std::to_string(n);
        b.Edt("edtKitaichiTohyoHyoukachiKyochoBorder" + s, "KitaichiTohyoHyoukachiKyochoBorder" + s, C::Int,
              n == 1 ? "最強調表示：評価値" : "強調表示：評価値", n == 1 ? "以上を最強調表示" : "以上を強調表示");
        b.Sample("shpKitaichiTohyoHyoukachiKyochoColor" + s, "KitaichiTohyoHyoukachiKyochoColor" + s);
    }
}

void HanroPage(TTableBuilder& b) {
    b.Page("tabHanro");
    b.Group("表示行数");
    b.Radio("ChokyoHyojiHoho", "", {"radChokyoHyojiHoho0", "radChokyoHyojiHoho1"},
            {"全ての行を表示する", "表示する行数を設定"}, TRadioRule::ZeroWhenNone);
    b.Edt("edtChokyoHyojiGyosu", "ChokyoHyojiGyosu", C::Int, "行数：", "行");
    // The same rows for two places, with the name part put into the controls and keys: "Miho" and
    // row 2 give edtHanroMihoTimeBorder2. Dec1 shows the times with one decimal.
    for (const char* p : {"Miho", "Ritto"}) {
        std::string P = p;
        b.Group(P == "Miho" ? "美浦" : "栗東");
        b.Radio("Hanro" + P + "KyochoHoho", "", {"radHanro" + P + "KyochoHoho0", "radHanro" + P + "KyochoHoho1"},
                {"タイム表示", "ラップ表示"}, TRadioRule::ZeroWhenNone);
        for (int f = 1; f <= 4; ++f) {
            std::string s = std::to_string(f);
            b.Edt("edtHanro" + P + "TimeBorder" + s, "Hanro" + P + "TimeBorder" + s, C::Dec1, s + "F ：", "秒以下");
            b.Sample("lblHanro" + P + "TimeColor" + s, "Hanro" + P + "TimeColor" + s);
        }
        b.Edt("edtHanro" + P + "LapBorder", "Hanro" + P + "LapBorder", C::Dec1, "ラップ", "秒以下");
        b.Sample("lblHanro" + P + "LapColor", "Hanro" + P + "LapColor");
    }
}

void NaviAndSimulationPages(TTableBuilder& b) {
    b.Page("tabBakenNavi");
    b.Group("投票口座連携オプション");
    b.Chk("chkAutoZandakaKanri", "AutoZandakaKanri",
          "投票結果を元に自動的に投票口座残高を更新する （※100円未満の値は正確には表示されません）");
    b.Group("買い目構成オプション");
    b.Chk("chkWakuClickZorome", "WakuClickZorome", "「枠（列タイトル）」クリック時にゾロ目チェック状態にする");
    b.Group("資金配分オプション");
    b.Chk("chkNaviDefaultHaibunTekiyo", "NaviDefaultHaibunTekiyo", "デフォルトで以下の資金配分を設定する");
    b.Radio("NaviDefaultHaibunType", "配分方法：",
            {"radNaviDefaultHaibunKinto", "radNaviDefaultHaibunTekichuRitsu", "radNaviDefaultHaibunHaraimodoshi"},
            {"均等買い", "的中率買い", "均等払い戻し"}, TRadioRule::ZeroWhenNone);
    b.Edt("edtNaviDefaultHaibunTanka", "NaviDefaultHaibunTanka", C::Int, "投票単価：", "円");
    b.Edt("edtNaviDefaultHaibunTotalKingaku", "NaviDefaultHaibunTotalKingaku", C::Int, "トータル金額：", "円");
    b.Group("");
    b.Choice("radNaviHaibunTekichuRitsuKubun", "NaviHaibunTekichuRitsuKubun", "的中率買いオプション", RoundItems());
    b.Group("投票処理オプション");
    b.Chk("chkNagashiMatome", "NagashiMatome", "投票は流しに変換して買う");

    b.Page("tabSimulation");
    b.Group("馬券シミュレーション オプション");
    b.Chk("chkSimulationEndSound", "SimulationEndSound", "シミュレーション終了時に音を鳴らす");
    b.Picked("edtSimulationEndSoundFileName", "SimulationEndSoundFileName", "WAVファイル：", TOptPicker::Wave,
             "btnSimulationEndSound", "btnSimulationEndSoundSaisei");
    b.Group("");
    b.Choice("radHaibunTekichuRitsu", "HaibunTekichuRitsuKubun", "的中率買いオプション", RoundItems());
    b.Group("レース的中率オプション");
    b.Chk("chkRaceTekichuRitsu100", "RaceTekichuRitsu100", "１レースあたり、複数的中していてもレース的中数は１とする");
}

void SisuReadPathPage(TTableBuilder& b) {
    b.Page("tabSisuReadPath");
    b.Group("馬王Ｚのデータベースフォルダの選択");
    b.Picked("edtSisuReadPathBAO", "ImportDirBAO", "", TOptPicker::Folder, "btnSisuReadPathBAO").Note =
        "詳細は馬王Ｚソフトのファイル→データベース情報→「メインデータベース情報」にあります。\n"
        "例：　C:\\Users\\ユーザー名\\Documents\\BaoZ\\DB";
    b.Group("カツラギの一括予想出力先フォルダの選択");
    // The reference is used only until the next Picked call, which may move the rows. Hidden marks
    // the row, but it stays in the table with its key.
    TOptItem& kat = b.Picked("edtSisuReadPathKAT", "ImportDirKAT", "", TOptPicker::Folder, "btnSisuReadPathKAT");
    kat.Hidden = true;
    kat.Note = "一括予想画面で出力したTARGET外部指数形式のファイルを格納しているフォルダです。\n"
               "例：　C:\\Program Files (x86)\\katu2004\\TEXT";
    b.Group("ALGO SPEEDERの今回指数出力先フォルダの選択");
    TOptItem& alg = b.Picked("edtSisuReadPathALG", "ImportDirALG", "", TOptPicker::Folder, "btnSisuReadPathALG");
    alg.Hidden = true;
    alg.Note = "今回指数の出力画面で出力したTARGET外部指数形式のファイルを格納しているフォルダです。\n"
               "例：　C:\\ALGOSPEEDER\\TEXT";

    // The partner-site box of the account page closes the table: it is
    // loaded last and compared last at OK.
    b.Page("tabNinshoCode");
    b.Chk("chkBrenn", "NinshoBrenn", "各指数（QV☆VALMOR!、QV☆TARN!PELLUM、BrennQLL指数）をBrennhallから取得する");
}

// Calls the page functions in table order, then looks up every key once. A name that FindConfigKey
// does not know throws ERangeError with the name in it, so a misspelt key shows up at the first
// use of the table. After this each row's ConfigKey is non-null, which ShowSetting and
// ConvertControl rely on when they dereference it.
std::vector<TOptItem> BuildItems() {
    TTableBuilder b;
    SystemPage(b);
    HanyoPage(b);
    RuleNumPage(b);
    TanshoRitsuSystemPage(b);
    FormulaPages(b);
    CoursePages(b);
    RaceBrowseAndOddsPages(b);
    DenmaPages(b);
    DenmaCellPage(b);
    KitaichiTohyoPage(b);
    HanroPage(b);
    NaviAndSimulationPages(b);
    SisuReadPathPage(b);
    for (TOptItem& item : b.Items) {
        item.ConfigKey = FindConfigKey(item.Key);
        if (!item.ConfigKey) throw ERangeError("Options dialog names an unknown setting " + item.Key);
    }
    // Items is a member of the builder, not a local variable, so without std::move the return
    // would copy the whole table.
    return std::move(b.Items);
}

// Bounds of the integer fields, as the setting's type holds them.
bool IntegerBounds(const TConfigKey& key, int64_t& lo, int64_t& hi) {
    // Returns false for a setting of another type, which IntegerValue turns into an exception: an
    // integer conversion bound to such a setting is a mistake in the table, not in the input.
    switch (key.Type()) {
        case TConfigType::Int: lo = std::numeric_limits<int32_t>::min(); hi = std::numeric_limits<int32_t>::max(); return true;
        case TConfigType::Byte: lo = 0; hi = 255; return true;
        case TConfigType::Word: lo = 0; hi = 65535; return true;
        default: return false;
    }
}

// An integer into the setting's type; false with the range message when it does not fit.
bool IntegerValue(const TConfigKey& key, int64_t v, TConfigValue& out, std::string& message) {
    // Takes the wider int64_t so that the range test comes before the narrowing cast. For a Byte
    // setting 300 gives "255以下を指定して下さい" and -1 gives "0以上を指定して下さい"; out is not touched then.
    int64_t lo = 0, hi = 0;
    if (!IntegerBounds(key, lo, hi)) throw ERangeError(std::string("Setting ") + key.Name + " is not an integer");
    if (v < lo) {
        message = std::to_string(lo) + "以上を指定して下さい";
        return false;
    }
    if (v > hi) {
        message = std::to_string(hi) + "以下を指定して下さい";
        return false;
    }
    // The value must be stored as exactly the setting's type, because SetConfigValue fetches that
    // alternative from the variant and would throw on an int32_t for a Byte setting.
    switch (key.Type()) {
        case TConfigType::Byte: out = static_cast<uint8_t>(v); break;
        case TConfigType::Word: out = static_cast<uint16_t>(v); break;
        default: out = static_cast<int32_t>(v); break;
    }
    return true;
}

// Reads whatever integer type the variant holds; bool counts as one and gives 0 or 1. A double,
// Currency or string reaches the throw, since the return above it is compiled in only for integer
// types.
int64_t IntegerOf(const TConfigValue& v) {
    return std::visit(
        [](const auto& x) -> int64_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_integral_v<T>) return static_cast<int64_t>(x);
            throw ERangeError("Setting is not an integer");
        },
        v);
}

}  // namespace

// Swaps the three-letter prefix for "btn": shpWakuColor1 gives btnWakuColor1. A name of three
// characters or fewer, such as the empty one of a radio row, gives an empty string.
std::string TOptItem::ColourButton() const {
    return Control.size() > 3 ? "btn" + Control.substr(3) : std::string();
}

// The nodes are listed in display order with their depth, so a node belongs to the nearest earlier
// one of smaller depth. Headings without settings of their own point to tabDefMsg. OptionPageOf
// searches by text, so the texts have to stay unique; the other page names must match those given
// to Page in the builder.
const std::vector<TOptNode>& OptionTree() {
    static const std::vector<TOptNode> nodes = {
        {"環境オプション", 0, "tabDefMsg"},
        {"システム", 1, "tabSystem"},
        {"汎用カスタマイズ", 1, "tabHanyo"},
        {"指数共通", 1, "tabRuleNum"},
        {"単勝率計算式", 1, "tabDefMsg"},
        {"単勝率計算システム", 2, "tabTanshoRitsuSystem"},
        {"単勝率計算式(1)", 2, "tabTanshoRitsu1"},
        {"単勝率計算式(2)", 2, "tabTanshoRitsu2"},
        {"単勝率計算式(3)", 2, "tabTanshoRitsu3"},
        {"単勝率計算式(4)", 2, "tabTanshoRitsu4"},
        {"単勝率計算式(5)", 2, "tabTanshoRitsu5"},
        {"中央競馬場・トラック別", 2, "tabTanshoRitsuJoTrJRA"},
        {"地方競馬場・トラック別", 2, "tabTanshoRitsuJoTrNAR"},
        {"レース一覧", 1, "tabRaceBrowse"},
        {"オッズ設定", 1, "tabOddsSet"},
        {"出馬表", 1, "tabDefMsg"},
        {"出馬表設定(1)", 2, "tabDenma1"},
        {"出馬表設定(2)", 2, "tabDenma2"},
        {"出馬表設定(3)", 2, "tabDenma3"},
        {"過去成績欄", 2, "tabDenmaCell"},
        {"期待値投票", 2, "tabKitaichiTohyo"},
        {"坂路調教", 2, "tabHanro"},
        {"vore・投票", 1, "tabBakenNavi"},
        {"馬券シミュレーション", 1, "tabSimulation"},
        {"外部指数の読込先設定", 1, "tabSisuReadPath"},
        {"各指数の取得先設定", 1, "tabNinshoCode"},
    };
    return nodes;
}

std::string OptionPageOf(const std::string& nodeText) {
    for (const TOptNode& n : OptionTree())
        if (n.Text == nodeText) return n.Page;
    return kOptWelcomePage;
}

// The table is built on the first call and then kept until the program ends, so the pointers
// FindOptionItem hands out stay valid. If building throws, the static stays uninitialised and the
// next call tries again.
const std::vector<TOptItem>& OptionItems() {
    static const std::vector<TOptItem> items = BuildItems();
    return items;
}

// A linear search by exact name, looking at each row's control and then at its radio buttons:
// radDenmaCellFormat2 finds the DenmaCellFormat row. A name outside the table gives nullptr, which
// the caller has to test.
const TOptItem* FindOptionItem(const std::string& control) {
    for (const TOptItem& item : OptionItems()) {
        if (item.Control == control) return &item;
        for (const std::string& b : item.Buttons)
            if (b == control) return &item;
    }
    return nullptr;
}

// key.Field is a variant of member pointers, one alternative per field type. Visiting it reads the
// field with its own type and returns a copy wrapped in TConfigValue, so no switch over the types
// is needed.
TConfigValue GetConfigValue(const TConfig& config, const TConfigKey& key) {
    return std::visit([&](auto field) -> TConfigValue { return config.*field; }, key.Field);
}

// The value has to hold the field's exact type; otherwise std::get throws std::bad_variant_access,
// as nothing is converted. A Byte setting therefore takes a uint8_t only, which is what
// IntegerValue prepares.
void SetConfigValue(TConfig& config, const TConfigKey& key, const TConfigValue& value) {
    std::visit(
        [&](auto field) {
            using T = std::remove_cvref_t<decltype(config.*field)>;
            config.*field = std::get<T>(value);
        },
        key.Field);
}

// The result says whether the configuration was changed, so a caller can gather the answers over
// several rows. Variants holding different types compare unequal, so a value of the wrong type is
// not skipped but throws in SetConfigValue.
bool AssignIfChanged(TConfig& config, const TConfigKey& key, const TConfigValue& value) {
    if (GetConfigValue(config, key) == value) return false;
    SetConfigValue(config, key, value);
    return true;
}

bool TryDecimalText(const std::string& text, Currency& out) { return Currency::TryParse(text, out); }

Currency DecimalOrZero(const std::string& text) {
    Currency c;
    return Currency::TryParse(text, c) ? c : Currency();
}

std::string DecimalText(Currency value) { return value.ToString(); }

std::string IntegerErrorText(const std::string& text) { return "'" + text + "' は有効な整数値ではありません"; }
std::string DecimalErrorText(const std::string& text) { return "'" + text + "' は有効な浮動小数点数値ではありません"; }

// Fills only the member of TOptValue that the conversion uses: Checked, Text or Int. For lists,
// and for radio rows not under FirstOrOther, Int -1 means that nothing is selected because the
// stored value has no matching entry; what ConvertControl makes of -1 depends on the conversion
// and the rule.
TOptValue ShowSetting(const TOptItem& item, const TConfig& config) {
    const TConfigKey& key = *item.ConfigKey;
    TConfigValue v = GetConfigValue(config, key);
    TOptValue out;
    switch (item.Conv) {
        case C::Check: out.Checked = std::get<bool>(v); break;
        case C::Int:
        case C::Int0: out.Text = std::to_string(IntegerOf(v)); break;
        case C::Dec:
        case C::Dec0:
            // The same conversions serve double and Currency settings, and std::get must name the
            // type actually held, so the key's type decides which branch reads the value.
            if (key.Type() == TConfigType::Dbl)
                out.Text = TIniFile::FloatToStr(std::get<double>(v));
            else
                out.Text = DecimalText(std::get<Currency>(v));
            break;
        case C::Dec1: {
            char buf[64];
            // Shows exactly one decimal: 53 appears as 53.0 and a stored 12.34 as 12.3.
            std::snprintf(buf, sizeof buf, "%.1f", std::get<Currency>(v).ToDouble());
            out.Text = buf;
            break;
        }
        case C::Text: out.Text = std::get<std::string>(v); break;
        case C::Index: {
            int64_t n = IntegerOf(v);
            out.Int = n >= 0 && n < static_cast<int64_t>(item.Items.size()) ? static_cast<int32_t>(n) : -1;
            break;
        }
        case C::Ketasu: {
            int64_t n = IntegerOf(v) - 1;
            out.Int = n >= 0 && n < static_cast<int64_t>(item.Items.size()) ? static_cast<int32_t>(n) : -1;
            break;
        }
        case C::Brush:
        case C::Font:
        case C::Spin: out.Int = static_cast<int32_t>(IntegerOf(v)); break;
        case C::Radio: {
            // Outside FirstOrOther, Int carries the setting's value and not the button's position:
            // with FirstValue 1 and two buttons, 2 passes the test 2 < 1 + 2 and stays 2, while 0
            // and 3 give -1.
            int64_t n = IntegerOf(v);
            int count = static_cast<int>(item.Buttons.size());
            if (item.Rule == TRadioRule::FirstOrOther)
                out.Int = n == 0 ? 0 : 1;
            else
                out.Int = n >= item.FirstValue && n < item.FirstValue + count ? static_cast<int32_t>(n) : -1;
            break;
        }
    }
    return out;
}

// The reverse of ShowSetting. On true, out holds a value ready for AssignIfChanged; a refused
// input gives false with the text for the user in message, and out must not be used then. config
// is read only where an empty selection has to leave the stored value as it is.
bool ConvertControl(const TOptItem& item, const TOptValue& value, const TConfig& config, TConfigValue& out,
                    std::string& message) {
    const TConfigKey& key = *item.ConfigKey;
    switch (item.Conv) {
        case C::Check: out = value.Checked; return true;
        case C::Int:
        case C::Int0: {
            int32_t n = 0;
            if (!TryStrToInt32(value.Text, n)) {
                // Int refuses text that is no integer, Int0 takes it as 0. The range test below
                // applies to both, so with Int0 "abc" becomes 0, but 300 for a Byte setting is
                // still refused.
                if (item.Conv == C::Int) {
                    message = IntegerErrorText(value.Text);
                    return false;
                }
                n = 0;
            }
            return IntegerValue(key, n, out, message);
        }
        case C::Dec:
        case C::Dec0:
        case C::Dec1: {
            // Dec0 turns unreadable text into 0; Dec and Dec1 report it to the user.
            bool strict = item.Conv != C::Dec0;
            if (key.Type() == TConfigType::Dbl) {
                double d = 0;
                if (!TIniFile::TryStrToFloat(value.Text, d)) {
                    if (strict) {
                        message = DecimalErrorText(value.Text);
                        return false;
                    }
                    d = 0;
                }
                out = d;
                return true;
            }
            Currency c;
            if (!TryDecimalText(value.Text, c)) {
                if (strict) {
                    message = DecimalErrorText(value.Text);
                    return false;
                }
                c = Currency();
            }
            out = c;
            return true;
        }
        case C::Text: out = value.Text; return true;
        case C::Index:
        case C::Ketasu:
            // A list showing nothing (a stored value outside its items) leaves the key alone.
            if (value.Int < 0) {
                out = GetConfigValue(config, key);
                return true;
            }
            return IntegerValue(key, value.Int + (item.Conv == C::Ketasu ? 1 : 0), out, message);
        case C::Brush:
        case C::Font:
        case C::Spin: return IntegerValue(key, value.Int, out, message);
        case C::Radio:
            // The rules differ in what an empty group becomes: KeepWhenNone hands back the stored
            // value, so that AssignIfChanged sees no change, ZeroWhenNone writes 0 for -1, and
            // FirstOrOther writes 1 for everything but 0, -1 included.
            switch (item.Rule) {
                case TRadioRule::KeepWhenNone:
                    if (value.Int < 0) {
                        out = GetConfigValue(config, key);
                        return true;
                    }
                    return IntegerValue(key, value.Int, out, message);
                case TRadioRule::ZeroWhenNone: return IntegerValue(key, value.Int < 0 ? 0 : value.Int, out, message);
                case TRadioRule::FirstOrOther: return IntegerValue(key, value.Int == 0 ? 0 : 1, out, message);
            }
    }
    return false;
}

// ---- The per-bet-type hit-rate adjustment ----

const std::array<const char*, TTekichuRitsuChoseiBuffer::Count>& TTekichuRitsuChoseiBuffer::Kakeshiki() {
    // Position i here, in KeySuffix and in Entries means the same bet type, so the three must keep
    // one order. Show compares these texts byte for byte with the name it is given, full-width
    // digits included.
    static const std::array<const char*, Count> names = {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"};
    return names;
}

const std::array<const char*, TTekichuRitsuChoseiBuffer::Count>& TTekichuRitsuChoseiBuffer::KeySuffix() {
    // These complete the setting names, as in "TekichuRitsuChoseiOption" + "TANSHO"; they are
    // upper case, unlike the names in kBetTypes.
    static const std::array<const char*, Count> suffixes = {"TANSHO", "FUKUSHO", "WAKUREN",    "UMAREN",
                                                            "WIDE",   "UMATAN",  "SANRENPUKU", "SANRENTAN"};
    return suffixes;
}

namespace {

// Gives direct access to a setting by name, with its type known at compile time. An unknown name
// throws ERangeError; a T other than the field's type makes std::get throw
// std::bad_variant_access, so callers must name the exact type: uint8_t for the options and
// Currency for the coefficients.
template <typename T>
T& KeyField(TConfig& config, const std::string& name) {
    const TConfigKey* k = FindConfigKey(name);
    if (!k) throw ERangeError("Unknown setting " + name);
    return config.*std::get<T TConfig::*>(k->Field);
}

// The cast only lets both overloads share one lookup; the result goes out as const again, so the
// configuration is not written through it.
template <typename T>
const T& KeyField(const TConfig& config, const std::string& name) {
    return KeyField<T>(const_cast<TConfig&>(config), name);
}

}  // namespace

// Copies three settings for each of the eight bet types into Entries. Later edits stay in this
// copy until TransferTo, so dropping the buffer discards them. The remembered texts are left
// alone, so Show has to follow before Store can tell a change.
void TTekichuRitsuChoseiBuffer::LoadFrom(const TConfig& config) {
    for (int i = 0; i < Count; ++i) {
        std::string b = KeySuffix()[i];
        Entries[i].Option = KeyField<uint8_t>(config, "TekichuRitsuChoseiOption" + b);
        Entries[i].GensanKeisu = KeyField<Currency>(config, "TekichuRitsuGensanKeisu" + b);
        Entries[i].ChoseiKeisu = KeyField<Currency>(config, "TekichuRitsuChoseiKeisu" + b);
    }
}

// Fills the three editor fields for one bet type and remembers exactly what it gave out; Store
// compares against this to see whether the user changed something. For an unknown name it returns
// false and leaves both the outputs and the remembered values alone.
bool TTekichuRitsuChoseiBuffer::Show(const std::string& kakeshiki, int& option, std::string& gensanText,
                                     std::string& choseiText) {
    for (int i = 0; i < Count; ++i) {
        if (kakeshiki != Kakeshiki()[i]) continue;
        const TTekichuRitsuChoseiEntry& e = Entries[i];
        // The option values are 0 to 2; a larger stored value is shown as -1, no button, and Store
        // then leaves it in the entry.
        option = e.Option <= 2 ? e.Option : -1;
        gensanText = DecimalText(e.GensanKeisu);
        choseiText = DecimalText(e.ChoseiKeisu);
        ShownKakeshiki = kakeshiki;
        ShownChoseiOption = option;
        ShownGensanKeisuText = gensanText;
        ShownChoseiKeisuText = choseiText;
        return true;
    }
    return false;
}

// Writes to the bet type that was shown last, not to one newly chosen. When the bet type changes,
// Store has to run before Show, because Show replaces ShownKakeshiki and the old edits would land
// in the new type's entry.
void TTekichuRitsuChoseiBuffer::Store(int option, const std::string& gensanText, const std::string& choseiText) {
    // Untouched fields are not parsed again, so just looking at a bet type does not alter its
    // entry.
    if (option == ShownChoseiOption && gensanText == ShownGensanKeisuText && choseiText == ShownChoseiKeisuText) return;
    for (int i = 0; i < Count; ++i) {
        if (ShownKakeshiki != Kakeshiki()[i]) continue;
        TTekichuRitsuChoseiEntry& e = Entries[i];
        // -1 means that no button was chosen, so the option stays; the coefficients are taken
        // either way, and text that is no number becomes 0.
        if (option >= 0) e.Option = static_cast<uint8_t>(option);
        e.GensanKeisu = DecimalOrZero(gensanText);
        e.ChoseiKeisu = DecimalOrZero(choseiText);
        return;
    }
}

// Writes the buffer back and returns true when at least one of the 24 settings differed. It does
// not take in what still stands in the edit fields: Store must come first, or the last edit is
// lost.
bool TTekichuRitsuChoseiBuffer::TransferTo(TConfig& config) const {
    bool changed = false;
    auto assign = [&](auto& field, auto value) {
        if (field == value) return;
        field = value;
        changed = true;
    };
    for (int i = 0; i < Count; ++i) {
        std::string b = KeySuffix()[i];
        assign(KeyField<uint8_t>(config, "TekichuRitsuChoseiOption" + b), Entries[i].Option);
        assign(KeyField<Currency>(config, "TekichuRitsuGensanKeisu" + b), Entries[i].GensanKeisu);
        assign(KeyField<Currency>(config, "TekichuRitsuChoseiKeisu" + b), Entries[i].ChoseiKeisu);
    }
    return changed;
}

// ---- Provider choice and accounts ----

TDataProviderChoice ChooseDataProvider(bool brenn, const std::string& dunmoreID, const std::string& dunmorePass) {
    // brenn wins even when a Dunmore account is filled in. Without it the second code depends on
    // the account being complete: ID and password both present give "3", and either one missing
    // gives "2".
    if (brenn) return {"1", "1"};
    return {"2", !dunmoreID.empty() && !dunmorePass.empty() ? "3" : "2"};
}

// The values are given by position, so this order must follow the member order of
// TServiceAccountTexts; two strings swapped would still compile.
TServiceAccountTexts ServiceAccountsOf(const TConfig& c) {
    return {c.CorvaneID, c.CorvanePass, c.BrennID, c.BrennPass, c.DunmoreID, c.DunmorePass};
}

void AssignServiceAccounts(TConfig& c, const TServiceAccountTexts& t) {
    c.CorvaneID = t.CorvaneID;
    c.CorvanePass = t.CorvanePass;
    c.BrennID = t.BrennID;
    c.BrennPass = t.BrennPass;
    c.DunmoreID = t.DunmoreID;
    c.DunmorePass = t.DunmorePass;
}

// ---- Key filters and field checks ----

TKeyFilter KeyFilterOf(const std::string& edit) {
    // Works by control name, so a control renamed in the table loses its filter unless it is
    // renamed here too. A box not listed accepts any character, and its text is judged later by
    // CheckFieldOnExit or ConvertControl.
    if (edit == "edtTanshoRitsuGensanKeisu" || edit == "edtTanshoRitsuGosaHosei" || edit == "edtMinTanshoRitsu")
        return TKeyFilter::PermitFloatOnly;
    if (edit == "edtTokeiHensokuKeisu2" || edit == "edtTokeiHensokuKeisu3") return TKeyFilter::PermitFloatOnlyAndMinus;
    // The 25 coefficients of the five win-rate formulas.
    if (edit.rfind("edtTanshoRitsuKeisu", 0) == 0) return TKeyFilter::PermitIntOnly;
    return TKeyFilter::None;
}

void OptionWarning(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
}

// Both limits are allowed values: with 0 and 36, 36 passes and 37 brings up "36以下を指定して下さい". Text
// that is no 32-bit integer returns false without a box.
bool CheckRange(const std::string& text, int32_t minimum, int32_t maximum) {
    int32_t v = 0;
    if (!TryStrToInt32(text, v)) return false;
    if (v < minimum) {
        OptionWarning(std::to_string(minimum) + "以上を指定して下さい");
        return false;
    }
    if (v > maximum) {
        OptionWarning(std::to_string(maximum) + "以下を指定して下さい");
        return false;
    }
    return true;
}

namespace {

struct TExitCheck {
    const char* Edit;
    int Kind;  // 0 count 5-10, 1 integer, 2 vote total, 3 range 0..Max
    int32_t Max;
};

// The limits are worked out from the counts: 8 brackets give 28 pairs plus 8 pairs within one
// bracket, 36; 18 runners give 18 × 17 / 2 = 153 unordered and 306 ordered pairs, and 18 × 17 × 16
// = 4896 ordered or 816 unordered triples.
const TExitCheck kExitChecks[] = {
    {"edtDenmaCellDspCount", 0, 0},
    {"edtDenmaTekiseiBataijuRaceCount", 0, 0},
    {"edtDenmaCellFilterKyori", 1, 0},
    {"edtDenmaCellShussoSpan2", 1, 0},
    {"edtTotalHyosuTansyo", 2, 0},
    {"edtTotalHyosuUmaren", 2, 0},
    {"edtTotalHyosuUmatan", 2, 0},
    {"edtTotalHyosuSanrenpuku", 2, 0},
    {"edtTotalHyosuSanrentan", 2, 0},
    // The number of combinations of the bet type among 8 brackets or 18 runners.
    {"edtKitaichiTohyoRowCountWakuren", 3, 36},
    {"edtKitaichiTohyoRowCountUmaren", 3, 153},
    {"edtKitaichiTohyoRowCountUmatan", 3, 306},
    {"edtKitaichiTohyoRowCountWide", 3, 153},
    {"edtKitaichiTohyoRowCountSanrenpuku", 3, 816},
    {"edtKitaichiTohyoRowCountSanrentan", 3, 4896},
};

const TExitCheck* FindExitCheck(const std::string& edit) {
    for (const TExitCheck& c : kExitChecks)
        if (edit == c.Edit) return &c;
    return nullptr;
}

}  // namespace

// The four account boxes are not in kExitChecks and are named here by hand, so this list and the
// accounts table in CheckFieldOnExit have to change together.
bool HasExitCheck(const std::string& edit) {
    return FindExitCheck(edit) != nullptr || edit == "edtCorvanePass" || edit == "edtBrennID" ||
           edit == "edtBrennPass" || edit == "edtDunmorePass";
}

// Account boxes are settled in the first loop, other controls through kExitChecks, and a control
// known to neither passes. An empty account box passes too, while one to three bytes are refused.
// The text is only judged here, not stored or corrected.
bool CheckFieldOnExit(const std::string& edit, const std::string& text) {
    static const std::pair<const char*, const char*> accounts[] = {
        {"edtCorvanePass", "CORVANEパスワードは4～8桁でなければなりません"},
        {"edtBrennID", "BrennhallWEB IDは4～8桁でなければなりません"},
        {"edtBrennPass", "BrennhallWEB パスワードは4～8桁でなければなりません"},
        {"edtDunmorePass", "Dunmoreパスワードは4～8桁でなければなりません"},
    };
    for (const auto& [name, message] : accounts) {
        if (edit != name) continue;
        // Bytes of the text as stored, so a double-byte character counts twice.
        if (!text.empty() && text.size() < 4) {
            OptionWarning(message);
            return false;
        }
        return true;
    }
    const TExitCheck* c = FindExitCheck(edit);
    if (!c) return true;
    int32_t v = 0;
    switch (c->Kind) {
        // Five and ten are both accepted. Text that is no integer gets the same message as a
        // number below five.
        case 0:
            if (!TryStrToInt32(text, v) || v < 5) {
                OptionWarning("5以上の整数を入力してください");
                return false;
            }
            if (v > 10) {
                OptionWarning("10以下の整数を入力してください");
                return false;
            }
            return true;
        case 1:
            // A number box holds decimal digits: "$1F" would be stored as no number.
            if (int32_t v = 0; !TryStrToInt32(text, v)) {
                OptionWarning("整数を入力して下さい");
                return false;
            }
            return true;
        case 2: {
            double d = 0;
            if (!TIniFile::TryStrToFloat(text, d)) d = 0;
            // Text that does not parse has become 0 by now, so zero is accepted only when typed as
            // exactly "0"; "0.0", "abc" and an empty box are refused.
            if (d == 0 && text != "0") {
                OptionWarning("数値を入力して下さい");
                return false;
            }
            return true;
        }
        default: return CheckRange(text, 0, c->Max);
    }
}
