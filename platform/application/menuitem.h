// One entry of a menu: a caption (with "&" before its access letter), an
// OnClick handler and, for a group, the entries of its submenu. The item's
// object name is its name in the window's design.
#pragma once

#include "notifyevent.h"

#include <QObject>
#include <QString>
#include <vector>

class QMenu;

class TMenuItem : public QObject {
    Q_OBJECT
public:
    TMenuItem(QObject* owner, const QString& caption);

    QString Caption;
    TNotifyEvent OnClick;
    std::vector<TMenuItem*> Items;

    void Add(TMenuItem* item) { Items.push_back(item); }

    // What choosing the entry does: runs OnClick at the dispatch point.
    void Click();

    // Builds this item's entries into menu: a group becomes a submenu, an
    // entry an action with no shortcut, hint, icon or check mark.
    void BuildInto(QMenu* menu);
};

// The caption with the access letter marked ("&") at its first occurrence,
// without regard to case; any "&" of the caption itself is kept literal.
QString MarkAccessLetter(const QString& caption, char letter);
