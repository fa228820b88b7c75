// The media import module called through its entry point by a host whose frame buffer is exactly
// width x height x 4 bytes and ends on an unmapped page: a write past the last pixel faults at
// once, whichever code makes it. The host then scales that buffer as the engine does (into a
// thumbnail, a frame, a frame field by field): a read past the last pixel faults too.
#include "engine/api/zrplugin.h"
#include "platform/scaler/SRScaler.h"
#include "tests/plugins/import/MediaFixture.h"
#include "tests/support/DisplayMatrixClip.h"
#include "tests/support/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace mediafixture;

namespace {

using Entry = intptr_t (*)(ZRCallBlock*, intptr_t, int32_t);

// The state the module's callbacks reach through the context's engine pointer. It holds the call
// block whose video descriptor videoBuffer fills, the guarded frame that videoBuffer allocates,
// and that frame's size, which the test compares with each case after every render.
struct Host {
    ZRCallBlock* block = nullptr;
    std::unique_ptr<GuardedBuffer> frame;
    int width = 0, height = 0;
};

// Drops every message the module sends and answers 0 to each.
int32_t message(ZRHostContext*, const char*, const char*) {
    return 0;
}

// Gives the module a BGRA frame of exactly width x height x 4 bytes with no row padding, so the
// stride is width x 4 and any write past the last pixel lands in the guard. Each call replaces the
// previous buffer. On another colour space, a size below 1 or a failed allocation, the descriptor
// stays null and -1 is returned.
int32_t videoBuffer(ZRHostContext* context, int32_t width, int32_t height, int32_t colourSpace,
                    ZRVideoDescriptor** descriptor) {
    auto* host = static_cast<Host*>(context->engine);
    *descriptor = nullptr;
    if (colourSpace != ZR_COLOUR_BGRA || width < 1 || height < 1) return -1;
    // The product is taken in size_t so a large width x height x 4 cannot overflow int before the
    // allocation.
    host->frame = std::make_unique<GuardedBuffer>(size_t(width) * size_t(height) * 4);
    if (!host->frame->data()) return -1;
    host->width = width;
    host->height = height;
    ZRVideoDescriptor& v = host->block->video;
    // The descriptor is reset first so that any field other than size, stride and pixels is zero,
    // not left over from an earlier call.
    v = ZRVideoDescriptor{};
    v.width = width;
    v.height = height;
    v.stride = width * 4;
    v.pixels = host->frame->data();
    *descriptor = &v;
    return 0;
}

// Refuses every sound buffer, since this test renders only pictures.
int32_t audioBuffer(ZRHostContext*, const ZRAudioFormat*, int32_t, void**) {
    return -1;
}

// The module's allocations go to malloc, and release hands them back to free.
void* allocate(ZRHostContext*, size_t size) {
    return malloc(size);
}

void release(ZRHostContext*, void* block) {
    free(block);
}

// One constant table serves every case because all per-case state lives in Host.
const ZRModuleHost kHost = {message, videoBuffer, audioBuffer, allocate, release};

// 541 x 301 H.264 in 4:4:4: no row is a whole number of libswscale's blocks.
std::string oddClip() {
    // This is only 0.2 s of pictures. make returns the file as it is when it already exists.
    return make("odd_541x301.mp4", "-f lavfi -i testsrc=size=541x301:rate=25:d=0.2 -c:v libx264 "
                                   "-preset ultrafast -pix_fmt yuv444p -f mp4");
}

// The odd clip turned a quarter ("rotate=90"), or with the display matrix `matrix`.
std::string oddTurned() {
    // An empty path from a failed oddClip is passed on as empty, and the case's ASSERT then
    // reports it.
    const std::string source = oddClip();
    // Stream copy keeps the 541 x 301 coded picture and only adds the rotate tag, so the module
    // itself must turn the picture to 301 x 541.
    return source.empty() ? source
                          : make("odd_541x301_90.mp4",
                                 "-i '" + source + "' -c copy -metadata:s:v rotate=90 -f mp4");
}
// Rewrites the odd clip with the given display matrix and returns "" when either the source or the
// rewrite fails. Unlike make, it writes the file on every call.
std::string oddWith(const std::string& name, const testsupport::DisplayMatrix& matrix) {
    const std::string source = oddClip();
    const std::string path = mediaFolder() + name;
    return !source.empty() && testsupport::writeWithDisplayMatrix(source, path, matrix) ? path : "";
}

// Uncompressed 4:2:0 in NUT, 0.12 s long, which is 3 frames at 25 fps, so seeks to 0, 0.04 and
// 0.08 each land on their own frame.
std::string rawClip(int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return make("raw_" + size + ".nut", "-f lavfi -i \"testsrc=size=" + size +
                                            ":rate=25:d=0.12\" -c:v rawvideo -pix_fmt yuv420p "
                                            "-f nut");
}

} // namespace

