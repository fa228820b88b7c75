#pragma once

// What the program-stream muxer logs while an export test runs.

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

// Counts the warnings of the program-stream muxer that a stream's packets reach the decoder's
// buffers too late ("buffer underflow st=...", not the encoder's own "rc buffer underflow")
// while it lives, and keeps every warning and error logged meanwhile, and apart every line of
// information too (the modules log through the same library, from any of their threads).
class UnderflowCount {
public:
    UnderflowCount() {
        s_count = 0;
        {
            std::lock_guard lock(s_mutex);
            s_warnings.clear();
            s_lines.clear();
        }
        av_log_set_callback(&UnderflowCount::log);
    }
    ~UnderflowCount() { av_log_set_callback(av_log_default_callback); }
    int count() const { return s_count; }
    std::string warnings() const {
        std::lock_guard lock(s_mutex);
        return s_warnings;
    }
    /// Every line logged at the level of information or above, as far as 64 KB.
    std::string lines() const {
        std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    static void log(void* object, int level, const char* format, va_list arguments) {
        if (level <= AV_LOG_INFO) {
            char line[512];
            va_list copy;
            va_copy(copy, arguments);
            std::vsnprintf(line, sizeof line, format, copy);
            va_end(copy);
            std::lock_guard lock(s_mutex);
            if (level <= AV_LOG_WARNING && s_warnings.size() < 4096) s_warnings += line;
            if (s_lines.size() < 65536) s_lines += line;
        }
        if (format && std::strstr(format, "buffer underflow st="))
            ++s_count;
        else
            av_log_default_callback(object, level, format, arguments);
    }
    static inline std::atomic<int> s_count{0};
    static inline std::mutex s_mutex;
    static inline std::string s_warnings;
    static inline std::string s_lines;
};
