#include "dispatch.h"

#include "core/exception.h"

#include <QDebug>
#include <new>

namespace {

FailureHandler* failureHandler = nullptr;  // set on the window's thread only

void report(const Exception& e)
{
    if (failureHandler)
        failureHandler->HandleException(e);
    else
        qWarning().noquote() << "Unhandled failure:" << e.Message();
}

}  // namespace

void SetFailureHandler(FailureHandler* handler)
{
    failureHandler = handler;
}

void Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        report(e);
    } catch (const std::bad_alloc&) {
        if (failureHandler)
            failureHandler->HandleOutOfMemory();
        else
            qWarning("Unhandled failure: Out of memory");
    } catch (const std::exception& e) {
        report(Exception(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(Exception(QStringLiteral("Unknown failure")));
    }
}
