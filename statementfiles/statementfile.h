// Saving the editor's text to a statement file and loading it back. A save
// ends with the file either whole-old or whole-new: through a temporary file
// that replaces it, or in place over a private copy of its earlier bytes.
#pragma once

#include <QByteArrayView>
#include <QString>

class TMemo;

// Writes the editor's whole text to the file at path, replacing it without a
// question. Where a new file in its place would be the same file (writable
// folder, one link, same owner possible) the text goes to a temporary file
// that then takes its name; otherwise the file is written in place. Raises
// ECreateFileError when the file cannot be created or written (also when
// another program holds a lock on it) and EWriteFileError when writing stops
// short; either way the file is unchanged. ERestoreFileError says that an
// in-place write stopped short and the earlier content could not be put back.
void SaveStatementFile(const TMemo& memo, const QString& path);
void WriteStatementFile(QByteArrayView bytes, const QString& path);

// Replaces the editor's text with the file's, unless they are already equal:
// then caret, selection, scroll position and undo memory stay. Otherwise the
// caret goes to the start and the undo memory is emptied. Raises
// EOpenFileError when the file cannot be opened or read (also when another
// program holds it locked for writing) and ECapacityError when the editor
// cannot take the text; the editor is then untouched.
void LoadStatementFile(TMemo& memo, const QString& path);
