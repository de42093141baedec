#include "fieldnames.h"

QString FieldNames::take(const QString& name)
{
    QString unique = name;
    for (int n = 1; m_taken.contains(unique.toCaseFolded()); ++n)
        unique = name + u'_' + QString::number(n);
    m_taken.insert(unique.toCaseFolded());
    return unique;
}
