// Failures of the database layer. An engine failure carries the engine's result
// code and its error stack; its message is composed from the engine's texts.
#pragma once

#include "core/exception.h"

#include <QString>
#include <vector>

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A statement that ran but gave no cursor to open the query over.
class ENoResultSet : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The code of an engine that cannot start because its library cannot be
// loaded: missing, not a library, or without a function the program calls.
inline constexpr int kEngineLibraryMissing = 0x2108;

// Where in a statement's text a failure lies, as far as it is known.
struct TextPlace {
    qsizetype at = -1;       // a character of the text; -1: not known
    bool lineOnly = false;   // only the line is known, and at is its start

    bool known() const { return at >= 0; }
};

// A place an engine reported in its own terms, for the driver that sent the
// text to turn into a TextPlace: a character (from 0) of the text the engine
// was sent or, when within is not empty, of within, a text the engine made
// of part of the statement (PostgreSQL's internal query).
struct EnginePlace {
    qsizetype at = -1;
    QString within;
};

struct EngineErrorEntry {
    QString codeText;     // the engine's text for the entry's code
    QString contextText;  // what the engine says of the failed call
};

class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(int code, QString codeText, std::vector<EngineErrorEntry> stack);

    int ErrorCode() const { return m_code; }
    const std::vector<EngineErrorEntry>& Stack() const { return m_stack; }

    // Where the failure lies in the text given to Connection::prepare,
    // counted in its 8-bit characters; each layer that rewrote the text on
    // the way down sets it again on the way up, for the text it was given.
    const TextPlace& Place() const { return m_place; }
    void SetPlace(TextPlace place) { m_place = place; }
    // The place as the engine reported it, until its driver turns it into
    // Place(); not known by default.
    const EnginePlace& ReportedPlace() const { return m_reported; }
    void SetReportedPlace(EnginePlace place) { m_reported = std::move(place); }

    // The code's text, then each entry's code text and context text; empty
    // texts and case-insensitive repeats left out, joined by CR LF. With
    // nothing left: "Database engine error $%.4x".
    static QString ComposeMessage(int code, const QString& codeText,
                                  const std::vector<EngineErrorEntry>& stack);

    // The code as at least four upper-case hexadecimal digits.
    static QString HexCode(int code);

    // The failure of an engine that could not be started, with its code:
    // "An error occurred while attempting to initialize the database engine
    // (error $2108)".
    static EDBEngineError StartFailure(int code);

    // A statement on a server alias whose connection was lost or let go
    // since the last statement there: the server's session ended with it,
    // and the user learns so before the next statement connects again.
    static EDBEngineError SessionEnded(const QString& alias);

    // A statement the program refuses before or instead of the engine, with
    // the SQLSTATE an engine would give: what is wrong, and the detail.
    static EDBEngineError Refusal(const char* sqlState, const QString& what, const QString& detail);

    // An SQLSTATE's five characters packed into a code, 6 bits a character
    // (as PostgreSQL packs them).
    static int SqlStateCode(const char* sqlState);

private:
    int m_code;
    std::vector<EngineErrorEntry> m_stack;
    TextPlace m_place;
    EnginePlace m_reported;
};

// Work the user stopped (Esc). A run
// ends with it like with any failure; code and stack are the engine's own
// answer to the stop, where it gave one.
class EStopped : public EDBEngineError {
public:
    explicit EStopped(int code, std::vector<EngineErrorEntry> stack = {});

    static QString StoppedText() { return QStringLiteral("The work was stopped by the user"); }
};

// A connection refused for its login, on any server engine: none was given
// and the server asks for a password, or the one given was refused. User is
// the user name the engine tried, to propose when asking for a login.
class ELoginFailure : public EDBEngineError {
public:
    ELoginFailure(const EDBEngineError& failure, bool passwordNeeded, QString user);

    bool PasswordNeeded() const { return m_passwordNeeded; }
    const QString& User() const { return m_user; }

private:
    bool m_passwordNeeded;
    QString m_user;
};
