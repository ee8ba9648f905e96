#pragma once
// The predicted-odds import window of NAR races (frmYosoOddsNV): the JRA
// window with the NAR files and the NAR reflector.
#include "index/FormYosoOdds.h"

class TfrmYosoOddsNV : public TfrmYosoOdds {
    Q_OBJECT
public:
    explicit TfrmYosoOddsNV(QWidget* owner = nullptr);
};
