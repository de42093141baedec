// How a database reads a statement's quotes and comments: its dialect. The
// passes the program makes over a text (markers, aliases, the count of
// statements) read it in the dialect of the database it goes to, so that
// what the program takes for a string is what the database takes for one.
#pragma once

#include <QList>

struct Dialect {
    enum class Family {
        Sqlite,     // '...' strings; "...", `...` and [...] identifiers
        Postgres,   // E'...', U&"...", dollar quotes, nested block comments
        Maria,      // MariaDB and MySQL: backslashes, # comments, /*! ... */ code
        Unknown,    // an ODBC data source: any of the others
    };

    Family family = Family::Sqlite;
    bool standardDatabase = false;   // the standard database: the design's own marker rule
    bool standardStrings = true;     // Postgres: standard_conforming_strings is on
    bool backslashEscapes = true;    // Maria: sql_mode has no NO_BACKSLASH_ESCAPES
    bool ansiQuotes = false;         // Maria: sql_mode has ANSI_QUOTES ("..." names, not strings)

    static Dialect standard() { return {Family::Sqlite, true}; }
    static Dialect sqlite() { return {Family::Sqlite}; }
    static Dialect postgres(bool standardStrings) { return {Family::Postgres, false, standardStrings}; }
    static Dialect maria(bool backslashEscapes, bool ansiQuotes)
    {
        return {Family::Maria, false, true, backslashEscapes, ansiQuotes};
    }
    static Dialect unknown() { return {Family::Unknown}; }

    bool operator==(const Dialect&) const = default;
};

// Every concrete reading a text may meet: what an ODBC data source's driver
// may speak. A pass over a text of the Unknown dialect reads it each of these
// ways and trusts only what they all agree on.
QList<Dialect> knownDialects();

// The dialect for a MariaDB session's sql_mode (the comma-separated list).
Dialect mariaDialect(const QByteArray& sqlMode);
