/*
 * Sets the alignment at construction and leaves the rest to QLineEdit.
 */
#include "app/RightEditQt.h"

TRightEdit::TRightEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight | Qt::AlignVCenter); }
