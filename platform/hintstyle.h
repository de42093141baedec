// The program's hint timing: a control's hint shows after the mouse has rested
// on it for 500 ms.
#pragma once

#include <QProxyStyle>

class HintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr, QStyleHintReturn* returnData = nullptr) const override;
};
