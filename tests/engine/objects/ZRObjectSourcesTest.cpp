// Which of a clip's media sources reads a frame: renders that come back to their own place (a
// trimmer stepping on, a player showing one frame) each keep a source there, and a frame asked
// for on its own decodes without holding off the edits made meanwhile.
#include "engine/api/IZRImage.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRTimeline.h"
#include "engine/base/ZRObjectBindings.h"
#include "engine/base/ZRPos.h"
#include "engine/objects/ZRObject.h"
#include "platform/system/SystemPaths.h"
#include "tests/support/TimelineDeleter.h"

#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the fake sources of one clip share: the frames each read, in order, and a gate that
// holds every read while it is closed.
struct SourceLog {
    std::mutex mutex;
    std::condition_variable opened;
    bool closed = false;
    std::atomic<bool> reading{false};
    std::vector<std::vector<int>> frames; ///< per source, the frames it read
};

class FakeSource : public ZRMediaSource {
public:
    explicit FakeSource(std::shared_ptr<SourceLog> log) : m_log(std::move(log)) {
        std::lock_guard lock(m_log->mutex);
        m_index = m_log->frames.size();
        m_log->frames.emplace_back();
    }
    bool sourceHasVideo() override { return true; }
    bool sourceHasAudio() override { return false; }
    bool videoDimensions(int* width, int* height) override {
        *width = 64;
        *height = 48;
        return true;
    }
    bool audioSettings(int*, int*, int*) override { return false; }
    bool renderVideo(IZRPos* position, IZRImage*) override {
        std::unique_lock lock(m_log->mutex);
        m_log->frames[m_index].push_back(int(position->toFrames()));
        m_log->reading = true;
        // Held while the gate is closed; a guard against waiting for ever where an edit waits
        // for this read.
        m_log->opened.wait_for(lock, std::chrono::seconds(10), [this] { return !m_log->closed; });
        m_log->reading = false;
        return true;
    }
    bool seekAudio(IZRPos*) override { return false; }
    bool seekAudioTo(double) override { return false; }
    std::unique_ptr<ZRMediaSource> duplicate() override {
        return std::make_unique<FakeSource>(m_log);
    }

private:
    std::shared_ptr<SourceLog> m_log;
    size_t m_index = 0;
};

std::string renderRoot() {
    static const int anchor = 0;
    return (platform::folderOfAddress(&anchor) + QStringLiteral("renderfixture/")).toStdString();
}

class ZRObjectSources : public ::testing::Test {
protected:
    void SetUp() override {
        timeline.reset(IZRCreateTimelineInstance(nullptr, renderRoot().c_str(), 0));
        ASSERT_NE(timeline, nullptr);
        // A 20-second counting clip whose reads go to the fake sources.
        IZRObject* made =
            timeline->factory()->createObject("Import", "Media Import", nullptr, "long.avi");
        ASSERT_NE(made, nullptr);
        clip = static_cast<ZRObject*>(made);
        clip->setMediaSource(std::make_unique<FakeSource>(log));
        ZRPos start(0, 0, 0, 0, 25.0);
        ASSERT_TRUE(timeline->insertObject(1, &start, clip));
        image = timeline->factory()->createImage(64, 48, 0);
        ASSERT_NE(image, nullptr);
    }
    void TearDown() override {
        if (timeline && image) timeline->factory()->destroyImage(image);
    }

    void render(int frame) {
        ZRPos at(0, 0, 0, frame, 25.0);
        clip->renderVideo(&at, image);
    }

    std::unique_ptr<IZRTimeline, TimelineDeleter> timeline;
    std::shared_ptr<SourceLog> log = std::make_shared<SourceLog>();
    ZRObject* clip = nullptr;
    IZRImage* image = nullptr;
};

} // namespace

// A trimmer steps on from frame 300 while the player shows frame 40 between its steps, and the
// background renderer's run goes on from frame 0: each place is read on by a source of its own,
// none of which ever goes back.
TEST_F(ZRObjectSources, RendersAtSeveralPlacesEachReadOnWithASourceOfTheirOwn) {
    for (int step = 0; step < 10; ++step) {
        render(300 + step);
        render(40);
        render(step);
    }
    std::lock_guard lock(log->mutex);
    int reads = 0;
    for (size_t s = 0; s < log->frames.size(); ++s) {
        const std::vector<int>& read = log->frames[s];
        reads += int(read.size());
        for (size_t i = 1; i < read.size(); ++i)
            EXPECT_GE(read[i], read[i - 1]) << "source " << s << " went back at read " << i;
    }
    EXPECT_EQ(reads, 30);
    EXPECT_LE(log->frames.size(), 4u);
}

// A frame asked for on its own holds the render mutex only while it reads the clip's place: a
// change of the clip's marks, which takes that mutex, goes through while the source decodes.
TEST_F(ZRObjectSources, AMarkChangesWhileAFrameDecodes) {
    {
        std::lock_guard lock(log->mutex);
        log->closed = true;
    }
    std::thread reader([this] { render(120); });
    while (!log->reading)
        std::this_thread::yield();
    ZRPos markOut(0, 0, 10, 0, 25.0);
    EXPECT_TRUE(timeline->setObjectMarkOut(clip, &markOut));
    EXPECT_TRUE(log->reading) << "the mark waited for the decode";
    {
        std::lock_guard lock(log->mutex);
        log->closed = false;
    }
    log->opened.notify_all();
    reader.join();
    EXPECT_EQ(zrFrameOf(clip->markOut()), 250);
}
