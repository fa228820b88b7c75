// Captures cut short are completed at the next start: whatever bytes such a file holds must be
// read and completed safely, and a file once completed is whole (completed again, it stays as
// it is, with the same frames).
#include "platform/aviwriter/AviCompletion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string readBack(const char* path) {
    std::string bytes;
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, size_t(n));
    ::close(fd);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char name[] = "/tmp/avicompletion_fuzz_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        return std::string(name);
    }();
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) return 0;
    const bool written = ::write(fd, data, size) == ssize_t(size);
    ::close(fd);
    if (!written) return 0;
    using Outcome = platform::AviCompletion::Outcome;
    const platform::AviCompletion first = platform::completeCutShortAvi(path);
    if (first.outcome != Outcome::Completed) return 0;
    const std::string completed = readBack(path.c_str());
    const platform::AviCompletion second = platform::completeCutShortAvi(path);
    if (second.outcome != Outcome::WasWhole || second.frames != first.frames ||
        readBack(path.c_str()) != completed)
        std::abort();
    return 0;
}
