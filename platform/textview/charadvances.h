// How far each character moves the pen in a font, for text that is measured
// and drawn a piece at a time, so that the cost is the piece in view however
// long the line: without kerning or ligatures (a piece drawn alone is as wide
// as its characters added up), tabs going to stops every TabStop pixels, and
// characters that draw nothing (controls, format characters) shown as a box.
#pragma once

#include <QFont>
#include <QStringView>

#include <array>
#include <cmath>
#include <vector>

class QPainter;

class CharAdvances {
public:
    static constexpr double TabStop = 80;

    // Measures in the font as drawingFont makes it.
    explicit CharAdvances(const QFont& font);

    // The font with kerning and shaping off, for the pen to move by the
    // advances measured here.
    static QFont drawingFont(QFont font);
    const QFont& font() const { return m_font; }

    // A character's advance; a tab's depends on where it stands.
    double of(QChar c) const;
    double advance(QChar c, double x) const { return c == u'\t' ? afterTab(x) - x : of(c); }
    static double afterTab(double x) { return (std::floor(x / TabStop) + 1) * TabStop; }
    // A byte of the code page, measured once.
    double ofByte(unsigned char b) const { return m_bytes[b]; }
    static bool drawsNothing(QChar c) { return c != u'\t' && !c.isPrint(); }

    // Draws text (one line's piece) with its first character at x, measured
    // from the line's start, shifted left by shift; returns x after it.
    double draw(QPainter& painter, QStringView text, double x, double shift, int top, int height) const;

    int ascent() const { return m_ascent; }

private:
    QFont m_font;
    double m_box;        // the advance of a character that draws nothing
    int m_ascent;
    std::array<double, 256> m_bytes;
    mutable std::vector<float> m_chars;   // by UTF-16 unit; negative: not measured yet
};
