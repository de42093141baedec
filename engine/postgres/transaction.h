// The transaction a query's cursor lives in, with the one home of the
// commands that begin, undo, keep and end it. Where the connection has no
// transaction open, the cursor gets one of its own (BEGIN ... COMMIT, the
// commit ending the cursor with it); inside the user's transaction, the
// cursor is declared within a savepoint, so that a refusal leaves the
// user's transaction as it was, and only the cursor is closed at the end. On
// a hot standby the cursor is held past a transaction that ends at once.
#pragma once

#include <QByteArray>

class PgCursorTransaction {
public:
    // own: the connection had no transaction open.
    explicit PgCursorTransaction(bool own) : m_kind(own ? Kind::Own : Kind::Users) {}
    // On a hot standby, a transaction of its own that ends as soon as the
    // cursor is declared: the cursor is held (WITH HOLD), its rows made and
    // kept by the server at the commit, so that no transaction of the result
    // holds up the standby's replay while the result is browsed.
    static PgCursorTransaction held()
    {
        PgCursorTransaction t(true);
        t.m_kind = Kind::Held;
        return t;
    }

    bool own() const { return m_kind == Kind::Own; }
    bool isHeld() const { return m_kind == Kind::Held; }

    // Before the cursor is declared.
    QByteArray begin() const { return m_kind == Kind::Users ? "SAVEPOINT velmora_declare" : "BEGIN"; }
    // Undoes everything since begin() and ends it: the connection is as before.
    QByteArray undo() const
    {
        return m_kind == Kind::Users ? "ROLLBACK TO SAVEPOINT velmora_declare; RELEASE SAVEPOINT velmora_declare"
                                     : "ROLLBACK";
    }
    // Undoes everything since begin(), ready to declare again.
    QByteArray restart() const
    {
        return m_kind == Kind::Users ? "ROLLBACK TO SAVEPOINT velmora_declare" : "ROLLBACK; BEGIN";
    }
    // Once the cursor is declared: empty for a transaction of its own; the
    // commit that makes a held cursor's rows.
    QByteArray keep() const
    {
        switch (m_kind) {
        case Kind::Own: return {};
        case Kind::Users: return "RELEASE SAVEPOINT velmora_declare";
        case Kind::Held: return "COMMIT";
        }
        return {};
    }
    // As the result ends: the cursor closed, what its query wrote committed
    // with its own transaction (rolled back by the server if it failed).
    QByteArray end(const QByteArray& cursor) const { return own() ? QByteArray("COMMIT") : "CLOSE " + cursor; }
    // A cursor whose FETCH could not be ended: its own transaction, aborted,
    // rolled back at once; empty inside the user's, which stays theirs, and
    // for a held cursor, which has none.
    QByteArray abandon() const { return own() ? "ROLLBACK" : QByteArray(); }

private:
    enum class Kind { Own, Users, Held };
    Kind m_kind;
};
