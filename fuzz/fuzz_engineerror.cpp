// The engine error's message from any code and texts, and the exception box's
// full-stop rule: never a failure, never a repeated or empty text, and the
// message ends with a full stop exactly when the rule says.
#include "engine/engineerror.h"
#include "platform/application/application.h"

#include <QStringList>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Splits the input into a code and texts at 0xff bytes.
struct Input {
    int code = 0;
    QStringList texts;
};

Input parse(const unsigned char* data, size_t size)
{
    Input in;
    if (size >= 4) {
        std::memcpy(&in.code, data, 4);
        data += 4;
        size -= 4;
    }
    const QByteArray all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& part : all.split('\xff'))
        in.texts << QString::fromUtf8(part);
    return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const Input in = parse(data, size);
    const QString codeText = in.texts.value(0);
    std::vector<EngineErrorEntry> stack;
    for (qsizetype i = 1; i < in.texts.size(); i += 2)
        stack.push_back({in.texts.value(i), in.texts.value(i + 1)});

    const EDBEngineError error(in.code, codeText, stack);
    const QString message = error.Message();
    check(error.ErrorCode() == in.code);
    check(!message.isEmpty());

    bool anyText = false;
    for (const QString& t : in.texts)
        anyText = anyText || !t.isEmpty();
    if (!anyText) {
        check(message == QStringLiteral("Database engine error $%1").arg(EDBEngineError::HexCode(in.code)));
    } else if (!message.contains(QStringLiteral("\r\n"))) {
        check(in.texts.contains(message));
    }
    // Every non-empty text given appears in the message.
    for (const QString& t : in.texts)
        check(t.isEmpty() || message.contains(t, Qt::CaseInsensitive));

    const QString hex = EDBEngineError::HexCode(in.code);
    check(hex.size() >= 4 && hex == hex.toUpper());
    check(hex.toUInt(nullptr, 16) == static_cast<uint>(in.code));

    // The full-stop rule, on the message and on the raw texts.
    QStringList shownTexts = in.texts;
    shownTexts << message;
    for (const QString& m : shownTexts) {
        const QString shown = WithFullStop(m);
        if (!m.isEmpty() && m.back().unicode() > u'.')
            check(shown == m + u'.');
        else
            check(shown == m);
    }
    return 0;
}
