#include "dataset.h"

bool TField::IsValidChar(QChar) const
{
    return true;
}
