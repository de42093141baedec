// A one-line strip over the bottom of a control that tells what long work is
// doing: in the control's font, across its whole width, above its contents.
// Its text always fits: it is given longer and shorter forms of it and shows
// the longest that fits the width, never a cut one.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QStringList>

class TWorkStrip {
public:
    // Shows over the bottom of host (a new host takes the strip over) the
    // first of forms, longest first, that fits its width. When none does the
    // last is shortened at its start, so that its end (the key that stops the
    // work) always shows whole.
    void Show(QWidget* host, const QStringList& forms);
    void Hide();
    bool Visible() const;
    QString Text() const;

    // The room the text has on a strip as wide as width, in pixels.
    int TextRoom(int width) const;

private:
    QPointer<QLabel> m_label;
};
