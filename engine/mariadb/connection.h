// A connection to one MariaDB or MySQL database. Statements are prepared on
// the server only to be checked and described (a text of several statements
// is refused there), and then carried out as text.
#pragma once

#include "engine/engine.h"

class MariaLink;

class MariaConnection : public ServerConnection {
public:
    explicit MariaConnection(std::shared_ptr<MariaLink> link);

    // The text is converted from the code page to UTF-8 (the connection's
    // utf8mb4). The program's parameter markers reach here as "?", which the
    // server prepares as its own, so that the query refuses the statement
    // for its markers, as on every engine.
    std::unique_ptr<Statement> prepare(const QByteArray& ansiText) override;
    bool usable() const override;
    char identifierQuote() const override { return '`'; }

    // The session's sql_mode, asked of the server each time (a statement of
    // the user may have changed it): NO_BACKSLASH_ESCAPES and ANSI_QUOTES
    // decide where strings end. Refused when it cannot be read.
    Dialect dialect(const QByteArray& ansiText) override;

    const std::shared_ptr<MariaLink>& link() const { return m_link; }

private:
    std::shared_ptr<MariaLink> m_link;
};
