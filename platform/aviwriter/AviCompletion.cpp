#include "platform/aviwriter/AviCompletion.h"
#include "platform/ffmpeg/FFmpegHandles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr uint32_t tag(const char* text) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
           uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

constexpr uint32_t kKeyFrame = 0x10;   // idx1: AVIIF_KEYFRAME
constexpr uint32_t kHasIndex = 0x10;   // avih: AVIF_HASINDEX
constexpr uint32_t kNotKey = 1u << 31; // OpenDML index: the frame is no key frame
constexpr int kMaxStreams = 100;

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t value) {
    put32(out, uint32_t(value));
    put32(out, uint32_t(value >> 32));
}

struct Stream {
    bool video = false;
    uint32_t sampleSize = 0;  // strh dwSampleSize: the audio's bytes per sample, 0 for packets
    int64_t lengthAt = -1;    // where strh dwLength lies
    int64_t masterIndex = -1; // the OpenDML master index chunk ("indx", or "JUNK" still unused)
    uint32_t masterCapacity = 0;
    uint32_t chunkId = 0;
    uint32_t handler = 0;     // strh fccHandler
    uint32_t compression = 0; // strf biCompression (video)
};

// One chunk of stream data in a movi list: where its header lies and how long its data is.
struct Entry {
    int stream = 0;
    uint32_t id = 0;
    int64_t at = 0;
    uint32_t size = 0;
    bool key = true;
};

struct Riff {
    int64_t at = 0;
    uint32_t size = 0;
    int64_t movi = -1; // the position of the "movi" type of its movi list
    uint32_t moviSize = 0;
    bool closed = false;
    int64_t end = 0; // after its last whole chunk
    std::vector<Entry> entries;
};

class AviFile {
public:
    AviFile(int fd, const std::function<bool()>& mayWrite) : m_fd(fd), m_mayWrite(mayWrite) {}

    bool read(int64_t at, void* data, size_t bytes) const {
        return transfer(::pread, at, static_cast<uint8_t*>(data), bytes);
    }
    bool write(int64_t at, const void* data, size_t bytes) const {
        return allowed() && transfer(::pwrite, at, static_cast<const uint8_t*>(data), bytes);
    }
    bool write32(int64_t at, uint32_t value) const {
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                  uint8_t(value >> 24)};
        return write(at, bytes, 4);
    }
    bool read32(int64_t at, uint32_t& value) const {
        uint8_t bytes[4];
        if (!read(at, bytes, 4)) return false;
        value = le32(bytes);
        return true;
    }
    // A chunk's header: its id and size, when it lies whole before `limit`.
    bool header(int64_t at, int64_t limit, uint32_t& id, uint32_t& size) const {
        uint8_t bytes[8];
        if (at < 0 || at + 8 > limit || !read(at, bytes, 8)) return false;
        id = le32(bytes);
        size = le32(bytes + 4);
        return true;
    }

    // What was written reaches the disk.
    bool syncData() const { return ::fdatasync(m_fd) == 0; }
    // The file ends at `end`, on the disk too, with everything written before.
    bool truncate(int64_t end) const {
        return allowed() && ::ftruncate(m_fd, off_t(end)) == 0 && ::fsync(m_fd) == 0;
    }

private:
    bool allowed() const {
        if (!m_mayWrite || m_mayWrite()) return true;
        errno = ECANCELED;
        return false;
    }

    // Reads or writes all `bytes` at `at` with `op` (pread or pwrite), going on after a signal;
    // a short end counts as an I/O error.
    template <class Op, class Byte>
    bool transfer(Op op, int64_t at, Byte* data, size_t bytes) const {
        while (bytes > 0) {
            const ssize_t n = op(m_fd, data, bytes, off_t(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                return false;
            }
            data += n;
            at += n;
            bytes -= size_t(n);
        }
        return true;
    }

    int m_fd;
    const std::function<bool()>& m_mayWrite;
};

int64_t padded(uint32_t size) {
    return int64_t(size) + (size & 1);
}

// The stream a chunk id names ("00dc", "01wb", ...), or -1 for any other chunk.
int streamOf(uint32_t id, int streams) {
    const char c[4] = {char(id), char(id >> 8), char(id >> 16), char(id >> 24)};
    if (c[0] < '0' || c[0] > '9' || c[1] < '0' || c[1] > '9') return -1;
    const int stream = (c[0] - '0') * 10 + (c[1] - '0');
    if (stream >= streams) return -1;
    const uint16_t kind = uint16_t(uint8_t(c[2]) | uint8_t(c[3]) << 8);
    for (const char* k : {"dc", "db", "wb", "sb"})
        if (kind == uint16_t(uint8_t(k[0]) | uint8_t(k[1]) << 8)) return stream;
    return -1;
}

