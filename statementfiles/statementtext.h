// The statement file format: the text byte for byte in the editor's code page,
// CR LF between lines, nothing before or after it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The file's bytes for a text whose line breaks are CR LF.
QByteArray StatementBytes(const QString& text);

// The length of a file's bytes that hold text: up to the first NUL byte.
qsizetype StatementLength(QByteArrayView bytes);

// The text a file's bytes hold: up to the first NUL byte, with every CR LF,
// lone CR and lone LF made CR LF. Raises ECapacityError when the text would
// be longer than capacity characters.
QString StatementText(QByteArrayView bytes, qsizetype capacity);
