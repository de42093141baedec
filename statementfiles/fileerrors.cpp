/*
 * Builds the messages of the statement file exceptions; those for creating and opening end with
 * the system's reason from SystemErrorText.
 */
#include "fileerrors.h"

#include <cstring>

QString SystemErrorText(int error)
{
    // A later strerror call may reuse its buffer, so the text is copied into a QString at once.
    QString text = QString::fromLocal8Bit(std::strerror(error));
    // Strips any mix of these, one character a pass; a text of nothing else ends up empty.
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\r' || text.back() == u'\n' ||
                               text.back() == u'\t' || text.back() == u'.'))
        text.chop(1);
    return text;
}

ECreateFileError::ECreateFileError(const QString& path, int error)
    : Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(path, SystemErrorText(error)))
{
}

EOpenFileError::EOpenFileError(const QString& path, int error)
    : Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, SystemErrorText(error)))
{
}

EWriteFileError::EWriteFileError() : Exception(QStringLiteral("Stream write error")) {}

ERestoreFileError::ERestoreFileError(const QString& path)
    : Exception(QStringLiteral("Stream write error. The earlier content of \"%1\" could not be put back").arg(path))
{
}

ECapacityError::ECapacityError() : Exception(QStringLiteral("Text exceeds memo capacity")) {}
