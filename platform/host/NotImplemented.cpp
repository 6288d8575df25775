#include "platform/host/NotImplemented.h"

#include <atomic>
#include <stdio.h>
#include <string.h>

namespace
{

// The operations already reported. Each slot is claimed once, atomically, so
// that two threads never both report an operation. Beyond the table's room
// nothing more is said: the platform has far fewer such operations.
std::atomic<const char *> Reported[64];

bool FirstReport(const char *operation)
{
    for (std::atomic<const char *> &slot : Reported) {
        const char *seen = nullptr;
        if (slot.compare_exchange_strong(seen, operation))
            return true;
        if (strcmp(seen, operation) == 0)
            return false;
    }
    return false;
}

} // namespace

void ReportNotImplemented(const char *operation)
{
    if (FirstReport(operation))
        fprintf(stderr, "fixme: %s is not implemented\n", operation);
}
