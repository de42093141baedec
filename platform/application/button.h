// A push button. No button is ever the default or the cancel button, so Enter
// and Esc never press one.
#pragma once

#include "notifyevent.h"

#include <QPushButton>

class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent);

    TNotifyEvent OnClick;
};