// How the key frames of a video stream are told.
class KeyFrames {
public:
    explicit KeyFrames(AVCodecID codec) {
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
        m_allKey = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
        if (m_allKey) return;
        m_parser.reset(av_parser_init(int(codec)));
        if (m_parser) m_context.reset(avcodec_alloc_context3(nullptr));
        if (!m_context) m_parser.reset();
        if (m_parser) m_parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    }

    /// Whether the frames' data must be read to tell.
    bool parses() const { return m_parser != nullptr; }
    /// Whether the `index`-th frame (from 0), whose data is `data` when `parses`, is a key frame.
    bool isKey(int64_t index, std::vector<uint8_t>& data) {
        if (m_allKey) return true;
        if (!m_parser) return index == 0;
        if (data.empty()) return false;
        data.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        uint8_t* out = nullptr;
        int outSize = 0;
        const int size = int(data.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        av_parser_parse2(m_parser.get(), m_context.get(), &out, &outSize, data.data(), size,
                         AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        return m_parser->key_frame == 1 ||
               (m_parser->key_frame == -1 && m_parser->pict_type == AV_PICTURE_TYPE_I);
    }

private:
    bool m_allKey = false;
    platform::ffmpeg::ParserHandle m_parser;
    platform::ffmpeg::CodecContextHandle m_context;
};

class Completion {
public:
    Completion(int fd, int64_t size, const std::function<bool()>& mayWrite)
        : m_file(fd, mayWrite), m_size(size) {}

    AviCompletion run();

private:
    bool readHeader();
    bool readStreamList(int64_t from, int64_t to);
    bool findMovi(Riff& riff, int64_t from, int64_t to) const;
    bool walk(Riff& riff, KeyFrames* keys, int64_t& videoFrames);
    bool completeFirst(Riff& riff);
    bool completeLater(Riff& riff, size_t index);
    bool patchLengths();
    bool writeDurably(int64_t at, const std::vector<uint8_t>& bytes);
    bool close(const Riff& riff, int64_t moviEnd, int64_t end);
    AviCompletion failed(const std::string& why) const {
        AviCompletion result;
        result.outcome = AviCompletion::Outcome::Failed;
        result.error = why + ": " + std::strerror(errno);
        return result;
    }

    AviFile m_file;
    int64_t m_size;
    int64_t m_avih = -1; // the avih data
    int64_t m_odml = -1; // the chunk holding "odml" (JUNK until the file needs it)
    int64_t m_movi = -1; // the first RIFF's movi type
    uint32_t m_moviSize = 0;
    std::vector<Stream> m_streams;
    std::vector<Riff> m_riffs;
    int m_video = -1; // the first video stream
};

bool Completion::readStreamList(int64_t from, int64_t to) {
    Stream stream;
    uint32_t id = 0, size = 0;
    for (int64_t at = from; m_file.header(at, to, id, size); at += 8 + padded(size)) {
        const int64_t data = at + 8;
        if (id == tag("strh") && size >= 48) {
            uint8_t strh[48];
            if (!m_file.read(data, strh, sizeof strh)) return false;
            stream.video = le32(strh) == tag("vids");
            stream.handler = le32(strh + 4);
            stream.lengthAt = data + 32;
            stream.sampleSize = le32(strh + 44);
        } else if (id == tag("strf") && size >= 20 && stream.video) {
            if (!m_file.read32(data + 16, stream.compression)) return false;
        } else if ((id == tag("indx") || id == tag("JUNK")) && size >= 24) {
            uint8_t head[12];
            if (!m_file.read(data, head, sizeof head)) return false;
            // wLongsPerEntry 4 and bIndexType AVI_INDEX_OF_INDEXES: a master index.
            if (le16(head) == 4 && head[3] == 0) {
                stream.masterIndex = at;
                stream.masterCapacity = (size - 24) / 16;
                stream.chunkId = le32(head + 8);
            }
        }
    }
    if (stream.lengthAt < 0) return false;
    const int number = int(m_streams.size());
    if (!stream.chunkId) {
        const char name[5] = {char('0' + number / 10), char('0' + number % 10),
                              stream.video ? 'd' : 'w', stream.video ? 'c' : 'b', 0};
        stream.chunkId = tag(name);
    }
    if (stream.video && m_video < 0) m_video = number;
    m_streams.push_back(stream);
    return true;
}

// The first RIFF list: the header list with its streams, the OpenDML header, and the start of
// the movi list. Their sizes were written with the header, before any frame.
bool Completion::readHeader() {
    uint8_t riff[12];
    if (m_size < 12 || !m_file.read(0, riff, sizeof riff) || le32(riff) != tag("RIFF") ||
        le32(riff + 8) != tag("AVI "))
        return false;
    uint32_t id = 0, size = 0;
    for (int64_t at = 12; m_file.header(at, m_size, id, size); at += 8 + padded(size)) {
        uint32_t type = 0;
        if (size >= 4 && !m_file.read32(at + 8, type)) return false;
        if (id == tag("LIST") && type == tag("movi")) {
            m_movi = at + 8;
            m_moviSize = size;
            break;
        }
        // The OpenDML header: "odml", then "dmlh" with the file's frames.
        if ((id == tag("JUNK") || id == tag("LIST")) && type == tag("odml") && size >= 16)
            m_odml = at;
        if (id != tag("LIST") || type != tag("hdrl")) continue;
        const int64_t end = std::min(m_size, at + 8 + int64_t(size));
        uint32_t inner = 0, innerSize = 0;
        for (int64_t in = at + 12; m_file.header(in, end, inner, innerSize);
             in += 8 + padded(innerSize)) {
            uint32_t innerType = 0;
            if (innerSize >= 4 && !m_file.read32(in + 8, innerType)) return false;
            if (inner == tag("avih") && innerSize >= 40) m_avih = in + 8;
            // Where most writers put the OpenDML header: inside the header list.
            if ((inner == tag("JUNK") || inner == tag("LIST")) && innerType == tag("odml") &&
                innerSize >= 16)
                m_odml = in;
            if (inner == tag("LIST") && innerType == tag("strl") &&
                (int(m_streams.size()) >= kMaxStreams ||
                 !readStreamList(in + 12, std::min(end, in + 8 + int64_t(innerSize)))))
                return false;
        }
    }
    return m_avih >= 0 && m_movi >= 0 && !m_streams.empty();
}

bool Completion::findMovi(Riff& riff, int64_t from, int64_t to) const {
    uint32_t id = 0, size = 0;
    for (int64_t at = from; m_file.header(at, to, id, size); at += 8 + padded(size)) {
        uint32_t type = 0;
        if (id == tag("LIST") && size >= 4 && m_file.read32(at + 8, type) && type == tag("movi")) {
            riff.movi = at + 8;
            riff.moviSize = size;
            return true;
        }
        // An open list's size says nothing: only its movi list follows its type.
        if (size == 0) return false;
    }
    return false;
}

// Gathers the stream chunks of a movi list: a closed one up to its end, passing over chunks of
// other kinds (its own index); an open one up to the first chunk that is not whole stream data.
bool Completion::walk(Riff& riff, KeyFrames* keys, int64_t& videoFrames) {
    const int streams = int(m_streams.size());
    const int64_t limit = riff.closed ? riff.movi + int64_t(riff.moviSize) : m_size;
    std::vector<uint8_t> data;
    uint32_t id = 0, size = 0;
    int64_t at = riff.movi + 4;
    riff.end = at;
    for (; m_file.header(at, limit, id, size); at += 8 + padded(size)) {
        const int stream = streamOf(id, streams);
        if (stream < 0 || at + 8 + int64_t(size) > limit) {
            if (riff.closed && stream < 0 && at + 8 + int64_t(size) <= limit) continue;
            break;
        }
        Entry entry{stream, id, at, size, true};
        if (stream == m_video) {
            if (keys && keys->parses()) {
                data.assign(size, 0);
                if (size > 0 && !m_file.read(at + 8, data.data(), size)) return false;
            }
            entry.key = !keys || keys->isKey(videoFrames, data);
            ++videoFrames;
        }
        riff.entries.push_back(entry);
        riff.end = at + 8 + padded(size);
    }
    if (riff.closed || riff.entries.empty()) return true;
    // A writer that reserves the disk space ahead leaves zeros after what reached the disk: the
    // last chunk before them may have had its header written and only part of its data, the
    // rest reading as those zeros.
    uint8_t after[8];
    const Entry& last = riff.entries.back();
    const uint32_t tail = std::min<uint32_t>(last.size, 64);
    if (tail == 0 || riff.end + 8 > m_size || !m_file.read(riff.end, after, sizeof after) ||
        std::any_of(after, after + 8, [](uint8_t b) { return b != 0; }))
        return true;
    data.assign(tail, 0);
    if (!m_file.read(last.at + 8 + last.size - tail, data.data(), tail)) return false;
    if (std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; })) {
        if (last.stream == m_video) --videoFrames;
        riff.end = last.at;
        riff.entries.pop_back();
    }
    return true;
}

