#include "engineerror.h"

#include <QStringList>

EDBEngineError::EDBEngineError(int code, QString codeText, std::vector<EngineErrorEntry> stack)
    : EDatabaseError(ComposeMessage(code, codeText, stack)), m_code(code), m_stack(std::move(stack))
{
}

QString EDBEngineError::HexCode(int code)
{
    return QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, u'0');
}

EDBEngineError EDBEngineError::StartFailure(int code)
{
    return EDBEngineError(
        code,
        QStringLiteral("An error occurred while attempting to initialize the database engine (error $%1)").arg(HexCode(code)),
        {});
}

QString EDBEngineError::ComposeMessage(int code, const QString& codeText,
                                       const std::vector<EngineErrorEntry>& stack)
{
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        if (text.isEmpty())
            return;
        for (const QString& earlier : texts)
            if (earlier.compare(text, Qt::CaseInsensitive) == 0)
                return;
        texts << text;
    };
    add(codeText);
    for (const EngineErrorEntry& entry : stack) {
        add(entry.codeText);
        add(entry.contextText);
    }
    if (texts.isEmpty())
        return QStringLiteral("Database engine error $") + HexCode(code);
    return texts.join(QStringLiteral("\r\n"));
}

ELoginFailure::ELoginFailure(const EDBEngineError& failure, bool passwordNeeded, QString user)
    : EDBEngineError(failure), m_passwordNeeded(passwordNeeded), m_user(std::move(user))
{
}

EStopped::EStopped(int code, std::vector<EngineErrorEntry> stack) : EDBEngineError(code, StoppedText(), std::move(stack))
{
}
