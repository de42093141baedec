// Names for the fields of one result: a name an earlier field already has is
// made unique as "%s_%d" with the smallest free number from 1 (ID, NAME, ID
// gives ID, NAME, ID_1). Field names are compared without regard to case, as
// the database compares column names.
#pragma once

#include <QSet>
#include <QString>

class FieldNames {
public:
    QString take(const QString& name);

private:
    QSet<QString> m_taken;   // folded to lower case
};
