#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

/// `bytes` of memory whose last byte is followed by a page that may not be touched: a write
/// past the end faults at once, whichever code makes it (libswscale's assembly included, which
/// the address sanitizer does not see). `data()` is null when the memory could not be had.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t bytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_length = (bytes + page - 1) / page * page + page;
        void* mapped =
            mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return;
        m_base = static_cast<uint8_t*>(mapped);
        if (mprotect(m_base + m_length - page, page, PROT_NONE) == 0)
            m_data = m_base + m_length - page - bytes;
    }
    ~GuardedBuffer() {
        if (m_base) munmap(m_base, m_length);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    uint8_t* data() const { return m_data; }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_length = 0;
};
