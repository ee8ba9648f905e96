/*
 * Binds the shared import window to the NAR source.
 */
#include "index/FormYosoOddsNV.h"

TfrmYosoOddsNV::TfrmYosoOddsNV(QWidget* owner) : TfrmYosoOdds(owner, TOddsSource::NAR) {}
