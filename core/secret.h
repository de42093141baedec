// Overwriting secrets (passwords) in place before their memory is given back,
// so that a freed buffer does not keep them for whoever reads memory later.
#pragma once

#include <QByteArray>
#include <QString>

namespace secret {

// Overwrites the characters with zeros and empties the string. The buffer is
// overwritten where it lies, so every string sharing it is wiped as well; text
// that lies in the program image (a literal) is only let go.
void wipe(QString& text);
void wipe(QByteArray& bytes);

}  // namespace secret
