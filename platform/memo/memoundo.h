// The editor's undo memory: each step is one replacement, with what it took
// out and put in and where the selection stood before it. Characters typed
// one after another join one step, as do Backspaces and Deletes in a row.
#pragma once

#include <QByteArray>

#include <vector>

class MemoUndo {
public:
    enum class Kind { Other, Typing, Backspace, Delete };

    struct Step {
        qsizetype position = 0;
        QByteArray removed;
        QByteArray inserted;
        qsizetype anchorBefore = 0;
        qsizetype caretBefore = 0;
        Kind kind = Kind::Other;
    };

    // Keeps step, joining it to the last one where it goes on from there;
    // what was undone can no longer be redone.
    void record(Step step);
    // The step to take back (or do again), which then counts as undone (done);
    // null when there is none.
    const Step* undo();
    const Step* redo();
    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    void clear();
    // The next step starts afresh, whatever it is (the caret was moved).
    void closeStep() { m_open = false; }

private:
    bool join(Step& last, const Step& step) const;

    std::vector<Step> m_steps;
    size_t m_done = 0;
    bool m_open = false;
};
