#include "exception.h"

Exception::Exception(QString message)
    : m_message(std::move(message)), m_what(m_message.toUtf8())
{
}

void Exception::AppendLine(const QString& line)
{
    m_message += QStringLiteral("\r\n") + line;
    m_what = m_message.toUtf8();
}
