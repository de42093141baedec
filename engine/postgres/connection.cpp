#include "engine/postgres/connection.h"
#include "engine/sqlstate.h"
#include "engine/sqltext/statementshape.h"

#include "engine/sqltext/nulcharacter.h"
#include "engine/postgres/columns.h"
#include "engine/postgres/error.h"
#include "engine/postgres/link.h"
#include "engine/postgres/results.h"
#include "engine/postgres/statement.h"
#include "engine/sqltext/sqlscan.h"
#include "core/codepage.h"

PgConnection::PgConnection(std::shared_ptr<PgLink> link) : m_link(std::move(link)) {}

PgConnection::~PgConnection() = default;

bool PgConnection::usable() const
{
    return m_link->usable();
}

std::unique_ptr<Statement> PgConnection::prepare(const QByteArray& ansiText)
{
    // libpq takes the text as a C string: what follows a NUL would never be sent.
    const QString nul = nulCharacterPlace(ansiText);
    if (!nul.isEmpty())
        throw pgRefusal(sqlstate::kUntranslatableCharacter, nulCharacterRefusal(nul), nulCharacterAdvice());
    const QByteArray text = numberedParameters(codepage::toUnicode(ansiText).toUtf8());
    m_link->keepIsoDates();
    PgResult described;
    {
        ServerCall call(m_link->report());
        // The unnamed statement, only to be described: the next simple query
        // or preparation drops it. A text of more than one statement is
        // refused here by the server.
        m_link->command([&text](PGconn* connection) {
            return PQsendPrepare(connection, "", text.constData(), 0, nullptr);
        });
        described = m_link->command([](PGconn* connection) { return PQsendDescribePrepared(connection, ""); });
    }
    std::vector<PgColumn> columns;
    bool money = false;
    for (int i = 0; i < PQnfields(described.get()); ++i) {
        columns.push_back(pgColumn(QString::fromUtf8(PQfname(described.get(), i)), PQftype(described.get(), i),
                                   PQfmod(described.get(), i)));
        money = money || columns.back().reading == PgColumn::Reading::Money;
    }
    QStringList parameters;
    for (int i = 1; i <= PQnparams(described.get()); ++i)
        parameters << QStringLiteral("$%1").arg(i);
    const qint64 moneyScale = money ? m_link->moneyScale() : 1;
    return std::make_unique<PgStatement>(m_link, text, std::move(columns), parameters, moneyScale);
}
