// A context menu attached to a control. With AutoPopup it replaces the
// control's own context menu. Tests install an interceptor that receives the
// request to open instead of a modal menu, so no nested loop has to be driven.
#pragma once

#include "menuitem.h"

#include <QPoint>
#include <functional>
#include <memory>

class QMenu;

class TPopupMenu : public QObject {
    Q_OBJECT
public:
    explicit TPopupMenu(QObject* owner);
    ~TPopupMenu() override;

    bool AutoPopup = true;
    TMenuItem* Items;  // the top level

    // Opens the menu with its top-left corner at the global position and
    // returns when it has closed; a chosen entry's OnClick has run by then.
    void Popup(const QPoint& globalPos);

    // The menu as shown, built from Items the first time it is needed.
    QMenu* Menu();

private:
    std::unique_ptr<QMenu> m_menu;
};

using PopupInterceptor = std::function<void(TPopupMenu* menu, const QPoint& globalPos)>;
void SetPopupInterceptor(PopupInterceptor interceptor);
