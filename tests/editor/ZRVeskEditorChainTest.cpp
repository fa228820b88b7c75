// The editor's chain of clips: placement on tracks 1 and 3, insertion, removal, moving and
// copying, transitions following their clips, look-ups and selection.
#include "engine/api/IZRPos.h"
#include "engine/api/ZREffectList.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/FrameFractionTable.h"

#include <algorithm>

using editorfixture::frames;

namespace {

// One clip's place as the chain tests compare it: the track number the clip reports and the frame
// it starts on.
struct Placement {
    int track;
    int start;
};

} // namespace

// Chain tests share one editor from EditorTest; these helpers read the chain back in order so a
// test can check every clip's track and start in one call.
class ZRVeskEditorChain : public EditorTest {
protected:
    // Walks chain() from first to last, so the result's order is the chain's order and its size is
    // the clip count.
    std::vector<Placement> placements() {
        std::vector<Placement> result;
        for (IZRObject* clip : chain())
            result.push_back({clip->trackNumber(true), start(clip)});
        return result;
    }
    // The size is asserted first so the loop never indexes past either vector; each failure is
    // tagged with the clip's index in the chain.
    void expectPlacements(const std::vector<Placement>& expected) {
        const std::vector<Placement> actual = placements();
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].track, expected[i].track) << "clip " << i;
            EXPECT_EQ(actual[i].start, expected[i].start) << "clip " << i;
        }
    }
};

// locatePosition on an empty chain still writes its outputs: index goes from 7 to -1 and fraction
// from 3.0 to 0.0, so a caller never reads what it passed in.
TEST_F(ZRVeskEditorChain, NewEditorIsEmpty) {
    EXPECT_EQ(editor->objectCount(), 0);
    EXPECT_TRUE(editor->isEmpty());
    EXPECT_EQ(editor->objectAt(0), nullptr);
    EXPECT_EQ(editor->clipAtPosition(pos(0)), nullptr);
    EXPECT_EQ(editor->indexOf(solid(10)), -1);
    int index = 7;
    double fraction = 3.0;
    EXPECT_FALSE(editor->locatePosition(pos(0), &index, &fraction));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(fraction, 0.0);
}

// Three 100-frame clips lie end to end on tracks 1, 3 and 1 at 0, 100 and 200. Frame 300 is one
// past the last clip, so nothing is found there. After removing clip 0, the other two move back to
// 0 and 100, and the track pattern restarts on track 1.
TEST_F(ZRVeskEditorChain, ClipsAlternateBetweenTracksOneAndThree) {
    const std::vector<IZRObject*> clips = chainOf({100, 100, 100});
    expectPlacements({{1, 0}, {3, 100}, {1, 200}});
    EXPECT_EQ(endPosition(), 300);
    EXPECT_EQ(editor->clipAtPosition(pos(150)), clips[1]);
    EXPECT_EQ(editor->clipAtPosition(pos(300)), nullptr);

    editor->removeClipAt(0, true);
    expectPlacements({{1, 0}, {3, 100}});
    EXPECT_EQ(chain(), (std::vector<IZRObject*>{clips[1], clips[2]}));
    EXPECT_EQ(endPosition(), 200);
    EXPECT_EQ(deleted, std::vector<IZRObject*>{clips[0]});
}

// With two clips, index 2 would append, so -1, 3 and 100 are refused. A refused insert leaves the
// spare on track 0. After both inserts the chain is 20+100+30+50 frames, with starts 0, 20, 120
// and 150 and the end at 200.
TEST_F(ZRVeskEditorChain, InsertsAtTheFrontInTheMiddleAndRefusesBadIndices) {
    const std::vector<IZRObject*> clips = chainOf({100, 50});
    IZRObject* spare = solid(10);
    for (int index : {-1, 3, 100})
        EXPECT_FALSE(editor->insertClip(spare, index)) << index;
    EXPECT_FALSE(editor->insertClip(nullptr, 0));
    EXPECT_FALSE(editor->insertClip(clips[1], 0)) << "a chained clip is not inserted twice";
    EXPECT_EQ(spare->trackNumber(true), 0);
    expectPlacements({{1, 0}, {3, 100}});

    // The cache follows the clip that now holds the index.
    EXPECT_EQ(editor->objectAt(1), clips[1]);
    IZRObject* front = solid(20);
    ASSERT_TRUE(editor->insertClip(front, 0));
    EXPECT_EQ(editor->objectAt(1), clips[0]);
    IZRObject* middle = solid(30);
    ASSERT_TRUE(editor->insertClip(middle, 2));
    EXPECT_EQ(chain(), (std::vector<IZRObject*>{front, clips[0], middle, clips[1]}));
    expectPlacements({{1, 0}, {3, 20}, {1, 120}, {3, 150}});
    EXPECT_EQ(endPosition(), 200);
}

