#include "tabseparated.h"

QByteArray TabSeparatedText::field(const QString& value)
{
    QByteArray utf8 = value.toUtf8();
    const bool quoted = utf8.contains('\t') || utf8.contains('\n') || utf8.contains('\r') || utf8.contains('"');
    if (!quoted)
        return utf8;
    utf8.replace("\"", "\"\"");
    return '"' + utf8 + '"';
}

bool TabSeparatedText::addRow(const QStringList& fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += '\t';
        line += field(fields.at(i));
        if (qint64(m_text.size()) + line.size() > m_limit)
            return false;
    }
    line += '\n';
    if (qint64(m_text.size()) + line.size() > m_limit)
        return false;
    m_text += line;
    return true;
}
