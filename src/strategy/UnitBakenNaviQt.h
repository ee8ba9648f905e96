#pragma once
// Widget pieces the navigation windows share: the fields they build, the
// № selection, the win-rate formula controls, the totals row under the
// combination grid, the scrolled column of panels and the account group.
#include <QScrollArea>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/UnitGeneral.h"
#include "strategy/ClassBakenNaviLegs.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TRichGrid;
class TfraChushutsuJoken;
struct TRaceList;
class TRightEdit;

// A column of panels that scrolls up and down where the window is not tall
// enough, never sideways. It asks for the panels' whole height, so the window
// opens showing them all where the screen has room (a scroll area asks for a
// few lines only).
class TNaviPanelScroll : public QScrollArea {
public:
    // panels: the column's widget, taken over.
    TNaviPanelScroll(QWidget* parent, const char* name, QWidget* panels);
    QSize sizeHint() const override;
    // As wide as the panels beside the scroll bar, so they never lose their
    // right-hand side.
    void FitWidth();
};

// A read-only, right-aligned total field.
QLineEdit* NaviTotalField(QWidget* parent, const char* name, int width = 70);
// Digits (and "." in decimal fields) only, as the key filters allow.
TRightEdit* NaviNumberField(QWidget* parent, const char* name, bool decimal, int width = 60);

std::string NaviIntText(int32_t v);    // empty for 0
std::string NaviCurText(Currency c);   // shortest form, "0.95"
int32_t NaviReadInt(const QLineEdit* e);  // 0 unless all digits

// Selects the rows by № from the two fields; the fields show the numbers
// as read, the refused one takes the focus. True when selected.
bool NaviSelectNumbers(TBakenNaviLegs& navi, QLineEdit* number1, QLineEdit* number2, const QCheckBox* range);

// "以上" or " ～" beside the first № and the second one only for a range.
void NaviShowNumberRange(const QCheckBox* range, QLineEdit* number2, QLabel* number1Label);

// The win-rate formula boxes give way to a label when the settings fix the
// win rate; the indicator tells the adjustment in force.
void NaviSetTanshoRitsuKeisanControls(const QComboBox* sisuCode, std::span<QComboBox* const> formulas,
                                      QLabel* label, QLabel* indicator);

// The hit-rate adjustment the loading of the legs takes.
void NaviReadInputs(TNaviLegsInputs& in, const QCheckBox* hoseiNyuryoku, std::span<QRadioButton* const> options,
                    const QLineEdit* choseiKeisu, const QLineEdit* gensanKeisu);

// Each leg's win-rate formula; a box with none takes the default.
void NaviReadFormulas(std::span<QComboBox* const> boxes, std::span<int32_t> formulas);

// The index code the chosen item names at the course; a corrected input
// ("補正入力…") needs neither the correction box nor the index request.
void NaviSetSisuCode(TNaviLegsInputs& in, const QComboBox* sisuCode, const std::string& keibajo,
                     QCheckBox* hoseiNyuryoku, QPushButton* getSisu);

// The kept conditions into the panel, with its range and enabled states.
void NaviShowJoken(TfraChushutsuJoken* frame, const TChushutsuJokenValues& v);

// The widgets of the tab "設定" the windows build alike.
struct TNaviSettingsWidgets {
    QCheckBox*& IpatAutoZandakaKanri;
    QCheckBox*& DefaultHaibunTekiyo;
    QRadioButton*& DefaultHaibunKinto;
    QRadioButton*& DefaultHaibunTekichuRitsu;
    TRightEdit*& DefaultHaibunTanka;
    std::array<QRadioButton*, 3>& HaibunTekichuRitsuKubun;
    QCheckBox*& NagashiMatome;
    TRightEdit*& KaimeTensu;
    QLabel*& TanshoRitsuKeisan;
};

// Fills the tab with the options and one win-rate formula box a race
// ("1R" …); returns the vote option group.
QGroupBox* NaviBuildSettingsTab(QWidget* tab, const TNaviSettingsWidgets& w, std::span<QComboBox*> formulas,
                                const TRaceList& formulaItems);

struct TNaviTotalsFields {
    QLineEdit* KaimeCount = nullptr;
    QLineEdit* TekichuRitsu = nullptr;
    QLineEdit* Kitaichi = nullptr;
    QLineEdit* KonyuKingaku = nullptr;
    QLabel* En = nullptr;  // "円" after the stake total
};

// The grid columns the totals stand under.
struct TNaviTotalsColumns {
    int No, TekichuRitsu, Kitaichi, Kingaku;
};

// The panel under the grid with the four totals, "点" and "円".
QWidget* NaviBuildTotalsPanel(QWidget* parent, TNaviTotalsFields& f);

// The group "的中率調整オプション": none, subtract or multiply, with the two factors.
QGroupBox* NaviBuildChoseiOptions(QWidget* parent, std::array<QRadioButton*, 3>& options, TRightEdit*& gensanKeisu,
                                  TRightEdit*& choseiKeisu);

// The head line over race n's check grid (n from 1): course, race number,
// name, start time and the note that the race has no index values (hidden).
QHBoxLayout* NaviBuildRaceHead(QWidget* parent, int n, QLabel*& jomei, QLineEdit*& raceNo, QLabel*& raceName,
                               QLabel*& hassoTime, QLabel*& sisuNashi);

void NaviShowTotals(const TNaviLegsTotals& t, const TNaviTotalsFields& f, const QWidget* window);
void NaviPlaceTotals(const TRichGrid* grid, const TNaviTotalsFields& f, const TNaviTotalsColumns& cols);

// The account group "grpPatInfo": the five figures and the balance button.
struct TNaviPatFields {
    QGroupBox* Group = nullptr;
    QLineEdit *Kaishi = nullptr, *Konyu = nullptr, *Haraimodoshi = nullptr, *Gendogaku = nullptr,
              *KanouKensu = nullptr;
    QPushButton* GetZandaka = nullptr;
};
// Fields width pixels wide.
TNaviPatFields NaviBuildPatGroup(QWidget* parent, const char* title, int width);
void NaviShowPatInfo(const TNaviPatFields& f, const TNaviPatInfo& p);

// A frame number's colours from the settings: clDefault and not white
// outside 1-8 or without settings.
int32_t NaviWakuColor(int waku);
bool NaviWakuFontWhite(int waku);
