// The transaction a query's cursor lives in, with the one home of the
// commands that begin, undo, keep and end it. Where the connection has no
// transaction open, the cursor gets one of its own (BEGIN ... COMMIT, the
// commit ending the cursor with it); inside the user's transaction, the
// cursor is declared within a savepoint, so that a refusal leaves the
// user's transaction as it was, and only the cursor is closed at the end.
#pragma once

#include <QByteArray>

class PgCursorTransaction {
public:
    // own: the connection had no transaction open.
    explicit PgCursorTransaction(bool own) : m_own(own) {}

    bool own() const { return m_own; }

    // Before the cursor is declared.
    QByteArray begin() const { return m_own ? "BEGIN" : "SAVEPOINT velmora_declare"; }
    // Undoes everything since begin() and ends it: the connection is as before.
    QByteArray undo() const
    {
        return m_own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT velmora_declare; RELEASE SAVEPOINT velmora_declare";
    }
    // Undoes everything since begin(), ready to declare again.
    QByteArray restart() const { return m_own ? "ROLLBACK; BEGIN" : "ROLLBACK TO SAVEPOINT velmora_declare"; }
    // Once the cursor is declared: empty for a transaction of its own.
    QByteArray keep() const { return m_own ? QByteArray() : "RELEASE SAVEPOINT velmora_declare"; }
    // As the result ends: the cursor closed, what its query wrote committed
    // with its own transaction (rolled back by the server if it failed).
    QByteArray end(const QByteArray& cursor) const { return m_own ? QByteArray("COMMIT") : "CLOSE " + cursor; }
    // A cursor whose FETCH could not be ended: its own transaction, aborted,
    // rolled back at once; empty inside the user's, which stays theirs.
    QByteArray abandon() const { return m_own ? "ROLLBACK" : QByteArray(); }

private:
    bool m_own;
};
