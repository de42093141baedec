// A connection to one PostgreSQL database. Statements are prepared and
// described on the server.
#pragma once

#include "engine/engine.h"

class PgLink;

class PgConnection : public ServerConnection {
public:
    explicit PgConnection(std::shared_ptr<PgLink> link);
    ~PgConnection() override;

    // The text is converted from the code page to UTF-8. The program's
    // parameter markers, which reach here as "?", become the server's $1, $2...
    // so that the server prepares such a statement and the query can refuse it
    // for its markers, as on every engine.
    std::unique_ptr<Statement> prepare(const QByteArray& ansiText) override;

    bool usable() const override;

    // The session's standard_conforming_strings, as the server last reported
    // it: with it off a backslash in '...' takes the next character with it.
    // Refused when the server has not reported it.
    Dialect dialect(const QByteArray& ansiText) override;

    const std::shared_ptr<PgLink>& link() const { return m_link; }

private:
    std::shared_ptr<PgLink> m_link;
};
