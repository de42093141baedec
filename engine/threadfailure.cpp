#include "engine/threadfailure.h"

#include <new>

EDBEngineError outOfMemoryFailure()
{
    return EDBEngineError(EDBEngineError::SqlStateCode("HY001"), QStringLiteral("Out of memory"),
                          {{QStringLiteral("SQLSTATE HY001"),
                            QStringLiteral("The work ended: the program could not get the memory it needed. "
                                           "Nothing else was lost, and the program goes on.")}});
}

void raiseThreadFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EDBEngineError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw outOfMemoryFailure();
    } catch (const Exception& e) {
        throw EDBEngineError(EDBEngineError::SqlStateCode("XX000"), e.Message(), {});
    } catch (const std::exception& e) {
        throw EDBEngineError(EDBEngineError::SqlStateCode("XX000"), QString::fromLocal8Bit(e.what()), {});
    } catch (...) {
        throw EDBEngineError(EDBEngineError::SqlStateCode("XX000"), QStringLiteral("Unknown failure"), {});
    }
}
