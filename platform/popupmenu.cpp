#include "popupmenu.h"

#include <QMenu>

TPopupMenu::TPopupMenu(QObject* owner) : QObject(owner), Items(new TMenuItem(this, QString())) {}

TPopupMenu::~TPopupMenu()
{
    delete m_menu;
}

void TPopupMenu::Popup(const QPoint& globalPos)
{
    if (!m_menu) {
        m_menu = new QMenu;
        Items->BuildInto(m_menu);
    }
    m_menu->exec(globalPos);
}
