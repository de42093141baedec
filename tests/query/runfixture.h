// What the run's tests share: a temporary working folder holding the standard
// database, a fresh default session over the real SQLite engine (observed, or
// made to fail its start), and the outcome of an Open as one line of text.
#pragma once

#include "engine/engineerror.h"
#include "engine/sqlite/engine.h"
#include "tests/sessionengines.h"
#include "query/query.h"
#include "query/session.h"
#include "tests/sqlitefile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <unistd.h>

// The real engine, counting its starts and connections; it can be told to
// refuse its next starts, which a real engine cannot be made to do.
class ObservedEngine : public SqliteEngine {
public:
    int starts = 0;
    int connects = 0;
    int refusalsLeft = 0;

    void start() override
    {
        ++starts;
        if (refusalsLeft > 0) {
            --refusalsLeft;
            throw EDBEngineError::StartFailure(0x2108);
        }
        SqliteEngine::start();
    }
    std::unique_ptr<Connection> connectStandard() override
    {
        ++connects;
        return SqliteEngine::connectStandard();
    }
};

class RunFixture {
public:
    RunFixture()
    {
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_folder.path());
        newSession();
    }
    ~RunFixture()
    {
        ReplaceDefaultSession(nullptr);
        QDir::setCurrent(m_previous);
    }

    // A fresh default session, as after a restart of the program.
    ObservedEngine& newSession()
    {
        auto engine = std::make_unique<ObservedEngine>();
        m_engine = engine.get();
        ReplaceDefaultSession(std::make_unique<TSession>(std::move(engine)));
        return *m_engine;
    }
    ObservedEngine& engine() { return *m_engine; }
    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Runs SQL directly on the standard database, outside the session.
    void exec(const char* sql) const
    {
        QCOMPARE(sqlitefile::exec(path(QStringLiteral("velmora.db")), sql), QString());
    }

private:
    QTemporaryDir m_folder;
    QString m_previous;
    ObservedEngine* m_engine = nullptr;
};

// "open", or the failure's kind and message.
inline QString openOutcome(TQuery& query)
{
    try {
        query.Open();
        return QStringLiteral("open");
    } catch (const ENoResultSet& e) {
        return QStringLiteral("ENoResultSet: ") + e.Message();
    } catch (const EDBEngineError& e) {
        return QStringLiteral("EDBEngineError: ") + e.Message();
    } catch (const EDatabaseError& e) {
        return QStringLiteral("EDatabaseError: ") + e.Message();
    }
}

// The run's last three steps, as the run button does them.
inline QString run(TQuery& query, const QList<QByteArray>& lines)
{
    query.Close();
    query.ClearSQL();
    query.SetSQL(lines);
    return openOutcome(query);
}

inline QStringList fieldNames(const TQuery& query)
{
    QStringList names;
    for (int i = 0; i < query.FieldCount(); ++i)
        names << query.Field(i)->FieldName;
    return names;
}
