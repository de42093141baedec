// A connection to one ODBC data source. Statements go to the driver as
// typed (from the code page to UTF-16); the driver carries them out.
#pragma once

#include "engine/engine.h"

class OdbcLink;

class OdbcConnection : public ServerConnection {
public:
    explicit OdbcConnection(std::shared_ptr<OdbcLink> link);
    ~OdbcConnection() override;

    // A NUL character or a second statement is refused before anything runs;
    // what trails the one statement (blanks, semicolons, comments) is not sent.
    std::unique_ptr<Statement> prepare(const QByteArray& ansiText) override;

    bool usable() const override;

    // The data source's identifier quote (SQL_IDENTIFIER_QUOTE_CHAR); the
    // double quote where the driver names none or more than one character.
    char identifierQuote() const override;

    // Unknown: whatever the driver speaks, the program cannot tell.
    Dialect dialect(const QByteArray& ansiText) override;

    const std::shared_ptr<OdbcLink>& link() const { return m_link; }

private:
    std::shared_ptr<OdbcLink> m_link;
};
