#include "engine/odbc/connection.h"

#include "engine/odbc/error.h"
#include "engine/odbc/link.h"
#include "engine/odbc/statement.h"
#include "engine/sqlstate.h"
#include "engine/sqltext/nulcharacter.h"
#include "engine/sqltext/sqlscan.h"
#include "core/codepage.h"

namespace {

// What follows the first statement's semicolon, past blanks, further
// semicolons and comments; empty when nothing does.
QByteArray secondStatement(const QByteArray& text)
{
    bool ended = false;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = stretchEnd(text, i);
        if (end > i) {
            const bool comment = text[i] == '-' || text[i] == '/';
            if (ended && !comment)
                return text.mid(i);
            i = end;
            continue;
        }
        if (text[i] == ';')
            ended = true;
        else if (ended && !QByteArrayView(" \t\r\n\f").contains(text[i]))
            return text.mid(i);
        ++i;
    }
    return {};
}

}  // namespace

OdbcConnection::OdbcConnection(std::shared_ptr<OdbcLink> link) : m_link(std::move(link)) {}

OdbcConnection::~OdbcConnection() = default;

bool OdbcConnection::usable() const
{
    return m_link->usable();
}

char OdbcConnection::identifierQuote() const
{
    const QString& quote = m_link->identifierQuote;
    if (quote.size() != 1 || quote.at(0).unicode() <= u' ' || quote.at(0).unicode() >= 0x7f)
        return '"';
    return char(quote.at(0).unicode());
}

std::unique_ptr<Statement> OdbcConnection::prepare(const QByteArray& ansiText)
{
    const QString nul = nulCharacterPlace(ansiText);
    if (!nul.isEmpty())
        throw odbcRefusal(sqlstate::kUntranslatableCharacter, nulCharacterRefusal(nul), nulCharacterAdvice());
    const QByteArray second = secondStatement(ansiText);
    if (!second.isEmpty())
        throw odbcRefusal(sqlstate::kFeatureNotSupported, QStringLiteral("The text holds more than one statement"),
                          QStringLiteral("Only one statement is run at a time, and nothing was run. "
                                         "The text goes on after the first statement with: %1")
                              .arg(codepage::toUnicode(second.left(40)).simplified()));
    return std::make_unique<OdbcStatement>(m_link, codepage::toUnicode(ansiText));
}
