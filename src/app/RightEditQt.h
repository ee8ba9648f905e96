#pragma once
// The one-line edit box of number and date entry fields: text flush right,
// otherwise an ordinary edit box.
#include <QLineEdit>

class TRightEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRightEdit(QWidget* parent = nullptr);
};
