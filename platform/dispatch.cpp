#include "dispatch.h"

#include "application.h"
#include "exception.h"

#include <new>

void Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (const std::bad_alloc&) {
        Application->ShowException(Exception(QStringLiteral("Out of memory")));
    } catch (const std::exception& e) {
        Application->ShowException(Exception(QString::fromLocal8Bit(e.what())));
    }
}
