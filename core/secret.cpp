#include "secret.h"

#include <cstring>

namespace {

// memset through a volatile pointer: the compiler may not drop it although the
// memory is freed right after.
void overwrite(void* data, size_t size)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

}  // namespace

namespace secret {

void wipe(QString& text)
{
    // A null d pointer is static data (a literal): nothing on the heap to wipe.
    if (text.data_ptr().isMutable())
        overwrite(const_cast<QChar*>(text.constData()), size_t(text.size()) * sizeof(QChar));
    text = QString();
}

void wipe(QByteArray& bytes)
{
    if (bytes.data_ptr().isMutable())
        overwrite(const_cast<char*>(bytes.constData()), size_t(bytes.size()));
    bytes = QByteArray();
}

}  // namespace secret