// A 30-frame transition on clip 0 pulls clip 1 back to 100-30=70, where the transition also
// starts, so clip 2 starts at 170. Frame 80 lies in that 70..99 overlap.
TEST_F(ZRVeskEditorChain, TransitionsOverlapTheirClipsAndShrinkToFit) {
    const std::vector<IZRObject*> clips = chainOf({100, 100, 100});
    IZRObject* transition = linkTransition(clips[0], 30);
    expectPlacements({{1, 0}, {3, 70}, {1, 170}});
    EXPECT_EQ(start(transition), 70);
    EXPECT_EQ(frames(transition->markOut()), 30);
    EXPECT_EQ(editor->transitionOf(0), transition);
    EXPECT_EQ(editor->transitionAt(pos(80)), transition);
    EXPECT_EQ(editor->nextClipWithTransition(clips[0]), clips[0]);
    EXPECT_EQ(editor->nextClipWithTransition(clips[1]), nullptr);

    // Inserting a clip shorter than the incoming transition shortens it to that clip.
    IZRObject* shortClip = solid(10);
    // The 10-frame clip now follows clip 0, so the 30-frame transition is cut to 10 frames and the
    // new clip starts at 100-10=90.
    ASSERT_TRUE(editor->insertClip(shortClip, 1));
    EXPECT_EQ(frames(chainlinks::clip(clips[0])->linkedPosition), 10);
    EXPECT_EQ(start(shortClip), 90);

    // A clip wholly covered by the incoming transition loses its own.
    IZRObject* second = linkTransition(shortClip, 5);
    EXPECT_EQ(chainlinks::clip(shortClip)->linkedObject, nullptr);
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), second), deleted.end());
    expectChain("after the covered clip's transition went");
}

// Clips 0 and 1 carry 20- and 10-frame transitions. Taking clip 1 leaves it off every track with
// number -1.
TEST_F(ZRVeskEditorChain, UnlinkingHandsTheTransitionToTheClipBefore) {
    const std::vector<IZRObject*> clips = chainOf({100, 100, 100, 100});
    IZRObject* first = linkTransition(clips[0], 20);
    IZRObject* second = linkTransition(clips[1], 10);
    IZRObject* taken = editor->takeClipAt(1);
    EXPECT_EQ(taken, clips[1]);
    EXPECT_EQ(taken->trackNumber(true), 0);
    EXPECT_EQ(chainlinks::clip(taken)->number, -1);
    // The clip before had one: it goes, the unlinked clip's takes its place.
    EXPECT_EQ(deleted, std::vector<IZRObject*>{first});
    EXPECT_EQ(editor->transitionOf(0), second);
    EXPECT_EQ(chainlinks::transition(second)->owner, clips[0]);
    expectPlacements({{1, 0}, {3, 90}, {1, 190}});

    // A taken clip goes back in.
    ASSERT_TRUE(editor->insertClip(taken, 3));
    EXPECT_EQ(chain().back(), taken);

    // Removing a clip destroys its own transition; the clip before keeps its own.
    deleted.clear();
    editor->removeClip(clips[2], true, true);
    EXPECT_EQ(editor->transitionOf(0), second);
    EXPECT_EQ(deleted, std::vector<IZRObject*>{clips[2]});
}

