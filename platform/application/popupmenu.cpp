/*
 * Opens a context menu, or hands the request to an interceptor when one is set.
 */
#include "popupmenu.h"

#include <QMenu>

namespace {

PopupInterceptor& interceptor()
{
    static PopupInterceptor installed;
    return installed;
}

}  // namespace

void SetPopupInterceptor(PopupInterceptor installed)
{
    interceptor() = std::move(installed);
}

TPopupMenu::TPopupMenu(QObject* owner) : QObject(owner), Items(new TMenuItem(this, QString())) {}

// Defined here because the unique_ptr needs the complete QMenu type to delete it.
TPopupMenu::~TPopupMenu() = default;

QMenu* TPopupMenu::Menu()
{
    // Once built the menu is kept, so later changes to Items do not show.
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        Items->BuildInto(m_menu.get());
    }
    return m_menu.get();
}

void TPopupMenu::Popup(const QPoint& globalPos)
{
    if (interceptor()) {
        interceptor()(this, globalPos);
        return;
    }
    Menu()->exec(globalPos);
}
