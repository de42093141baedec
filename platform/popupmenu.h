// A context menu attached to a control. With AutoPopup it replaces the
// control's own context menu.
#pragma once

#include "menuitem.h"

#include <QPoint>

class QMenu;

class TPopupMenu : public QObject {
    Q_OBJECT
public:
    explicit TPopupMenu(QObject* owner);
    ~TPopupMenu() override;

    bool AutoPopup = true;
    TMenuItem* Items;   // the top level

    // Opens the menu with its top-left corner at the global position.
    void Popup(const QPoint& globalPos);

private:
    QMenu* m_menu = nullptr;
};
