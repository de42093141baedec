#include "query.h"

#include "database.h"
#include "failureplace.h"
#include "query/fields/fieldnames.h"
#include "copiedvalue.h"
#include "engine/sqltext/markerpass.h"
#include "query/fields/resultfield.h"
#include "rowwindow.h"
#include "session.h"
#include "engine/engine.h"
#include "engine/engineerror.h"
#include "core/codepage.h"
#include "core/tabseparated.h"
#include "engine/sqltext/nulcharacter.h"
#include "engine/routingconnection.h"
#include "engine/sqlstate.h"

#include <optional>

// The query's work on the engine, seen by the session's monitor.
class TQuery::Busy {
public:
    explicit Busy(TQuery& query) : m_query(query), m_work(DefaultSession())
    {
        Q_ASSERT(!m_query.m_busy);
        m_query.m_busy = true;
    }
    ~Busy() { m_query.m_busy = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    TQuery& m_query;
    TSession::Work m_work;
};

TQuery::TQuery(QObject* owner) : TDataSet(owner)
{
    SetSQL({});
}

TQuery::~TQuery()
{
    release();
}

void TQuery::SetSQL(const QList<QByteArray>& lines)
{
    Close();
    m_sql = lines;
    QByteArray text;
    for (const QByteArray& line : m_sql)
        text += line + "\r\n";
    m_text = text;
    m_params.clear();
    if (!ParamCheck) {
        m_textSent = text;
        m_markerMap = {};
        return;
    }
    setMarkers(markerPass(text));
}

void TQuery::setMarkers(MarkerPass pass)
{
    m_textSent = std::move(pass.textSent);
    m_markerMap = std::move(pass.map);
    m_params.clear();
    for (const QByteArray& name : pass.params)
        m_params.push_back({codepage::toUnicode(name)});
}

void TQuery::readInDialect(Connection& connection)
{
    // The pass of SetSQL reads the text as the standard database does; a
    // server reads its strings its own way, and so the pass is made again.
    const Dialect dialect = connection.dialect(m_text);
    if (dialect.standardDatabase || !ParamCheck)
        return;
    MarkerPass pass = markerPass(m_text, dialect);
    if (!pass.agreed)
        throw EDBEngineError::Refusal(
            sqlstate::kFeatureNotSupported, QStringLiteral("The statement's parameter markers cannot be told apart"),
            QStringLiteral("The data source's driver may read its quotes and backslashes in more than one way, and "
                           "read one way the text holds other markers (\":name\") than read another. Nothing was run. "
                           "Double a quote inside a string instead of writing a backslash before it."));
    setMarkers(std::move(pass));
}

QString TQuery::prefixed(const QString& message) const
{
    return objectName().isEmpty() ? message : objectName() + QStringLiteral(": ") + message;
}

void TQuery::Open()
{
    if (Active() || m_busy)
        return;
    run();
    // After the work: the grid, told, sizes the window, which may read rows.
    emit activeChanged();
}

void TQuery::run()
{
    Busy busy(*this);
    try {
        if (!SessionName.isEmpty())
            throw EDatabaseError(prefixed(QStringLiteral("Unknown session: %1").arg(SessionName)));
        // Before anything reaches an engine: no engine would see the text after it.
        if (const auto refusal = nulCharacterRefusal(m_textSent))
            throw EDatabaseError(prefixed(refusal->what + QStringLiteral("; nothing was run")));
        TDatabase& database = DefaultSession().OpenDatabase(DatabaseName, RoutingConnection::onStandard(m_textSent));
        if (m_sql.isEmpty())
            throw EDatabaseError(prefixed(QStringLiteral("No SQL statement available")));
        readInDialect(database.Handle());
        m_statement = database.Handle().prepare(m_textSent);
        if (!m_params.isEmpty())
            throw EDatabaseError(prefixed(QStringLiteral("Field '%1' is of an unknown type").arg(m_params.front().Name)));
        m_cursor = m_statement->execute();
        if (!m_cursor)
            throw ENoResultSet(QStringLiteral("Error creating cursor handle"));

        const std::vector<ColumnInfo>& columns = m_cursor->columns();
        FieldNames names;
        for (size_t i = 0; i < columns.size(); ++i) {
            std::unique_ptr<ResultField> field = CreateField(columns[i]);
            if (!field)
                continue;
            field->FieldName = names.take(columns[i].name);
            m_fields.push_back(std::move(field));
            m_fieldColumn.push_back(int(i));
        }
        auto window = std::make_unique<RowWindow>(*m_cursor, m_windowSize);
        window->fill();
        if (window->size() != m_windowSize)   // resized while the first rows were read
            window->setSize(m_windowSize);
        m_window = std::move(window);
    } catch (EDBEngineError& failure) {
        release();
        DefaultSession().EndSqlWait();
        // Below the engine's own texts, as they stand.
        const QString place = failurePlaceLine(m_sql, m_text, m_markerMap, failure.Place());
        if (!place.isEmpty())
            failure.AppendLine(place);
        throw;
    } catch (const ENoResultSet&) {
        release();
        DefaultSession().EndSqlWait();
        throw;
    } catch (...) {
        release();
        throw;
    }
}

void TQuery::Close()
{
    const bool wasActive = Active();
    release();
    if (wasActive)
        emit activeChanged();
}

void TQuery::release()
{
    // Letting a server's result go is a call to the server, which may not
    // answer: it is work the user can follow and stop like any other.
    std::optional<Busy> busy;
    if (m_cursor && !m_busy)
        busy.emplace(*this);
    m_window.reset();
    m_fields.clear();
    m_fieldColumn.clear();
    m_cursor.reset();
    m_statement.reset();
}

bool TQuery::readRows(const std::function<void()>& move)
{
    bool done = true;
    {
        Busy busy(*this);
        try {
            move();
        } catch (const EStopped&) {
            done = false;
        }
    }
    if (m_windowSizePending && m_window) {
        // The size the grid asked for while the rows were read.
        m_windowSizePending = false;
        readRows([this] { m_window->setSize(m_windowSize); });
        done = true;   // the window changed all the same
    }
    return done;
}

TField* TQuery::Field(int index) const
{
    return index >= 0 && index < FieldCount() ? m_fields[size_t(index)].get() : nullptr;
}

void TQuery::SetWindowSize(int rows)
{
    rows = std::max(1, rows);
    if (rows == m_windowSize)
        return;
    m_windowSize = rows;
    if (!m_window)
        return;
    if (m_busy) {
        m_windowSizePending = true;
        return;
    }
    if (readRows([this, rows] { m_window->setSize(rows); }))
        emit windowChanged();
}

int TQuery::WindowRowCount() const
{
    return m_window ? int(m_window->rows().size()) : 0;
}

int TQuery::CurrentWindowRow() const
{
    return m_window ? m_window->current() : 0;
}

QString TQuery::CellText(int windowRow, int field) const
{
    const Value* value = cellValue(windowRow, field);
    return value ? m_fields[size_t(field)]->Text(*value) : QString();
}

QString TQuery::CellTextStart(int windowRow, int field, qsizetype maxChars) const
{
    const Value* value = cellValue(windowRow, field);
    return value ? m_fields[size_t(field)]->TextStart(*value, maxChars) : QString();
}

TextSourcePtr TQuery::CellSource(int windowRow, int field) const
{
    const Value* value = cellValue(windowRow, field);
    return value ? m_fields[size_t(field)]->Source(*value) : WholeTextSource(QString());
}

QString TQuery::CellValue(int windowRow, int field, qint64 limitBytes) const
{
    const Value* value = cellValue(windowRow, field);
    if (!value)
        return QString();
    if (CopiedValueBytes(*value) > limitBytes)
        throw EDatabaseError(CopyRefusal(limitBytes));
    return CopiedValue(*value);
}

std::optional<QByteArray> TQuery::ResultText(const QList<int>& fields, qint64 limitBytes)
{
    if (!m_window || m_busy)
        return std::nullopt;
    QStringList titles;
    for (int field : fields) {
        if (field < 0 || field >= FieldCount())
            return std::nullopt;
        titles << m_fields[size_t(field)]->FieldName;
    }
    TabSeparatedText text(limitBytes);
    if (!text.addRow(titles))
        throw EDatabaseError(CopyRefusal(limitBytes));
    bool read = false;
    readRows([&] { read = readResult(fields, text); });
    // A window size the grid asked for meanwhile has been taken.
    emit windowChanged();
    return read ? std::optional<QByteArray>(text.takeText()) : std::nullopt;
}

// Through the cursor, as a move to the last row reads: the rows kept so far
// from where they are kept, the rest from the engine, which asks whether to
// go on as it reads; between batches the question is asked here too, so
// that rows read again from where they are kept can be stopped as well.
bool TQuery::readResult(const QList<int>& fields, TabSeparatedText& text)
{
    constexpr int kBatch = 1000;
    WorkCheck& check = *DefaultSession().StandardEngine().workCheck;
    static const Value null;
    std::vector<Row> rows;
    QStringList line;
    for (qint64 first = 0;; first += kBatch) {
        if (!check.keepGoing(WorkStage::Reading, m_cursor->rowsReadFromEngine()))
            return false;
        rows.clear();
        const int got = m_cursor->fetch(first, kBatch, rows);
        for (const Row& row : rows) {
            line.clear();
            qint64 bytes = text.text().size();
            for (int field : fields) {
                const size_t column = size_t(m_fieldColumn[size_t(field)]);
                const Value& value = column < row.size() ? row[column] : null;
                // Before the value is decoded: it may be larger than the limit itself.
                bytes += CopiedValueBytes(value) + 1;
                if (bytes > text.limit())
                    throw EDatabaseError(CopyRefusal(text.limit()));
                line << CopiedValue(value);
            }
            if (!text.addRow(line))
                throw EDatabaseError(CopyRefusal(text.limit()));
        }
        if (got < kBatch)
            return true;
    }
}

// The one line of an empty result holds a null in every field.
const Value* TQuery::cellValue(int windowRow, int field) const
{
    static const Value null;
    if (!m_window || field < 0 || field >= FieldCount() || windowRow < 0)
        return nullptr;
    if (m_window->rows().empty())
        return windowRow == 0 ? &null : nullptr;
    if (windowRow >= WindowRowCount())
        return nullptr;
    const Row& row = m_window->rows()[size_t(windowRow)];
    const size_t column = size_t(m_fieldColumn[size_t(field)]);
    return column < row.size() ? &row[column] : &null;
}

void TQuery::MoveBy(int rows)
{
    if (!m_window || m_busy)
        return;
    if (readRows([this, rows] { m_window->moveBy(rows); }))
        emit windowChanged();
}

void TQuery::First()
{
    if (!m_window || m_busy)
        return;
    if (readRows([this] { m_window->first(); }))
        emit windowChanged();
}

void TQuery::Last()
{
    if (!m_window || m_busy)
        return;
    if (readRows([this] { m_window->last(); }))
        emit windowChanged();
}

qint64 TQuery::RecNo() const
{
    return m_window ? m_window->currentRow() : -1;
}

qint64 TQuery::RecordCount() const
{
    return m_window ? m_window->rowCount() : -1;
}

qint64 TQuery::RowsReadFromEngine() const
{
    return m_cursor ? m_cursor->rowsReadFromEngine() : 0;
}

qint64 TQuery::BytesHeld() const
{
    return m_window ? m_window->bytesHeld() : 0;
}