// Once the last clip goes, the transition before it has no clip to lead into, so it is destroyed
// before the clip and the end falls back to 100.
TEST_F(ZRVeskEditorChain, RemovingTheLastClipDropsTheTransitionBeforeIt) {
    const std::vector<IZRObject*> clips = chainOf({100, 100});
    IZRObject* transition = linkTransition(clips[0], 20);
    editor->removeClipAt(1, true);
    EXPECT_EQ(deleted, (std::vector<IZRObject*>{transition, clips[1]}));
    EXPECT_EQ(editor->transitionOf(0), nullptr);
    EXPECT_EQ(endPosition(), 100);
}

// The 50-frame title at 250 ends at 299. Deleting clip 2 without trimming keeps the title and
// leaves the end at 300, yet the appended clip starts right after clip 1 at 200.
TEST_F(ZRVeskEditorChain, AppendingAfterADeletionWithoutTrimmingLeavesNoGap) {
    const std::vector<IZRObject*> clips = chainOf({100, 100, 100});
    IZRObject* late = title(50);
    ASSERT_TRUE(editor->insertTitle(pos(250), late));
    editor->select(2);
    editor->deleteSelected(false);
    EXPECT_EQ(end(late), 299);
    EXPECT_EQ(endPosition(), 300);
    IZRObject* appended = solid(40);
    ASSERT_TRUE(editor->insertClip(appended, 2));
    EXPECT_EQ(start(appended), 200);
}

// Each case starts from a fresh four-clip chain, because selectAll followed by
// deleteSelected(true) empties the editor. An empty selection leaves the order unchanged, and an
// index past the end appends the moved clips.
TEST_F(ZRVeskEditorChain, MovesClipsAndTheSelection) {
    struct Case {
        std::vector<int> selected;
        int index;
        std::vector<int> order; // the old indices in their new order
    };
    const Case cases[] = {
        {{0}, 2, {1, 2, 0, 3}},    {{3}, 0, {3, 0, 1, 2}},    {{1}, 9, {0, 2, 3, 1}},
        {{0, 2}, 3, {1, 0, 2, 3}}, {{1, 3}, 0, {1, 3, 0, 2}}, {{0, 1}, 9, {2, 3, 0, 1}},
        {{1, 2}, 1, {0, 1, 2, 3}}, {{}, 1, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("moving to " + std::to_string(c.index));
        editor->selectAll();
        editor->deleteSelected(true);
        const std::vector<IZRObject*> clips = chainOf({10, 20, 30, 40});
        for (int i : c.selected)
            editor->select(i);
        editor->moveSelected(c.index);
        std::vector<IZRObject*> expected;
        for (int i : c.order)
            expected.push_back(clips[size_t(i)]);
        EXPECT_EQ(chain(), expected);
        expectChain("after the move");
    }
    // The only clip of a chain stays where it is.
    editor->selectAll();
    editor->deleteSelected(true);
    IZRObject* only = chainOf({10}).front();
    editor->select(0);
    editor->moveSelected(1);
    EXPECT_EQ(chain(), std::vector<IZRObject*>{only});

    const std::vector<IZRObject*> clips = chainOf({20, 30});
    // After two clips are appended the chain is only, a, b; moving only to index 2 leaves it
    // between them.
    editor->moveClip(only, 2);
    EXPECT_EQ(chain(), (std::vector<IZRObject*>{clips[0], only, clips[1]}));
}

// Clips 2 and 0 are selected in that order, but the copies are inserted at index 1 in chain order:
// the 10-frame copy first, then the 30-frame one. The copies come in unselected, and the two
// originals stay selected.
TEST_F(ZRVeskEditorChain, CopiesTheSelectionInChainOrder) {
    const std::vector<IZRObject*> clips = chainOf({10, 20, 30});
    editor->select(2);
    editor->select(0);
    editor->copySelected(1);
    const std::vector<IZRObject*> now = chain();
    ASSERT_EQ(now.size(), 5u);
    EXPECT_EQ(frames(now[1]->duration()), 10);
    EXPECT_EQ(frames(now[2]->duration()), 30);
    EXPECT_EQ(now[3], clips[1]);
    EXPECT_FALSE(editor->isSelected(1));
    EXPECT_FALSE(editor->isSelected(2));
    EXPECT_EQ(editor->selectedCount(), 2);
    // Past the end the copies are appended.
    editor->copySelected(99);
    EXPECT_EQ(editor->objectCount(), 7);
}

// A duplicate gets a new record of the same kind: unselected, number -1 and on no track. An object
// with no record is duplicated without one.
TEST_F(ZRVeskEditorChain, DuplicatesGetFreshRecordsOfTheirKind) {
    IZRObject* clip = chainOf({10}).front();
    chainlinks::clip(clip)->setSelected(true);
    IZRObject* copy = editor->duplicateObject(clip);
    ZRVideoUserData* record = chainlinks::clip(copy);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->isSelected());
    EXPECT_EQ(record->number, -1);
    EXPECT_EQ(copy->trackNumber(true), 0);
    IZRObject* titleCopy = editor->duplicateObject(title(5));
    EXPECT_EQ(ZRUserData::of(titleCopy)->kind, ZRUserData::Title);
    IZRObject* bare = solid(5);
    EXPECT_EQ(ZRUserData::of(editor->duplicateObject(bare)), nullptr);
}

