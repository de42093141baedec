#include "dispatch.h"

#include "application.h"
#include "core/exception.h"

#include <QDebug>
#include <new>

namespace {

void report(const Exception& e)
{
    if (Application)
        Application->HandleException(e);
    else
        qWarning().noquote() << "Unhandled failure:" << e.Message();
}

}  // namespace

void Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        report(e);
    } catch (const std::bad_alloc&) {
        if (Application)
            Application->HandleOutOfMemory();
        else
            qWarning("Unhandled failure: Out of memory");
    } catch (const std::exception& e) {
        report(Exception(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(Exception(QStringLiteral("Unknown failure")));
    }
}
