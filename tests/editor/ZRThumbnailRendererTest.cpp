// Thumbnails are rendered on their own thread: what the editor asks for reaches the records
// later, the latest request of a clip only, a trim renders the thumbnail of the mark it moved,
// and a clip deleted before its turn gets none.
#include "editor/ZRThumbnailRenderer.h"
#include "tests/editor/EditorFixture.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace {

class ZRThumbnailRendererTest : public EditorTest {
protected:
    // A counting clip (each pixel's blue byte is its frame number) with marks in..out, at the
    // end of the chain.
    IZRObject* countingClip(int markIn, int markOut) {
        IZRObject* clip = factory()->createObject("Import", "Media Import", nullptr, "count.avi");
        if (!clip) return nullptr;
        timeline->setObjectMarkOut(clip, pos(markOut));
        timeline->setObjectMarkIn(clip, pos(markIn));
        return editor->insertClip(clip, editor->objectCount()) ? clip : nullptr;
    }
};

} // namespace

TEST_F(ZRThumbnailRendererTest, TrimStepsRenderTheMovedMarkOnceWithTheLatestFrame) {
    ASSERT_TRUE(settings()->setDoubleSetting("Framerate", 25.0));
    IZRObject* clip = countingClip(5, 20);
    IZRObject* other = countingClip(0, 10);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(other, nullptr);
    waitForThumbnails();
    ZRVideoUserData* record = chainlinks::clip(clip);
    EXPECT_EQ(qBlue(record->smallLastFrame.pixel(20, 15)), 19);
    record->largeFirstFrame.fill(Qt::white);
    std::map<IZRObject*, int> changed;
    QObject::connect(editor.get(), &ZRVeskEditor::thumbnailsChanged,
                     [&changed](IZRObject* c) { ++changed[c]; });

    {
        // Steps asked for while the thread is held: only the last one is rendered.
        std::lock_guard hold(*editor->thumbnailRenderer());
        for (const int markOut : {21, 22, 23, 30})
            editor->setClipMarkOut(clip, pos(markOut));
        editor->updateThumbnail(other);
        // Deleted before its turn: nothing of it is rendered or handed over.
        editor->removeClip(other, true, false);
        EXPECT_TRUE(editor->thumbnailsPending());
    }
    waitForThumbnails();
    EXPECT_EQ(qBlue(record->smallLastFrame.pixel(20, 15)), 29);
    EXPECT_EQ(record->largeFirstFrame.pixel(30, 20), QColor(Qt::white).rgb())
        << "a mark-out step renders the last frame only";
    EXPECT_EQ(changed, (std::map<IZRObject*, int>{{clip, 1}}));

    // A mark-in step renders both first-frame images, and leaves the last frame.
    record->smallLastFrame.fill(Qt::white);
    editor->setClipMarkIn(clip, pos(8));
    waitForThumbnails();
    EXPECT_EQ(qBlue(record->largeFirstFrame.pixel(30, 20)), 8);
    EXPECT_EQ(qBlue(record->smallFirstFrame.pixel(20, 15)), 8);
    EXPECT_EQ(record->smallLastFrame.pixel(20, 15), QColor(Qt::white).rgb());
}

TEST_F(ZRThumbnailRendererTest, AStepAskedBeforeTheLastResultWasTakenKeepsThatResultsFrames) {
    ASSERT_TRUE(settings()->setDoubleSetting("Framerate", 25.0));
    IZRObject* clip = countingClip(5, 20);
    ASSERT_NE(clip, nullptr);
    waitForThumbnails();
    ZRVideoUserData* record = chainlinks::clip(clip);
    record->smallLastFrame.fill(Qt::white);
    // The thread's signal, seen on the thread itself: the result waits, not yet taken.
    std::atomic<bool> rendered{false};
    QObject::connect(
        editor->thumbnailRenderer(), &ZRThumbnailRenderer::ready, editor->thumbnailRenderer(),
        [&rendered] { rendered = true; }, Qt::DirectConnection);
    editor->setClipMarkOut(clip, pos(30));
    for (int i = 0; i < 1000 && !rendered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(rendered);
    // A mark-in step asked before the mark-out's frame reached the record renders it too.
    editor->setClipMarkIn(clip, pos(8));
    waitForThumbnails();
    EXPECT_EQ(qBlue(record->smallLastFrame.pixel(20, 15)), 29);
    EXPECT_EQ(qBlue(record->smallFirstFrame.pixel(20, 15)), 8);
}