AviCompletion Completion::run() {
    if (!readHeader()) {
        AviCompletion result;
        result.outcome = AviCompletion::Outcome::NotAvi;
        return result;
    }
    AVCodecID codec = AV_CODEC_ID_NONE;
    if (m_video >= 0) {
        const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
        const Stream& video = m_streams[size_t(m_video)];
        codec = av_codec_get_id(tags, video.compression);
        if (codec == AV_CODEC_ID_NONE) codec = av_codec_get_id(tags, video.handler);
    }
    KeyFrames keys(codec);

    // The RIFF lists in order: the first, then each "AVIX" one after a closed list.
    int64_t videoFrames = 0;
    for (int64_t at = 0;;) {
        Riff riff;
        riff.at = at;
        if (at == 0) {
            if (!m_file.read32(4, riff.size)) return failed("cannot read");
            riff.movi = m_movi;
            riff.moviSize = m_moviSize;
        } else {
            uint8_t head[12];
            if (at + 12 > m_size || !m_file.read(at, head, sizeof head) ||
                le32(head) != tag("RIFF") || le32(head + 8) != tag("AVIX"))
                break;
            riff.size = le32(head + 4);
            const int64_t to = riff.size ? std::min(m_size, at + 8 + int64_t(riff.size)) : m_size;
            if (!findMovi(riff, at + 12, to)) break;
        }
        const int64_t riffEnd = at + 8 + int64_t(riff.size);
        riff.closed = riff.size > 0 && riffEnd <= m_size && riff.moviSize > 0 &&
                      riff.movi + int64_t(riff.moviSize) <= riffEnd;
        // The key frames of a closed list are in its own index already.
        if (!walk(riff, riff.closed ? nullptr : &keys, videoFrames)) return failed("cannot read");
        const bool closed = riff.closed;
        m_riffs.push_back(std::move(riff));
        if (!closed) break;
        at = riffEnd + (riffEnd & 1);
    }

    AviCompletion result;
    result.frames = videoFrames;
    for (const Riff& riff : m_riffs)
        result.chunks += int64_t(riff.entries.size());
    Riff& last = m_riffs.back();
    if (last.closed) {
        result.outcome = AviCompletion::Outcome::WasWhole;
        return result;
    }
    const bool done =
        m_riffs.size() == 1 ? completeFirst(last) : completeLater(last, m_riffs.size() - 1);
    if (!done) return failed("cannot complete the file");
    result.outcome = AviCompletion::Outcome::Completed;
    return result;
}

