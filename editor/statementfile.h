// Saving the editor's text to a statement file and loading it back. A save
// never damages the file it replaces: the new text goes to a temporary file in
// the same folder, which replaces the target only once it is safely on disk.
#pragma once

#include <QByteArrayView>
#include <QString>

class TMemo;

// Writes the editor's whole text to the file at path, replacing it without a
// question. Raises ECreateFileError when the file cannot be created or
// replaced (also when another program holds a lock on it) and
// EWriteFileError when writing stops short; either way the file is unchanged.
void SaveStatementFile(const TMemo& memo, const QString& path);
void WriteStatementFile(QByteArrayView bytes, const QString& path);

// Replaces the editor's text with the file's, unless they are already equal:
// then caret, selection, scroll position and undo memory stay. Otherwise the
// caret goes to the start and the undo memory is emptied. Raises
// EOpenFileError when the file cannot be opened or read (also when another
// program holds it locked for writing) and ECapacityError when the editor
// cannot take the text; the editor is then untouched.
void LoadStatementFile(TMemo& memo, const QString& path);
