#include "engine/engineerror.h"
#include "engine/sqlstate.h"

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

EDBEngineError EDBEngineError::Refusal(const char* sqlState, const QString& what, const QString& detail)
{
    return EDBEngineError(SqlStateCode(sqlState), what, {{QString(), detail}});
}

EDBEngineError EDBEngineError::SessionEnded(const QString& alias)
{
    return EDBEngineError(
        SqlStateCode(sqlstate::kConnectionDoesNotExist), QStringLiteral("The session on the server has ended"),
        {{QStringLiteral("SQLSTATE ") + QLatin1String(sqlstate::kConnectionDoesNotExist),
          QStringLiteral("The connection to the database of alias \"%1\" was lost or closed, and the server's session "
                         "ended with it: its temporary tables, its settings and any transaction it had open are gone, "
                         "and what that transaction had not committed was rolled back. Nothing was run; the next "
                         "statement connects again.")
              .arg(alias)}});
}

int EDBEngineError::SqlStateCode(const char* sqlState)
{
    int code = 0;
    for (int i = 0; i < 5 && sqlState && sqlState[i]; ++i)
        code |= ((sqlState[i] - '0') & 0x3F) << (6 * i);
    return code;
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
