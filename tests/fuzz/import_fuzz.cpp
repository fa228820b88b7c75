// Arbitrary bytes, as a file, through the media import module: open, then a few frames, a native
// frame and some sound, the way the engine asks for them. Inputs that start with the byte 0x7F
// (which starts no media file) become raw pictures of the size and layout their next bytes give
// (any width, odd ones included) in a YUV4MPEG stream. The host's frame buffer is exactly the
// picture's size and ends on a page that may not be touched, so a write past it faults whichever
// code makes it.
#include "engine/api/zrplugin.h"
#include "tests/support/GuardedBuffer.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Host {
    ZRCallBlock* block = nullptr;
    std::unique_ptr<GuardedBuffer> frame;
    std::vector<uint8_t> audio;
};

int32_t message(ZRHostContext*, const char*, const char*) {
    return 0;
}

int32_t videoBuffer(ZRHostContext* context, int32_t width, int32_t height, int32_t colourSpace,
                    ZRVideoDescriptor** descriptor) {
    auto* host = static_cast<Host*>(context->engine);
    *descriptor = nullptr;
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return -1;
    const int perPixel = colourSpace == ZR_COLOUR_BGR ? 3 : 4;
    host->frame =
        std::make_unique<GuardedBuffer>(size_t(width) * size_t(height) * size_t(perPixel));
    uint8_t* pixels = host->frame->data();
    if (!pixels) return -1;
    ZRVideoDescriptor& v = host->block->video;
    v = ZRVideoDescriptor{};
    v.colourSpace = colourSpace;
    v.width = width;
    v.height = height;
    v.stride = width * perPixel;
    v.pixels = pixels;
    *descriptor = &v;
    return 0;
}

int32_t audioBuffer(ZRHostContext* context, const ZRAudioFormat* format, int32_t frames,
                    void** data) {
    auto* host = static_cast<Host*>(context->engine);
    *data = nullptr;
    const size_t bytes =
        size_t(frames) * size_t(format->channels) * size_t(format->bitsPerSample / 8);
    if (frames < 0 || bytes > (size_t(64) << 20)) return -1;
    host->audio.resize(bytes + 1);
    *data = host->audio.data();
    return 0;
}

void* allocate(ZRHostContext*, size_t size) {
    return malloc(size);
}

void release(ZRHostContext*, void* block) {
    free(block);
}

const ZRModuleHost kHost = {message, videoBuffer, audioBuffer, allocate, release};

void call(ZRCallBlock& block, int32_t opcode, const void* argument = nullptr) {
    block.argument = argument;
    zrPluginCall(&block, 0, opcode);
    block.argument = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

namespace {

// A YUV4MPEG stream of two pictures of the size and chroma layout `data` starts with, their
// samples taken from the rest of it.
std::string rawPictures(const uint8_t* data, size_t size) {
    struct Layout {
        const char* name;
        int chromaWidth, chromaHeight; // how many luma samples one chroma sample spans
        int planes;
    };
    static const Layout kLayouts[] = {{"420jpeg", 2, 2, 3}, {"422", 2, 1, 3},
                                      {"444", 1, 1, 3},     {"mono", 1, 1, 1},
                                      {"411", 4, 1, 3},     {"420mpeg2", 2, 2, 3}};
    if (size < 6) return {};
    const size_t width = 1 + size_t((data[1] << 8 | data[2]) % 2048);
    const size_t height = 1 + size_t((data[3] << 8 | data[4]) % 96);
    const Layout& layout = kLayouts[data[5] % std::size(kLayouts)];
    std::string stream = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
                         " F25:1 Ip A1:1 C" + layout.name + "\n";
    const size_t chroma =
        (width + size_t(layout.chromaWidth) - 1) / size_t(layout.chromaWidth) *
        ((height + size_t(layout.chromaHeight) - 1) / size_t(layout.chromaHeight));
    const size_t frame = width * height + (layout.planes == 3 ? 2 * chroma : 0);
    for (int picture = 0; picture < 2; ++picture) {
        stream += "FRAME\n";
        for (size_t i = 0; i < frame; ++i)
            stream += char(size > 6 ? data[6 + (i + size_t(picture)) % (size - 6)] : 0x80);
    }
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string pictures;
    if (size > 0 && data[0] == 0x7F) {
        pictures = rawPictures(data, size);
        data = reinterpret_cast<const uint8_t*>(pictures.data());
        size = pictures.size();
    }
    // The bytes become a file without touching the disk.
    const int fd = memfd_create("import_fuzz", 0);
    if (fd < 0) return 0;
    if (write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    Host host;
    ZRCallBlock block{};
    ZRHostContext context{&kHost, path.c_str(), &host};
    block.context = &context;
    host.block = &block;
    if (zrPluginCall(&block, 0, ZR_PLUGIN_OPEN) == 0) {
        for (const double time : {0.0, 0.5, 0.04, 3.0}) {
            call(block, ZR_PLUGIN_SEEK_VIDEO, &time);
            call(block, ZR_PLUGIN_RENDER_VIDEO);
        }
        const double time = 0.2;
        call(block, ZR_PLUGIN_SEEK_VIDEO, &time);
        call(block, ZR_PLUGIN_NATIVE_VIDEO);
        call(block, ZR_PLUGIN_SEEK_AUDIO, &time);
        const ZRAudioRequest request{2000};
        call(block, ZR_PLUGIN_RENDER_AUDIO, &request);
        call(block, ZR_PLUGIN_RENDER_AUDIO, &request);
        call(block, ZR_PLUGIN_CLEANUP);
    }
    close(fd);
    return 0;
}
