#pragma once
// The WIN5 bet-history window (投票履歴WIN5): a date search, the WIN5 days,
// the tickets of the chosen day and the totals. The search itself is
// TShushiKanriWin5; this window copies its date fields in and the rows out.
#include <memory>

#include "voting/FormShushiKanriCore.h"
#include "voting/UnitShushiKanriWin5.h"

class TfrmShushiKanriWin5 : public TfrmShushiKanriCore {
    Q_OBJECT
public:
    explicit TfrmShushiKanriWin5(QWidget* parent = nullptr);
    ~TfrmShushiKanriWin5() override;

    TShushiKanriWin5& Search() { return *search_; }

private:
    std::unique_ptr<TShushiKanriWin5> search_;
};
