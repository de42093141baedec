// Where each character of a rewritten statement text came from in the text it
// was made of, so that a place an engine names in the text it was sent can be
// found again in the text the user wrote. Every pass that rewrites a text
// (markers, "::", alias names, numbered parameters) keeps one as it writes.
#pragma once

#include <QtGlobal>
#include <vector>

class OffsetMap {
public:
    // Where a place of the rewritten text came from: the position in the
    // source, and, for a place inside a stretch a pass put in for another,
    // how long that other stretch of the source was (0 for a copied place).
    struct Origin {
        qsizetype position = 0;
        qsizetype replaced = 0;
    };

    // Appends length characters copied unchanged from the source at from.
    void copy(qsizetype from, qsizetype length);
    // Appends length characters written for the sourceLength characters of
    // the source at from.
    void replace(qsizetype from, qsizetype sourceLength, qsizetype length);

    // The origin of the rewritten text's character at position. A place
    // inside a replacement gives the start of what it replaced; a place at or
    // past the end gives the end of the source. An empty map is the identity.
    Origin originOf(qsizetype position) const;

    // The rewritten text's size so far.
    qsizetype size() const { return m_size; }

private:
    // Stretches in the order written; neighbouring copies are merged.
    struct Stretch {
        qsizetype target;   // first character in the rewritten text
        qsizetype source;   // first character in the source
        qsizetype length;   // in the rewritten text
        qsizetype sourceLength;
        bool copied;
    };
    std::vector<Stretch> m_stretches;
    qsizetype m_size = 0;
    qsizetype m_sourceEnd = 0;
    bool m_used = false;
};
