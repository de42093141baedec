// The query dataset: the statement as 8-bit lines, the text sent to the engine,
// its parameter markers, and, while open, the result's fields and row window.
#pragma once

#include "core/dataset.h"
#include "engine/sqltext/offsetmap.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <vector>

class Cursor;
struct Value;
class ResultField;
class RowWindow;
class Statement;
class TabSeparatedText;
class Connection;
struct MarkerPass;

// A parameter found by the marker pass: a name and never a value.
struct TParam {
    QString Name;
};

class TQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TQuery(QObject* owner);
    ~TQuery() override;

    // Settings, at their defaults: the standard database of the default
    // session, markers looked for, a read-only answer, both directions.
    QString DatabaseName;
    QString SessionName;
    bool ParamCheck = true;
    // These two are read by nothing: the main window's design names them at
    // these values, which are what the query does anyway (a read-only answer
    // that moves both ways). They stay so the design's settings have a home;
    // another value would need the behaviour built first.
    bool RequestLive = false;
    bool UniDirectional = false;

    // A change of SQL closes the query, frees its statement and rebuilds the
    // text sent and Params once.
    const QList<QByteArray>& SQL() const { return m_sql; }
    void SetSQL(const QList<QByteArray>& lines);
    void ClearSQL() { SetSQL({}); }

    // Every line of SQL followed by CR LF, markers replaced by "?".
    const QByteArray& TextSent() const { return m_textSent; }
    const QList<TParam>& Params() const { return m_params; }

    // Opens over the statement's result set or raises; after a failure the
    // query is closed with no cursor and no statement. A run the user stops
    // fails with EStopped. A move the user stops leaves the window where it
    // was and raises nothing; the rows read so far are kept for the next.
    void Open();
    void Close();

    bool Active() const override { return m_window != nullptr; }
    int FieldCount() const override { return int(m_fields.size()); }
    TField* Field(int index) const override;
    void SetWindowSize(int rows) override;
    int WindowSize() const override { return m_windowSize; }
    int WindowRowCount() const override;
    int CurrentWindowRow() const override;
    QString CellText(int windowRow, int field) const override;
    QString CellTextStart(int windowRow, int field, qsizetype maxChars) const override;
    TextSourcePtr CellSource(int windowRow, int field) const override;
    QString CellValue(int windowRow, int field, qint64 limitBytes) const override;
    std::optional<QByteArray> ResultText(const QList<int>& fields, qint64 limitBytes) override;
    void MoveBy(int rows) override;
    void First() override;
    void Last() override;
    qint64 RecNo() const override;
    qint64 RecordCount() const override;

    // Rows the engine has delivered since the query opened.
    qint64 RowsReadFromEngine() const;
    // Memory held for the open result (fields aside), in bytes.
    qint64 BytesHeld() const;

private:
    class Busy;
    // Open's work: the query open over the result, or closed and raising.
    void run();
    // Runs a move that may read rows; false when the user stopped it, the
    // window then being as it was.
    bool readRows(const std::function<void()>& move);
    void release();
    // ResultText's reading: every row from the first, a batch at a time,
    // into text; false when the user stopped it.
    bool readResult(const QList<int>& fields, TabSeparatedText& text);
    void setMarkers(MarkerPass pass);
    // The text sent and Params read again in the dialect of the database
    // the text goes to, when that is not the standard database's.
    void readInDialect(Connection& connection);
    // The value of a cell of the window; nullptr where no cell is.
    const Value* cellValue(int windowRow, int field) const;
    QString prefixed(const QString& message) const;

    QList<QByteArray> m_sql;
    QByteArray m_textSent;
    QByteArray m_text;   // the lines of m_sql joined, as the user wrote them
    OffsetMap m_markerMap;   // each character of m_textSent to its place in m_text
    QList<TParam> m_params;
    int m_windowSize = 1;
    // The engine is at work for this query: the window may repaint meanwhile,
    // but nothing else reaches the engine until the work ends; a new window
    // size waits for that end.
    bool m_busy = false;
    bool m_windowSizePending = false;

    // The open result; released in the reverse order.
    std::unique_ptr<Statement> m_statement;
    std::unique_ptr<Cursor> m_cursor;
    std::vector<std::unique_ptr<ResultField>> m_fields;
    std::vector<int> m_fieldColumn;   // the result column of each field
    std::unique_ptr<RowWindow> m_window;
};
