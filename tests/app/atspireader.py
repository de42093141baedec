#!/usr/bin/python3
# Reads the running program over AT-SPI as a screen reader would: the editor's
# text, caret and selection, then runs the typed statement through the
# "SQL-Запрос" button's action and reads the grid's titles, cells and current
# cell. Prints one line per fact. Every wait follows the program's state, up to
# a cap that only ends a run that went wrong.
import subprocess
import sys
import time

import pyatspi

CAP = 30.0


def wait_for(what, probe):
    ends = time.monotonic() + CAP
    while time.monotonic() < ends:
        try:
            found = probe()
        except Exception:
            found = None
        if found:
            return found
        time.sleep(0.05)
    print("gave up waiting for " + what)
    sys.exit(1)


def find(node, test):
    if test(node):
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            found = find(child, test)
            if found is not None:
                return found
    return None


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Velmora":
            return app
    return None


app = wait_for("the program", program)
memo = wait_for("the editor", lambda: find(app, lambda n: n.getRoleName() == "text"))
text = memo.queryText()
# Keys go to the program's window, whatever lies under the pointer.
subprocess.run(["xdotool", "search", "--sync", "--name", "^Velmora 1.0$", "windowfocus", "--sync"], check=True)
first, second = "SELECT 1 AS id, 'abc' AS name", "UNION ALL SELECT 2, 'def'"
subprocess.run(["xdotool", "type", "--delay", "5", first], check=True)
subprocess.run(["xdotool", "key", "Return"], check=True)
subprocess.run(["xdotool", "type", "--delay", "5", second], check=True)
typed = first + "\n" + second
wait_for("the typed text", lambda: text.getText(0, -1) == typed)
print("editor: %r, %d characters, caret %d" % (text.getText(0, -1), text.characterCount, text.caretOffset))
line, start, end = text.getTextAtOffset(35, pyatspi.TEXT_BOUNDARY_LINE_START)
print("line at 35: %r %d-%d" % (line, start, end))
text.setSelection(0, 7, 15) if text.getNSelections() else text.addSelection(7, 15)
print("selection: %d-%d" % text.getSelection(0))

button = find(app, lambda n: n.getRoleName() == "push button" and n.name == "SQL-Запрос")
button.queryAction().doAction(0)
grid = find(app, lambda n: n.getRoleName() == "table")
table = grid.queryTable()
wait_for("the result", lambda: table.nRows == 2 and table.nColumns == 2)
print("titles: " + ", ".join(table.getColumnDescription(c) for c in range(table.nColumns)))
print("header of column 2: " + table.getColumnHeader(1).name)
for r in range(table.nRows):
    print("row %d: %s" % (r + 1, ", ".join(table.getAccessibleAt(r, c).name for c in range(table.nColumns))))
current = [grid.getChildAtIndex(i) for i in range(grid.childCount)]
current = [c for c in current if c is not None and c.getState().contains(pyatspi.STATE_SELECTED)]
print("current cell: " + ", ".join("%s (%s)" % (c.name, c.getRoleName()) for c in current))
