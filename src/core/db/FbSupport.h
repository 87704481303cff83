#pragma once

// Private helpers shared by the client-layer sources; not part of the API.
#include "core/db/Error.h"

#include <firebird/Interface.h>

namespace db::detail {

using Status = Firebird::ThrowStatusWrapper;

// Turns the engine's status into a DbError with its codes and text.
[[noreturn]] void raise(const Firebird::FbException &e);
[[noreturn]] void raise(Firebird::IStatus *status);

// A status wrapper on a fresh status object, disposed with the scope.
class ScopedStatus {
public:
    ScopedStatus();
    ~ScopedStatus();
    Status *operator&() { return &m_wrapper; }
    Status &wrapper() { return m_wrapper; }

private:
    Firebird::IStatus *m_status;
    Status m_wrapper;
};

}  // namespace db::detail
