// A one-line strip over the bottom of a control that tells what long work is
// doing: in the control's font, across its whole width, above its contents.
#pragma once

#include <QLabel>
#include <QPointer>

class TWorkStrip {
public:
    // Shows text over the bottom of host (a new host takes the strip over).
    void Show(QWidget* host, const QString& text);
    void Hide();
    bool Visible() const;
    QString Text() const;

private:
    QPointer<QLabel> m_label;
};