TEST(MediaImportFrameSize, EveryFrameSizeConvertsInsideTheHostsBuffer) {
    // The module is loaded from the build's PlugIns/import folder and reached only through
    // zrPluginCall.
    void* library = dlopen((programFolder() + "PlugIns/import/mediaimport.so").c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<Entry>(dlsym(library, "zrPluginCall"));
    ASSERT_NE(entry, nullptr);

    struct Case {
        int width, height;
        std::string path;
    };
    // The expected sizes are the displayed ones: the rotated and transposed clips become 301 x
    // 541, while the mirrored one keeps 541 x 301.
    const Case cases[] = {
        {1, 1, rawClip(1, 1)},
        {3, 3, rawClip(3, 3)},
        {7, 100, rawClip(7, 100)},
        {720, 576, rawClip(720, 576)},
        {1366, 768, rawClip(1366, 768)},
        {1918, 1080, rawClip(1918, 1080)},
        {1080, 1920,
         make("portrait.mp4", "-f lavfi -i testsrc2=size=1080x1920:rate=30:d=0.2 -c:v libx264 "
                              "-preset ultrafast -pix_fmt yuv420p -f mp4")},
        {540, 1200,
         make("tall_mjpeg.avi", "-f lavfi -i testsrc2=size=540x1200:rate=25:d=0.2 "
                                "-c:v mjpeg -pix_fmt yuvj422p -f avi")},
        {541, 301, oddClip()},
        {301, 541, oddTurned()},
        {541, 301, oddWith("odd_mirrored.mp4", testsupport::displayMatrix(-1, 0, 0, 1))},
        {301, 541, oddWith("odd_transposed.mp4", testsupport::displayMatrix(0, 1, 1, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_FALSE(c.path.empty()) << "ffmpeg could not make the fixture";
        // Host, block and context are rebuilt for each case, so no buffer or descriptor carries
        // over. &host is what videoBuffer reads back as context->engine.
        Host host;
        ZRCallBlock block{};
        ZRHostContext context{&kHost, c.path.c_str(), &host};
        block.context = &context;
        host.block = &block;
        ASSERT_EQ(entry(&block, 0, ZR_PLUGIN_OPEN), 0);
        // Width and height are packed into one number so a single EXPECT reports both; every width
        // here stays below 10000.
        EXPECT_EQ(block.videoWidth * 10000 + block.videoHeight, c.width * 10000 + c.height);
        // Forward to 0.08 s, then back to 0.04 s, so a backward seek must also render inside the
        // buffer.
        for (const double time : {0.0, 0.08, 0.04}) {
            // The seek time is passed by pointer in argument and cleared again before the render.
            block.argument = &time;
            EXPECT_EQ(entry(&block, 0, ZR_PLUGIN_SEEK_VIDEO), 0);
            block.argument = nullptr;
            ASSERT_EQ(entry(&block, 0, ZR_PLUGIN_RENDER_VIDEO), 0);
            // Each render must ask for a buffer of the displayed size, otherwise the last-pixel
            // index below would refer to a different buffer.
            ASSERT_EQ(host.width * 10000 + host.height, c.width * 10000 + c.height);
            // The last pixel was written, and is opaque.
            EXPECT_EQ(host.frame->data()[size_t(c.width) * size_t(c.height) * 4 - 1], 0xFF);
            // The engine's scaler reads the module's frame where it lies.
            const unsigned char* frame = host.frame->data();
            const int stride = c.width * 4;
            // 720 x 576 x 4 bytes is large enough for every target written below.
            std::vector<unsigned char> out(720 * 576 * 4);
            // First into an 80 x 60 thumbnail, then into a full 720 x 576 frame.
            EXPECT_TRUE(SRScaler_FourCC_BGRA(0, kFourCC_BGRA, frame, stride, c.width, c.height,
                                             out.data(), 80 * 4, 80, 60, 0, 1));
            EXPECT_TRUE(SRScaler_FourCC_BGRA(0, kFourCC_BGRA, frame, stride, c.width, c.height,
                                             out.data(), 720 * 4, 720, 576, 0, 1));
            // Field by field: the even rows start at frame and the odd rows at frame + stride,
            // each read with a doubled stride and half the height and written into alternate rows
            // of out. For height 301 the odd field's last row is 1 + 2 x 149 = 299. A one-row
            // frame has no second field.
            if (c.height >= 2) {
                EXPECT_TRUE(SRScaler_FourCC_BGRA(0, kFourCC_BGRA, frame, stride * 2, c.width,
                                                 c.height / 2, out.data(), 720 * 8, 720, 288, 0,
                                                 1));
                EXPECT_TRUE(SRScaler_FourCC_BGRA(0, kFourCC_BGRA, frame + stride, stride * 2,
                                                 c.width, c.height / 2, out.data() + 720 * 4,
                                                 720 * 8, 720, 288, 0, 1));
            }
        }
        // Cleanup runs on every case so the module closes its file before the next one.
        EXPECT_EQ(entry(&block, 0, ZR_PLUGIN_CLEANUP), 0);
    }
    dlclose(library);
}