bool Completion::writeDurably(int64_t at, const std::vector<uint8_t>& bytes) {
    return m_file.write(at, bytes.data(), bytes.size()) && m_file.syncData();
}

// The last steps of a completion: the size of the movi list (ending at `moviEnd`), the file cut
// at `end` (all that was written before reaching the disk with it), and last the size of the RIFF
// list, which marks the file whole: a completion stopped before that write is found and done
// again the same way.
bool Completion::close(const Riff& riff, int64_t moviEnd, int64_t end) {
    return m_file.write32(riff.movi - 4, uint32_t(moviEnd - riff.movi)) && m_file.truncate(end) &&
           m_file.write32(riff.at + 4, uint32_t(end - riff.at - 8)) && m_file.syncData();
}

bool Completion::patchLengths() {
    std::vector<int64_t> lengths(m_streams.size(), 0);
    for (const Riff& riff : m_riffs)
        for (const Entry& entry : riff.entries) {
            const Stream& stream = m_streams[size_t(entry.stream)];
            lengths[size_t(entry.stream)] += stream.sampleSize ? entry.size : 1;
        }
    for (size_t s = 0; s < m_streams.size(); ++s) {
        const Stream& stream = m_streams[s];
        const int64_t length = stream.sampleSize ? lengths[s] / stream.sampleSize : lengths[s];
        if (!m_file.write32(stream.lengthAt, uint32_t(std::min<int64_t>(length, UINT32_MAX))))
            return false;
    }
    // The main header counts the frames of the first RIFF list.
    int64_t frames = 0;
    for (const Entry& entry : m_riffs.front().entries)
        frames += entry.stream == m_video;
    uint32_t flags = 0;
    return m_file.write32(m_avih + 16, uint32_t(frames)) && m_file.read32(m_avih + 12, flags) &&
           m_file.write32(m_avih + 12, flags | kHasIndex);
}

