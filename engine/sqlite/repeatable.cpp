#include "engine/sqlite/repeatable.h"

#include <sqlite3.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <cctype>
#include <mutex>
#include <optional>

FunctionsCalled::FunctionsCalled(sqlite3* db) : m_db(db)
{
    sqlite3_set_authorizer(m_db, onAuthorize, this);
}

FunctionsCalled::~FunctionsCalled()
{
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
}

int FunctionsCalled::onAuthorize(void* self, int action, const char*, const char* name, const char*, const char*)
{
    if (action == SQLITE_FUNCTION && name)
        static_cast<FunctionsCalled*>(self)->names.insert(QByteArray(name).toLower());
    return SQLITE_OK;
}

namespace {

// The rows of sql on db, each as its columns' texts; false when it cannot be
// prepared or fails.
bool rowsOf(sqlite3* db, const QByteArray& sql, QList<QList<QByteArray>>& rows, const QByteArray& parameter = {})
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    if (!parameter.isNull())
        sqlite3_bind_text(statement, 1, parameter.constData(), int(parameter.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QList<QByteArray> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            row << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                              sqlite3_column_bytes(statement, i));
        rows << row;
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

bool plainName(const QByteArray& name)
{
    if (name.isEmpty() || !(std::isalpha(uchar(name[0])) || name[0] == '_'))
        return false;
    for (const char c : name)
        if (!(std::isalnum(uchar(c)) || c == '_'))
            return false;
    return true;
}

// Whether SQLite refuses the built-in function name, called with 'now' for
// each of arguments, in an index expression as not repeating. Asked on a
// database of its own in memory, once per name and process.
bool readsTheClock(const QByteArray& name, int arguments)
{
    static std::mutex mutex;
    static QHash<QByteArray, bool> known;
    static sqlite3* probe = nullptr;
    const QByteArray key = name + '/' + QByteArray::number(arguments);
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    if (!probe) {
        if (sqlite3_open_v2(":memory:", &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK
            || sqlite3_exec(probe, "CREATE TABLE p(a); INSERT INTO p VALUES(1);", nullptr, nullptr, nullptr)
                   != SQLITE_OK) {
            sqlite3_close(probe);
            probe = nullptr;
            return true;   // no probe: nothing is taken on trust
        }
    }
    QByteArrayList nows;
    for (int i = 0; i < arguments; ++i)
        nows << "'now'";
    const QByteArray sql = "CREATE INDEX q ON p(" + name + "(" + nows.join(',') + "))";
    const int rc = sqlite3_exec(probe, sql.constData(), nullptr, nullptr, nullptr);
    // SQLite tells this refusal only by its message.
    const bool clock = rc != SQLITE_OK && QByteArray(sqlite3_errmsg(probe)).contains("non-deterministic");
    sqlite3_exec(probe, "DROP INDEX IF EXISTS q", nullptr, nullptr, nullptr);
    known.insert(key, clock);
    return clock;
}

std::optional<QMap<QByteArray, int>> cursorsOpened(sqlite3* db, const QByteArray& sql)
{
    static const QList<QByteArray> opening{"OpenRead", "OpenWrite", "OpenEphemeral", "OpenAutoindex",
                                           "OpenDup", "SorterOpen", "OpenPseudo", "VOpen"};
    QMap<QByteArray, int> opened;
    QList<QList<QByteArray>> program;
    if (!rowsOf(db, "EXPLAIN " + sql, program))
        return std::nullopt;
    for (const QList<QByteArray>& step : program)
        if (step.size() > 1 && opening.contains(step[1]))
            ++opened[step[1]];
    return opened;
}

}  // namespace

namespace repeatable {

bool deterministic(sqlite3* db, const QSet<QByteArray>& functions)
{
    for (const QByteArray& name : functions) {
        QList<QList<QByteArray>> forms;
        if (!rowsOf(db, "SELECT flags, builtin, narg FROM pragma_function_list WHERE name = ?1 COLLATE NOCASE",
                    forms, name)
            || forms.isEmpty())
            return false;
        for (const QList<QByteArray>& form : forms) {
            if (!(form[0].toLongLong() & SQLITE_DETERMINISTIC))
                return false;
            if (form[1].toInt() == 1) {
                if (!plainName(name))
                    return false;
                const int arguments = form[2].toInt();
                for (int n : arguments < 0 ? QList<int>{1, 2, 3} : QList<int>{arguments})
                    if (readsTheClock(name, n))
                        return false;
            }
        }
    }
    return true;
}

QByteArray asSubquery(sqlite3_stmt* query)
{
    const char* sql = sqlite3_sql(query);
    if (!sql)
        return {};
    QByteArray text(sql);
    while (!text.isEmpty() && (text.endsWith(';') || std::isspace(uchar(text.back()))))
        text.chop(1);
    if (text.isEmpty() || text.contains(';'))
        return {};   // a semicolon within the text: not wrapped on a guess
    // The line break ends a comment that closes the text.
    return "(\n" + text + "\n)";
}

bool samePlan(sqlite3* db, sqlite3_stmt* query, const QByteArray& positional)
{
    const QByteArray own(sqlite3_sql(query));
    QList<QList<QByteArray>> ownPlan;
    QList<QList<QByteArray>> positionalPlan;
    if (!rowsOf(db, "EXPLAIN QUERY PLAN " + own, ownPlan) || !rowsOf(db, "EXPLAIN QUERY PLAN " + positional, positionalPlan))
        return false;
    if (ownPlan.size() != positionalPlan.size())
        return false;
    for (qsizetype i = 0; i < ownPlan.size(); ++i)
        if (ownPlan[i].value(3) != positionalPlan[i].value(3))
            return false;
    const auto ownCursors = cursorsOpened(db, own);
    const auto positionalCursors = cursorsOpened(db, positional);
    return ownCursors && positionalCursors && *ownCursors == *positionalCursors;
}

}  // namespace repeatable
