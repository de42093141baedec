// The row window over a real SQLite result of random size, against a model
// that knows only the result's length: random moves by n, to the first and the
// last row, and resizes. The current row is the model's, the window never holds
// more rows than its size, holds the right rows, and no row is read from the
// engine before a move needs it.
#include "engine/sqlite/connection.h"
#include "query/rowwindow.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr int kMaxRows = 300;

Connection& database()
{
    static QTemporaryDir dir;
    static const std::unique_ptr<Connection> connection = [] {
        auto c = std::make_unique<SqliteConnection>(QDir(dir.path()).filePath(QStringLiteral("rows.db")));
        c->prepare("CREATE TABLE t(id INTEGER PRIMARY KEY, pad TEXT)")->execute();
        c->prepare("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
                   "INSERT INTO t SELECT i, hex(randomblob(i % 40)) FROM n")->execute();
        return c;
    }();
    return *connection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 2)
        return 0;
    const int total = (data[0] | (data[1] & 1) << 8) % (kMaxRows + 1);
    const int initialSize = 1 + data[1] % 40;
    data += 2;
    size -= 2;

    std::unique_ptr<Statement> statement = database().prepare(
        "SELECT id, pad FROM t ORDER BY id LIMIT " + QByteArray::number(total));
    std::unique_ptr<Cursor> cursor = statement->execute();
    check(cursor != nullptr);
    RowWindow window(*cursor, initialSize);
    check(cursor->rowsReadFromEngine() == 0);
    window.fill();

    qint64 current = 0;
    qint64 needed = std::min(total, initialSize);   // rows the window has had to show
    for (size_t i = 0; i + 1 < size; i += 2) {
        const int arg = static_cast<signed char>(data[i + 1]);
        switch (data[i] % 4) {
        case 0:
            window.moveBy(arg);
            current = std::clamp<qint64>(current + arg, 0, std::max(0, total - 1));
            break;
        case 1:
            window.first();
            current = 0;
            break;
        case 2:
            window.last();
            current = std::max(0, total - 1);
            break;
        default:
            window.setSize(std::max(1, std::abs(arg) % 60));
            break;
        }

        const auto& rows = window.rows();
        check(static_cast<int>(rows.size()) <= window.size());
        check(window.size() >= 1);
        if (total == 0) {
            check(rows.empty());
            continue;
        }
        check(!rows.empty());
        check(window.currentRow() == current);
        check(window.current() >= 0 && window.current() < static_cast<int>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r)
            check(rows[r].at(0).integer == window.firstRow() + static_cast<qint64>(r));
        // A window showing rows up to k needs rows 0..k-1 read and no more;
        // the window is full whenever the result has rows enough.
        check(static_cast<qint64>(rows.size()) == std::min<qint64>(window.size(), total));
        needed = std::max(needed, window.firstRow() + static_cast<qint64>(rows.size()));
        check(cursor->rowsReadFromEngine() <= needed);
        if (window.rowCount() >= 0)
            check(window.rowCount() == total);
    }
    return 0;
}