// A file of one RIFF list: the legacy index after its movi list.
bool Completion::completeFirst(Riff& riff) {
    const int64_t bytes = int64_t(riff.entries.size()) * 16;
    const int64_t end = riff.end + 8 + bytes;
    if (end - 8 > int64_t(UINT32_MAX)) {
        errno = EFBIG;
        return false;
    }
    std::vector<uint8_t> index;
    index.reserve(size_t(8 + bytes));
    put32(index, tag("idx1"));
    put32(index, uint32_t(bytes));
    for (const Entry& entry : riff.entries) {
        put32(index, entry.id);
        put32(index, entry.key ? kKeyFrame : 0);
        put32(index, uint32_t(entry.at - riff.movi));
        put32(index, entry.size);
    }
    // The movi list ends before its index.
    return writeDurably(riff.end, index) && patchLengths() && close(riff, riff.end, end);
}

// A later RIFF list of an OpenDML file: a standard index of each stream at the end of its movi
// list, each entered in its stream's master index, and the file's frames in its OpenDML header.
bool Completion::completeLater(Riff& riff, size_t number) {
    std::vector<uint8_t> indexes;
    std::vector<std::pair<int64_t, uint32_t>> placed; // each stream's index: where, how long
    std::vector<int64_t> durations(m_streams.size(), 0);
    for (size_t s = 0; s < m_streams.size(); ++s) {
        const Stream& stream = m_streams[s];
        if (stream.masterIndex < 0 || stream.masterCapacity <= number) {
            errno = ENOSPC;
            return false;
        }
        std::vector<const Entry*> mine;
        for (const Entry& entry : riff.entries)
            if (size_t(entry.stream) == s) {
                mine.push_back(&entry);
                durations[s] += stream.sampleSize ? entry.size : 1;
            }
        if (stream.sampleSize) durations[s] /= stream.sampleSize;
        const int64_t at = riff.end + int64_t(indexes.size());
        const uint32_t size = uint32_t(24 + 8 * mine.size());
        const char name[5] = {'i', 'x', char('0' + s / 10), char('0' + s % 10), 0};
        put32(indexes, tag(name));
        put32(indexes, size);
        indexes.push_back(2); // wLongsPerEntry
        indexes.push_back(0);
        indexes.push_back(0); // bIndexSubType
        indexes.push_back(1); // bIndexType: AVI_INDEX_OF_CHUNKS
        put32(indexes, uint32_t(mine.size()));
        put32(indexes, stream.chunkId);
        put64(indexes, uint64_t(riff.movi));
        put32(indexes, 0);
        for (const Entry* entry : mine) {
            put32(indexes, uint32_t(entry->at + 8 - riff.movi));
            put32(indexes, entry->size | (entry->key ? 0 : kNotKey));
        }
        placed.emplace_back(at, size + 8);
    }
    const int64_t end = riff.end + int64_t(indexes.size());
    if (end - riff.at - 8 > int64_t(UINT32_MAX)) {
        errno = EFBIG;
        return false;
    }
    if (!writeDurably(riff.end, indexes)) return false;
    for (size_t s = 0; s < m_streams.size(); ++s) {
        const int64_t master = m_streams[s].masterIndex;
        std::vector<uint8_t> entry;
        put64(entry, uint64_t(placed[s].first));
        put32(entry, placed[s].second);
        put32(entry, uint32_t(std::min<int64_t>(durations[s], UINT32_MAX)));
        if (!m_file.write32(master, tag("indx")) ||
            !m_file.write32(master + 12, uint32_t(number + 1)) ||
            !m_file.write(master + 8 + 24 + int64_t(number) * 16, entry.data(), entry.size()))
            return false;
    }
    if (m_odml >= 0) {
        uint32_t dmlh = 0;
        int64_t frames = 0;
        for (const Riff& each : m_riffs)
            for (const Entry& entry : each.entries)
                frames += entry.stream == m_video;
        if (m_file.read32(m_odml + 12, dmlh) && dmlh == tag("dmlh") &&
            (!m_file.write32(m_odml, tag("LIST")) ||
             !m_file.write32(m_odml + 20, uint32_t(std::min<int64_t>(frames, UINT32_MAX)))))
            return false;
    }
    // The standard indexes lie inside the movi list.
    return patchLengths() && close(riff, end, end);
}

} // namespace

AviCompletion completeCutShortAvi(const std::string& path) {
    return completeCutShortAvi(path, {});
}

AviCompletion completeCutShortAvi(const std::string& path, const std::function<bool()>& mayWrite) {
    AviCompletion result;
    // Never through a link, and never a device or a FIFO: only a regular file is completed.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = "cannot open: " + std::string(std::strerror(errno));
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.outcome = AviCompletion::Outcome::NotAvi;
        return result;
    }
    result = Completion(fd, int64_t(info.st_size), mayWrite).run();
    ::close(fd);
    return result;
}

} // namespace platform
