#include "engine/odbc/connection.h"

#include "engine/odbc/error.h"
#include "engine/odbc/link.h"
#include "engine/odbc/statement.h"
#include "engine/sqlstate.h"
#include "engine/sqltext/nulcharacter.h"
#include "engine/sqltext/statementcount.h"
#include "engine/sqltext/statementshape.h"
#include "core/codepage.h"


namespace {

// The one statement without what trails it: SQLite's driver refuses a text
// that goes on after the statement's semicolon, even with only a comment.
// Cut where no known reading has code after, so nothing that any driver
// would run is lost, and what is sent is the user's text up to there.
QByteArray withoutTail(const QByteArray& text)
{
    qsizetype end = 0;
    for (const Dialect& reading : knownDialects())
        end = std::max(end, bareStatement(text, reading).size());
    return end > 0 ? text.left(end) : text;
}

}  // namespace

OdbcConnection::OdbcConnection(std::shared_ptr<OdbcLink> link) : m_link(std::move(link)) {}

OdbcConnection::~OdbcConnection() = default;

bool OdbcConnection::usable() const
{
    return m_link->usable();
}

Dialect OdbcConnection::dialect(const QByteArray& ansiText)
{
    Q_UNUSED(ansiText);
    return Dialect::unknown();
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
    if (const auto refusal = nulCharacterRefusal(ansiText))
        throw odbcRefusal(sqlstate::kUntranslatableCharacter, refusal->what, refusal->advice);
    // The driver's dialect is not known: the text is refused when any
    // dialect's reading finds a second statement in it.
    const QList<qsizetype> starts = statementStarts(ansiText, Dialect::unknown());
    if (starts.size() > 1) {
        const QByteArray second = ansiText.mid(starts[1]);
        throw odbcRefusal(sqlstate::kFeatureNotSupported, QStringLiteral("The text holds more than one statement"),
                          QStringLiteral("Only one statement is run at a time, and nothing was run. "
                                         "The text goes on after the first statement with: %1")
                              .arg(codepage::toUnicode(second.left(40)).simplified()));
    }
    return std::make_unique<OdbcStatement>(m_link, codepage::toUnicode(withoutTail(ansiText)));
}
