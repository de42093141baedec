/*
 * Turns a tree of entries into a QMenu and leads a chosen action back to its entry's OnClick.
 * Captions are copied when the menu is built, but OnClick is looked up at each click.
 */
#include "menuitem.h"

#include "dispatch.h"

#include <QMenu>

TMenuItem::TMenuItem(QObject* owner, const QString& caption) : QObject(owner), Caption(caption) {}

void TMenuItem::Click()
{
    if (OnClick)
        Dispatch([this] { OnClick(this); });
}

void TMenuItem::BuildInto(QMenu* menu)
{
    for (TMenuItem* item : Items) {
        // An entry with children is not connected to Click; it only opens its submenu.
        if (!item->Items.empty()) {
            QMenu* submenu = menu->addMenu(item->Caption);
            submenu->menuAction()->setObjectName(item->objectName());
            item->BuildInto(submenu);
            continue;
        }
        QAction* action = menu->addAction(item->Caption);
        action->setObjectName(item->objectName());
        QObject::connect(action, &QAction::triggered, item, &TMenuItem::Click);
    }
}

QString MarkAccessLetter(const QString& caption, char letter)
{
    QString marked = caption;
    // Doubling comes first, or the inserted mark would be doubled too: "R&D" with 'd' becomes
    // "R&&D", then "R&&&D".
    marked.replace(u'&', QStringLiteral("&&"));
    if (letter == 0)
        return marked;
    const qsizetype at = marked.indexOf(QChar(letter), 0, Qt::CaseInsensitive);
    if (at >= 0)
        marked.insert(at, u'&');
    return marked;
}
