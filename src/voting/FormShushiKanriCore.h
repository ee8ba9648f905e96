#pragma once
// The core of the two bet-history windows (投票履歴 and 投票履歴WIN5). A
// family window derives from TfrmShushiKanriCore and
//  - gives its TShushiKanriForm: form name, caption, grid headers, hidden
//    columns, detail width keys, alignments and the bet column;
//  - owns its search (a TShushiKanriCore) and hands it over with SetSearch;
//  - lays out its own conditions around AddDateFields and AddSearchButtons,
//    then calls AddGrids, ApplyDesign and OpenLogs;
//  - overrides Joken and FieldEdit when it has conditions beyond the dates.
// The core holds the dates, the buttons, the grids and the splitter, and does
// the search, the grids' filling, the detail sort, the placement and the
// saved column widths.
#include <QWidget>
#include <cstdint>
#include <vector>

#include "platform/GridCells.h"
#include "voting/UnitShushiKanriCore.h"

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class TConfig;
class TRichGrid;
class TRightEdit;

// A detail column and the settings key of its width; a column not applied
// stays hidden, its key only receives its width.
struct TShushiKanriWidthKey {
    int Column;
    uint16_t TConfig::*Key;
    bool Applied;
};

struct TShushiKanriForm {
    const char* FormName;
    const char* Caption;
    const char* RaceCaption;  // the caption over grdRace
    std::vector<const char*> RaceHeaders, DetailHeaders, GokeiHeaders;
    std::vector<int> HiddenRaceColumns, HiddenDetailColumns;
    std::vector<TShushiKanriWidthKey> DetailWidthKeys;
    int KaimeColumn;  // a click on its header sorts the details
    TCellAlign (*RaceAlign)(int column);
    TCellAlign (*DetailAlign)(int column);
};

class TfrmShushiKanriCore : public QWidget {
    Q_OBJECT
public:
    ~TfrmShushiKanriCore() override;

    // Handlers (public so that window tests drive them as the user does).
    void btnKensakuClick();
    void btnCloseClick();
    void chkKaisaiYMDRangeClick();
    void grdRaceClickCell(int row);
    void grdDetailClickSort(int column);

    TRightEdit *edtYY1 = nullptr, *edtMM1 = nullptr, *edtDD1 = nullptr, *edtYY2 = nullptr, *edtMM2 = nullptr,
               *edtDD2 = nullptr;
    QCheckBox* chkKaisaiYMDRange = nullptr;
    QPushButton *btnKensaku = nullptr, *btnClose = nullptr;
    TRichGrid *grdRace = nullptr, *grdDetail = nullptr, *grdGokei = nullptr;
    QSplitter* splitter = nullptr;

protected:
    TfrmShushiKanriCore(const TShushiKanriForm& form, QWidget* parent);

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // The search's conditions: the dates and the range box.
    virtual TShushiJoken Joken() const;
    // The entry field a failed check names: the date fields.
    virtual QLineEdit* FieldEdit(TShushiField field) const;

    // An edit of length digits, as wide as they need.
    static TRightEdit* NumberEdit(int length, QWidget* parent);
    void SetSearch(TShushiKanriCore& search) { search_ = &search; }
    // The date fields (with a leading caption when given) and the range box.
    void AddDateFields(QHBoxLayout* row, QWidget* parent, const char* lead);
    // A stretch, then 検索 and 閉じる.
    void AddSearchButtons(QHBoxLayout* row, QWidget* parent);
    // The three grids: grdRace and grdDetail in the splitter, the totals below.
    void AddGrids(QVBoxLayout* root);
    // The saved widths and height, columns fit for the largest values, the
    // design size and today's date.
    void ApplyDesign(const TShushiLargestRows& largest);
    // The vote logs sorted into the day files, and the handlers connected.
    void OpenLogs();

private:
    void FormClose();
    void ShowGrids();
    void ShowDetail(size_t race);
    void FillDetail();

    const TShushiKanriForm& form_;
    TShushiKanriCore* search_ = nullptr;
    std::vector<TGridRow> detailRows_;
    std::vector<QWidget*> endDateWidgets_;
    bool closed_ = false, placed_ = false;
};
