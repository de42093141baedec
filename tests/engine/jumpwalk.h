// The jump tests' walk through a result read again: from its end, a page at
// a time backwards, by far jumps and back to each, to the end again and from
// the start, every window compared place by place with the rows read forward.
#pragma once

#include "engine/engine.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace jumpwalk {

constexpr int kWindow = 20;

inline QString shown(const Row& row)
{
    QStringList cells;
    for (const Value& v : row) {
        switch (v.type) {
        case Value::Type::Null: cells << QStringLiteral("NULL"); break;
        case Value::Type::Integer: cells << QString::number(v.integer); break;
        case Value::Type::Real: cells << QString::number(v.real, 'g', 17); break;
        default: cells << QString::fromUtf8(v.bytes); break;
        }
    }
    return cells.join(u'|');
}

// Every row of cursor, reading forward.
inline std::vector<Row> readForward(Cursor& cursor)
{
    std::vector<Row> rows;
    while (cursor.fetch(qint64(rows.size()), 500, rows) == 500) {
    }
    return rows;
}

// How far the walk goes: page-ups from the end, far jumps, windows from the start.
struct Reach {
    int pageUps;
    int jumps;
    int windowsFromStart;
};

// Walks cursor, whose rows read forward are forward; once the last rows are
// read, atLast(first of them) looks at what the engine did to get there and
// says whether it was right. Whether every window matched, each mismatch told.
inline bool walk(Cursor& cursor, const std::vector<Row>& forward, std::mt19937& random, const Reach& reach,
                 const std::function<bool(qint64)>& atLast)
{
    const qint64 total = qint64(forward.size());
    bool same = true;
    const auto compare = [&](qint64 first, const std::vector<Row>& rows, const char* how) {
        const qint64 expected = std::clamp<qint64>(total - first, 0, kWindow);
        if (qint64(rows.size()) != expected) {
            qWarning("%s at %lld: %zu rows, reading forward %lld", how, first, rows.size(), expected);
            same = false;
            return;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] != forward[size_t(first) + i]) {
                qWarning("%s at row %lld: %s, reading forward %s", how, first + qint64(i), qPrintable(shown(rows[i])),
                         qPrintable(shown(forward[size_t(first) + i])));
                same = false;
                return;
            }
        }
    };
    const auto fetch = [&](qint64 first, const char* how) {
        std::vector<Row> rows;
        cursor.fetch(first, kWindow, rows);
        compare(first, rows, how);
    };

    std::vector<Row> last;
    const qint64 lastFirst = cursor.fetchLast(kWindow, last);
    if (lastFirst != std::max<qint64>(0, total - kWindow)) {
        qWarning("the last rows start at %lld of %lld", lastFirst, total);
        return false;
    }
    compare(lastFirst, last, "last");
    if (!atLast(lastFirst))
        same = false;
    // Page Up from the end, past the first rows read there.
    for (qint64 first = lastFirst - kWindow; first > lastFirst - reach.pageUps * kWindow && first >= 0; first -= kWindow)
        fetch(first, "page up");
    std::vector<qint64> places;
    for (int i = 0; i < reach.jumps; ++i)
        places.push_back(qint64(random() % quint64(total + 40)));
    for (const qint64 place : places)
        fetch(place, "jump");
    // Every place again, the other way round: from rows kept or read anew.
    for (auto place = places.rbegin(); place != places.rend(); ++place)
        fetch(*place, "revisit");
    last.clear();
    compare(cursor.fetchLast(kWindow, last), last, "last again");
    for (qint64 first = 0; first < std::min<qint64>(total, reach.windowsFromStart * kWindow); first += kWindow)
        fetch(first, "from the start");
    return same;
}

}  // namespace jumpwalk
