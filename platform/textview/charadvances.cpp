#include "charadvances.h"

#include "core/codepage.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// A run is drawn in one call; a bounded run keeps any difference between the
// font's own placing and the advances added up here from growing.
constexpr qsizetype kRunLength = 64;

}  // namespace

QFont CharAdvances::drawingFont(QFont font)
{
    font.setKerning(false);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

CharAdvances::CharAdvances(const QFont& font) : m_font(drawingFont(font)), m_chars(0x10000, -1.0f)
{
    const QFontMetricsF metrics(m_font);
    m_box = metrics.horizontalAdvance(u'0');
    m_ascent = qRound(metrics.ascent());
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString c = codepage::toUnicode(QByteArrayView(&byte, 1));
        m_bytes[size_t(b)] = c.size() == 1 && c.at(0) != u'\t' ? of(c.at(0)) : 0;
    }
}

double CharAdvances::of(QChar c) const
{
    float& known = m_chars[c.unicode()];
    if (known < 0)
        known = drawsNothing(c) || c.isSurrogate() ? float(m_box) : float(QFontMetricsF(m_font).horizontalAdvance(c));
    return known;
}

double CharAdvances::draw(QPainter& painter, QStringView text, double x, double shift, int top, int height) const
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'\t') {
            x = afterTab(x);
            ++i;
            continue;
        }
        if (drawsNothing(c) || c.isSurrogate()) {
            const QRectF box(x - shift + 1, top + height / 4.0, m_box - 2, height / 2.0);
            painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
            x += m_box;
            ++i;
            continue;
        }
        qsizetype end = i;
        double width = 0;
        while (end < text.size() && end - i < kRunLength) {
            const QChar d = text.at(end);
            if (d == u'\t' || drawsNothing(d) || d.isSurrogate())
                break;
            width += of(d);
            ++end;
        }
        painter.drawText(QPointF(x - shift, top + m_ascent), text.sliced(i, end - i).toString());
        x += width;
        i = end;
    }
    return x;
}
