#include "platform/system/FileSizeLimit.h"

#include <csignal>

namespace platform {

namespace {

// Caught rather than ignored: an ignored signal stays ignored in the programs the process
// starts, a caught one goes back to its default there.
void noteFileSizeLimit(int) {}

} // namespace

void failWritesPastFileSizeLimit() {
    struct sigaction action {};
    action.sa_handler = noteFileSizeLimit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace platform
