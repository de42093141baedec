// What a data-aware control needs of a dataset: whether it is open, its fields,
// and a window of consecutive rows of which one is current. The dataset holds
// only the window; the control asks it to move and repaints on its notices.
#pragma once

#include "textsource.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class TField {
public:
    virtual ~TField() = default;

    QString FieldName;
    int DisplayWidth = 10;                // characters of the column's width
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool ReadOnly = false;                // Tab skips a read-only column

    // Whether the kind takes c as input; the grid beeps at one it does not.
    virtual bool IsValidChar(QChar c) const;

    // The cell text of a null value: what an empty result shows.
    virtual QString NullText() const { return QString(); }
};

class TDataSet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool Active() const = 0;
    virtual int FieldCount() const = 0;
    virtual TField* Field(int index) const = 0;

    // The row window: at most WindowSize() rows, one of them current. The
    // window holds no rows while the dataset is closed, and also when it is
    // open over a result without rows: the control then shows one line, the
    // current one (CurrentWindowRow() 0), whose cells show each field's
    // NullText(); CellText(0, field) gives the same text. A move that needs
    // rows the dataset cannot read raises (the window stays as it was).
    virtual void SetWindowSize(int rows) = 0;
    virtual int WindowSize() const = 0;
    virtual int WindowRowCount() const = 0;
    virtual int CurrentWindowRow() const = 0;
    virtual QString CellText(int windowRow, int field) const = 0;
    // The start of CellText, at most maxChars characters, for drawing: a
    // dataset that holds long values makes it at a cost bounded by maxChars.
    virtual QString CellTextStart(int windowRow, int field, qsizetype maxChars) const
    {
        return CellText(windowRow, field).left(maxChars);
    }
    // CellText as a source read a part at a time, for a view that shows a
    // part of a long text (the in-place editor): a dataset that holds long
    // values makes it at a cost that does not grow with the text's length.
    virtual TextSourcePtr CellSource(int windowRow, int field) const
    {
        return WholeTextSource(CellText(windowRow, field));
    }

    // A cell's whole value as the engine holds it, for the clipboard: a long
    // text whole, a number exact, a null as nothing. Raises, decoding
    // nothing, when the value's text would pass limitBytes of UTF-8.
    virtual QString CellValue(int windowRow, int field, qint64 limitBytes) const;

    // The whole result as tab-separated text (tabseparated.h): a title line
    // of the fields' names, then every row, with the fields in the order
    // given and each value as CellValue gives it. The rows are read as the
    // move to the last row reads them, as work the user can stop: a stopped
    // read gives nullopt and leaves the window as it was. Raises once the
    // text would pass limitBytes, reading no further; a dataset that cannot
    // read its whole result raises too.
    virtual std::optional<QByteArray> ResultText(const QList<int>& fields, qint64 limitBytes);

    // Moves; each stops at the first and the last row and never adds one.
    virtual void MoveBy(int rows) = 0;
    virtual void First() = 0;
    virtual void Last() = 0;

    // The current row's absolute position from 0, and the number of rows; -1
    // while the dataset does not know (a result not yet read to its end). The
    // grid's vertical scroll bar and Tab's wrap on the last row use them.
    virtual qint64 RecNo() const { return -1; }
    virtual qint64 RecordCount() const { return -1; }
    virtual bool CanModify() const { return false; }

signals:
    void activeChanged();   // opened or closed
    void windowChanged();   // after every move and whenever the window's rows are replaced
};

// The failure's text when a copy would pass limitBytes.
QString CopyRefusal(qint64 limitBytes);
