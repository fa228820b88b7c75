// The MPEG segment writer fed an arbitrary stream in runs of arbitrary length: the first byte
// says how often the rest is repeated (so that segments fill up), the next how it is cut.
// Every segment must start with a pack and the last end with the program end code; the segments
// must hold one unbroken piece of the stream, every byte of it accounted for as written or
// skipped (before the first pack with a sequence header, a pack the stream stopped inside).
// Only the last segment's tail may differ from the stream: its torn end becomes padding in place.

#include "platform/segments/ZRMpegSegmentWriter.h"
#include "platform/system/RecordingRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int repeat = 1 + data[0] % 64;
    const size_t cut = 1 + data[1] * 37u;
    std::vector<uint8_t> stream;
    for (int i = 0; i < repeat; ++i)
        stream.insert(stream.end(), data + 2, data + size);

    char folder[] = "/tmp/mpegwriter_fuzz_XXXXXX";
    if (!mkdtemp(folder)) return 0;
    const std::string base = std::string(folder) + "/take";
    std::vector<std::string> files;
    int64_t skipped = 0;
    {
        segments::ZRMpegSegmentWriter writer;
        if (!writer.open(base + ".mpg", 150)) std::abort();
        for (size_t at = 0; at < stream.size(); at += cut)
            if (!writer.write(stream.data() + at, std::min(cut, stream.size() - at))) std::abort();
        if (!writer.close()) std::abort();
        files = writer.segments();
        skipped = writer.bytesSkipped();
        // The files go below: their records, kept for the next start to list, go with them.
        platform::forgetRecordings(writer.records());
    }
    std::vector<uint8_t> joined;
    size_t lastStart = 0;
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
        if (b.size() < 4 || b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0xBA) std::abort();
        lastStart = joined.size();
        joined.insert(joined.end(), b.begin(), b.end());
        unlink(f.c_str());
    }
    unlink((base + ".mvl").c_str());
    rmdir(folder);
    if (!files.empty()) {
        static const uint8_t kEndCode[] = {0, 0, 1, 0xB9};
        if (joined.size() - lastStart < 8 || !std::equal(joined.end() - 4, joined.end(), kEndCode))
            std::abort();
        joined.resize(joined.size() - 4);
    }
    if (skipped < 0 || size_t(skipped) + joined.size() != stream.size()) std::abort();
    if (joined.empty()) return 0;
    // Where the written piece starts: a pack start at or before the bytes skipped, from which
    // every segment but the last is the stream's own bytes.
    for (size_t at = 0; at <= size_t(skipped); ++at)
        if (std::equal(joined.begin(), joined.begin() + ptrdiff_t(lastStart + 4),
                       stream.begin() + ptrdiff_t(at)))
            return 0;
    std::abort();
}
