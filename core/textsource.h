// A text that may be very long, read a part at a time: a view shows the part
// that fits without the whole text being made. Shared by whoever holds it;
// never changes.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TextSource {
public:
    virtual ~TextSource() = default;

    // The length in UTF-16 units.
    virtual qsizetype size() const = 0;
    // The units [position, position + length), clamped to the text.
    virtual QString mid(qsizetype position, qsizetype length) const = 0;
    // The whole text.
    virtual QString text() const = 0;
};

using TextSourcePtr = std::shared_ptr<const TextSource>;

// A text already made.
TextSourcePtr WholeTextSource(QString text);

// UTF-8 bytes, decoded as QString::fromUtf8 decodes them, a block at a time
// as parts are asked for; the bytes are shared, not copied. Finding the length
// reads the bytes once (a plain ASCII block is only looked over).
TextSourcePtr Utf8TextSource(QByteArray utf8);
