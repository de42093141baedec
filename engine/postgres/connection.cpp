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

Dialect PgConnection::dialect(const QByteArray& ansiText)
{
    Q_UNUSED(ansiText);
    // The server reports the setting at the start and at every change, also
    // one that a statement of the user makes.
    const char* setting = m_link->handle() ? PQparameterStatus(m_link->handle(), "standard_conforming_strings") : nullptr;
    const QByteArray value = setting ? QByteArray(setting) : QByteArray();
    if (value != "on" && value != "off")
        throw pgRefusal(sqlstate::kFeatureNotSupported,
                        QStringLiteral("The server does not say how it reads backslashes in strings"),
                        QStringLiteral("Its standard_conforming_strings is not known (%1), so where a string ends "
                                       "cannot be told. Nothing was run.")
                            .arg(value.isEmpty() ? QStringLiteral("not reported") : QString::fromUtf8(value)));
    return Dialect::postgres(value == "on");
}

std::unique_ptr<Statement> PgConnection::prepare(const QByteArray& ansiText)
{
    // libpq takes the text as a C string: what follows a NUL would never be sent.
    if (const auto refusal = nulCharacterRefusal(ansiText))
        throw pgRefusal(sqlstate::kUntranslatableCharacter, refusal->what, refusal->advice);
    const Dialect reading = dialect(ansiText);
    PgStatementText prepared;
    prepared.given = codepage::toUnicode(ansiText).toUtf8();
    prepared.sent = numberedParameters(prepared.given, reading, &prepared.map);
    const QByteArray& marked = prepared.sent;
    m_link->keepIsoDates();
    m_link->followEncoding();
    const PgEncoding& encoding = *m_link->encoding();
    const std::optional<QByteArray> encoded =
        encoding.isUtf8() ? std::optional<QByteArray>(marked) : encoding.fromUnicode(QString::fromUtf8(marked));
    if (!encoded)
        throw pgRefusal(sqlstate::kUntranslatableCharacter,
                        QStringLiteral("The statement holds characters that the connection's encoding (%1) has not")
                            .arg(QString::fromLatin1(encoding.name())),
                        QStringLiteral("The server reads the statement in the client encoding its settings name; "
                                       "nothing was sent."));
    const QByteArray& text = *encoded;
    PgResult described;
    {
        ServerCall call(m_link->report());
        // The unnamed statement, only to be described: the next simple query
        // or preparation drops it. A text of more than one statement is
        // refused here by the server.
        try {
            m_link->command(
                [&text](PGconn* connection) { return PQsendPrepare(connection, "", text.constData(), 0, nullptr); }, {},
                PgLink::Asks::Answer);
        } catch (EDBEngineError& failure) {
            prepared.raise(failure);
        }
        described = m_link->command([](PGconn* connection) { return PQsendDescribePrepared(connection, ""); }, {},
                                    PgLink::Asks::Answer);
    }
    std::vector<PgColumn> columns;
    bool money = false;
    for (int i = 0; i < PQnfields(described.get()); ++i) {
        columns.push_back(pgColumn(encoding.toUnicode(PQfname(described.get(), i)), PQftype(described.get(), i),
                                   PQfmod(described.get(), i)));
        if (!encoding.isUtf8())
            columns.back().encoding = m_link->encoding();
        money = money || columns.back().reading == PgColumn::Reading::Money;
    }
    QStringList parameters;
    for (int i = 1; i <= PQnparams(described.get()); ++i)
        parameters << QStringLiteral("$%1").arg(i);
    const qint64 moneyScale = money ? m_link->moneyScale() : 1;
    return std::make_unique<PgStatement>(m_link, text, std::move(prepared), std::move(columns), parameters,
                                         moneyScale, reading);
}