// The copy's record points to the copy's own effect, which is first in the copy's effect list, and
// not to the original's effect.
TEST_F(ZRVeskEditorChain, DuplicateOfAClipWithAnEffectKnowsTheCopysEffect) {
    IZRObject* clip = chainOf({10}).front();
    ZREffect* effect = factory()->createEffect("Video Effect", "Colour", "Test Invert");
    if (!effect) GTEST_SKIP() << "no effect module in this build";
    clip->addEffect(effect);
    chainlinks::clip(clip)->effect = effect;
    IZRObject* copy = editor->duplicateObject(clip);
    ZREffect* copied = chainlinks::clip(copy)->effect;
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, effect);
    EXPECT_EQ(copy->effectList()->find(copied), 0);
}

TEST_F(ZRVeskEditorChain, SelectionByRange) {
    chainOf({10, 10, 10, 10});
    struct Case {
        int from, to;
        int selected;
    };
    // Each range is checked against the four clips: 2..5 and -1..2 reach outside the chain and
    // 3..1 runs backwards, and all three select nothing. 1..2 selects two clips and 0..3 selects
    // all four.
    for (const Case& c :
         {Case{2, 5, 0}, Case{-1, 2, 0}, Case{1, 2, 2}, Case{0, 3, 4}, Case{3, 1, 0}}) {
        editor->clearAllSelections();
        editor->selectRange(c.from, c.to);
        EXPECT_EQ(editor->selectedCount(), c.selected) << c.from << ".." << c.to;
    }
    // Selecting 0..3 and then deselecting 1..2 leaves 0 and 3 selected; inverting that selects 1
    // and 2.
    editor->selectRange(0, 3);
    editor->deselectRange(1, 2);
    EXPECT_TRUE(editor->isSelected(0));
    EXPECT_FALSE(editor->isSelected(1));
    editor->invertSelection();
    EXPECT_EQ(editor->selectedCount(), 2);
    EXPECT_TRUE(editor->isSelected(2));
    EXPECT_FALSE(editor->isSelected(9));
}

// Clips start at 0, 100 and 101, and the 39-frame transition pulls clip 3 to 101+100-39=162. Frame
// 150 is 49 of clip 2's 99 steps, and frame 99 is the last of clip 0, which gives fraction 1.0.
TEST_F(ZRVeskEditorChain, LocatesPositionsWithinClips) {
    const std::vector<IZRObject*> clips = chainOf({100, 1, 100, 40});
    linkTransition(clips[2], 39);
    // Clip 3 (40 frames, 162..201) lies under the transition from clip 2 but for its last frame.
    struct Case {
        int at;
        bool found;
        int index;
        double fraction;
    };
    const Case cases[] = {
        {0, true, 0, 0.0},           {99, true, 0, 1.0},  {100, true, 1, 0.0},
        {150, true, 2, 49.0 / 99.0}, {201, true, 3, 0.0}, {202, false, -1, 0.0},
        {500, false, -1, 0.0},
    };
    for (const Case& c : cases) {
        int index = 42;
        double fraction = 42.0;
        EXPECT_EQ(editor->locatePosition(pos(c.at), &index, &fraction), c.found) << c.at;
        EXPECT_EQ(index, c.index) << c.at;
        EXPECT_DOUBLE_EQ(fraction, c.fraction) << c.at;
    }
    IZRPos* out = pos(0);
    // Fraction 0.5 of clip 2 lands at frame 151, its start at 101 plus 50.
    seekToObjectStart(clips[2], 0.5, out);
    EXPECT_EQ(frames(out), 101 + 50);
}

