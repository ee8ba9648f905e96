/*
 * Describes the WIN5 bet-history window to the shared core and puts its parts together. The
 * constant table and the two alignment functions say how the three grids look, while the core does
 * the searching, filling and sorting. The constructor makes the search first and hands it over,
 * then lays out the date row and the grids, and only then applies widths and connects the
 * handlers, since those steps work on the widgets made before them.
 */
#include "voting/FormShushiKanriWin5.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/ClassConfig.h"
#include "app/DataModuleQV.h"
#include "voting/UnitTohyoLog.h"

namespace {

// Figures go right and the hit mark in column 6 to the centre. Column 5 would fall through to
// left, but the form hides it.
TCellAlign RaceAlign(int c) {
    if ((c >= 2 && c <= 4) || (c >= 7 && c <= 9)) return TCellAlign::Right;
    if (c == 6) return TCellAlign::Center;
    return TCellAlign::Left;
}
TCellAlign DetailAlign(int c) {
    if (c == 1 || c == 2 || c == 8) return TCellAlign::Center;
    if (c == 3) return TCellAlign::Left;
    return TCellAlign::Right;
}

// The core keeps a reference to this table, not a copy, so it must outlive the window. Column
// numbers count the empty first header as 0, which makes 買い目 column 3, the one whose header sorts
// the details.
const TShushiKanriForm Form{
    "frmShushiKanriWin5",
    "投票履歴WIN5",
    "日毎：",
    {"", "日付", "投票数", "合計点数", "合計購入金額", "残存点数", "的中", "合計払戻金額", "合計返還金額",
     "合計投票収支"},
    {"", "番号", "時刻", "買い目", "点数", "単価", "購入金額", "残存点数", "的中", "払戻金額", "返還金額",
     "投票収支", "", "", "", "", ""},
    {"開催数", "購入金額", "返還金額", "正味購入金額", "払戻金額", "収支", "的中率", "回収率"},
    {5},
    {1, 7, Win5DetailSortColumn, Win5DetailSortColumn + 1, Win5DetailSortColumn + 2, Win5DetailSortColumn + 3,
     Win5DetailSortColumn + 4},
    // Detail columns 2-6 and 8-11; column 7 stays hidden.
    {{2, &TConfig::ColShushiKanriWin5DetailTime, true},
     {3, &TConfig::ColShushiKanriWin5DetailKaime, true},
     {4, &TConfig::ColShushiKanriWin5DetailTensu, true},
     {5, &TConfig::ColShushiKanriWin5DetailTanka, true},
     {6, &TConfig::ColShushiKanriWin5DetailKonyuKingaku, true},
     {7, &TConfig::ColShushiKanriWin5DetailZanzonTensu, false},
     {8, &TConfig::ColShushiKanriWin5DetailTekichu, true},
     {9, &TConfig::ColShushiKanriWin5DetailHaraimodoshiKingaku, true},
     {10, &TConfig::ColShushiKanriWin5DetailHenkanKingaku, true},
     {11, &TConfig::ColShushiKanriWin5DetailBetShushi, true}},
    3,
    RaceAlign,
    DetailAlign};

}  // namespace

TfrmShushiKanriWin5::TfrmShushiKanriWin5(QWidget* parent) : TfrmShushiKanriCore(Form, parent) {
    // This member hides the core's private pointer of the same name, so filling it does not yet
    // give the core a search.
    search_ = std::make_unique<TShushiKanriWin5>(dmdQV->conRace, TohyoLogDir());
    // The core receives only an address. Ownership stays here, and the search is destroyed before
    // the core's own destructor runs.
    SetSearch(*search_);

    auto* root = new QVBoxLayout(this);
    auto* dates = new QHBoxLayout;
    AddDateFields(dates, this, "開催日付：");
    AddSearchButtons(dates, this);
    root->addLayout(dates);
    AddGrids(root);

    // FormCreate: widths, panel height, today's date, size; the vote logs sorted.
    ApplyDesign(TShushiKanriWin5::LargestRows());
    OpenLogs();
}

TfrmShushiKanriWin5::~TfrmShushiKanriWin5() = default;
