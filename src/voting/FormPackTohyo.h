#pragma once
// The box, formation and wheel vote list window: a view over TPackTohyo.
#include <QWidget>
#include <array>
#include <string>

#include "app/UnitVotingServices.h"
#include "voting/ClassPackTohyo.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TRichGrid;

class TfrmPackTohyo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPackTohyo(QWidget* parent = nullptr);
    ~TfrmPackTohyo() override;

    void ClearList();
    int32_t AddKaime(bool selected, const std::string& raceDate, const std::string& course,
                     const std::array<std::string, 3>& masks, int raceNo, int kakeshiki, int hoshiki, int32_t tensu,
                     int32_t tanka, bool multi);

    void btnZandakaClick();
    void btnTohyoClick();
    void btnCloseClick();
    void ShowBalances();
    void ShowTotal();
    // The row of a line (the header is row 0) from the line as it stands.
    void ShowRow(int line);

    TPackTohyo Pack;

    // Rows of lines a vote bought, and of lines whose vote has an unknown
    // outcome.
    static constexpr int32_t BoughtColor = TohyoBoughtColor;
    static constexpr int32_t UnknownColor = TohyoUnknownColor;

    TRichGrid* grdList;
    QGroupBox* grpZandaka;
    QLabel* lblKaishi;
    QLabel* lblKonyu;
    QLabel* lblHaraimodoshi;
    QLabel* lblGendogaku;
    QPushButton* btnZandaka;
    QLabel* lblTotal;
    QPushButton* btnTohyo;
    QPushButton* btnClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void grdListCheckBoxClick(int col, int row, bool checked);
    bool grdListValidateCell(int col, int row, std::string& value);
};

extern TfrmPackTohyo* frmPackTohyo;

// The race card's vote-form command: the open window emptied or a new one
// made (a child of the main window's MDI area when there is one), the line
// added and the window shown. The AddKaime result.
int32_t OpenPackTohyo(bool selected, const std::string& raceDate, const std::string& course,
                      const std::array<std::string, 3>& masks, int raceNo, int kakeshiki, int hoshiki,
                      int32_t tensu, int32_t tanka, bool multi);