// The storyboard's seek names a clip's frames with the engine's own positions: fraction 0 its
// first frame (a clip after 1,500 frames at 29.97 starts at 00:00:50.01, half a frame past a
// whole millisecond), step k of its last frame its frame k, and 1 its last frame.
TEST_F(ZRVeskEditorChain, SeekingIntoAClipNamesEachOfItsFrames) {
    // Each range starts a new project at its own frame rate; the 1500-frame clip in front puts the
    // tested clip's first frame at 1500.
    for (const framefractions::Range& range : framefractions::kRanges) {
        SCOPED_TRACE(framefractions::nameOf(range));
        editor->newProject();
        settings()->setDoubleSetting("Framerate", range.rate);
        const std::vector<IZRObject*> clips = chainOf({1500, range.frames});
        ASSERT_EQ(zrFrameOf(clips[1]->startPos()), 1500);
        IZRPos* out = factory()->createPos();
        seekToObjectStart(clips[0], 0.0, out);
        EXPECT_EQ(zrFrameOf(out), 0);
        seekToObjectStart(clips[1], 0.0, out);
        EXPECT_EQ(zrFrameOf(out), 1500);
        framefractions::expectEveryStep(range, [&](double fraction) {
            seekToObjectStart(clips[1], fraction, out);
            return zrFrameOf(out) - 1500;
        });
        // The pos made with createPos is handed back to the factory before the next range.
        factory()->destroyPos(out);
        // A fatal failure inside expectEveryStep's callback does not return from the test, so the
        // loop stops here instead.
        if (HasFatalFailure()) return;
    }
}

// Inserting three clips counts three changes, and moving two selected clips or deleting all of
// them counts one each. Afterwards "Pause Background Rendering" reads 0, so no edit leaves
// rendering paused.
TEST_F(ZRVeskEditorChain, EachEditPausesRenderingAndTellsOnce) {
    ASSERT_TRUE(settings()->setIntSetting("Enable Background Rendering", 1));
    changes = 0;
    const std::vector<IZRObject*> clips = chainOf({30, 30, 30});
    EXPECT_EQ(changes, 3);
    editor->select(0);
    editor->select(2);
    editor->moveSelected(1);
    EXPECT_EQ(changes, 4);
    editor->selectAll();
    editor->deleteSelected(true);
    EXPECT_EQ(changes, 5);
    int paused = -1;
    settings()->getIntSetting("Pause Background Rendering", &paused);
    EXPECT_EQ(paused, 0);
    // Background rendering is switched back off so later tests do not inherit it.
    settings()->setIntSetting("Enable Background Rendering", 0);
}

// A ZRVeskEditor built without a timeline refuses inserts and answers nothing or null. Deleting,
// moving, trimming and thumbnail calls change nothing, so the clip stays on track 0.
TEST_F(ZRVeskEditorChain, WithoutATimelineEverythingAnswersNothing) {
    ZRVeskEditor bare;
    IZRObject* clip = solid(10);
    EXPECT_FALSE(bare.insertClip(clip, 0));
    EXPECT_FALSE(bare.insertTitle(pos(0), clip));
    EXPECT_EQ(bare.duplicateObject(clip), nullptr);
    EXPECT_EQ(bare.objectCount(), 0);
    EXPECT_EQ(bare.objectAt(0), nullptr);
    EXPECT_EQ(bare.endPosition(), nullptr);
    EXPECT_EQ(bare.clipAtPosition(pos(0)), nullptr);
    bare.deleteSelected(true);
    bare.moveSelected(0);
    bare.trimTracksToEnd();
    bare.updateThumbnail(clip);
    EXPECT_EQ(clip->trackNumber(true), 0);
}
