#include "menuitem.h"

#include "dispatch.h"

#include <QMenu>

TMenuItem::TMenuItem(QObject* owner, const QString& caption) : QObject(owner), Caption(caption) {}

void TMenuItem::BuildInto(QMenu* menu)
{
    for (TMenuItem* item : Items) {
        if (!item->Items.empty()) {
            item->BuildInto(menu->addMenu(item->Caption));
            continue;
        }
        QAction* action = menu->addAction(item->Caption);
        QObject::connect(action, &QAction::triggered, item, [item] {
            if (item->OnClick)
                Dispatch([item] { item->OnClick(item); });
        });
    }
}

QString MarkAccessLetter(const QString& caption, char letter)
{
    QString marked = caption;
    marked.replace(u'&', QStringLiteral("&&"));
    if (letter == 0)
        return marked;
    const qsizetype at = marked.indexOf(QChar(letter), 0, Qt::CaseInsensitive);
    if (at >= 0)
        marked.insert(at, u'&');
    return marked;
}
