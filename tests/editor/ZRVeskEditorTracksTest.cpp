// The editor's objects off the chain: titles, free audio, deleting the selection, keeping the
// other tracks within the chain, and the clips' thumbnails.
#include "engine/api/IZRImage.h"
#include "tests/editor/EditorFixture.h"

#include <QColor>

#include <algorithm>

using editorfixture::frames;

// Fixture for the tests below; positions and lengths are given in frames, and the fixture's
// deleted list records every object the editor has deleted.
class ZRVeskEditorTracks : public EditorTest {
protected:
    // Inserts a title of the given length at a frame position and expects the insert to succeed,
    // but returns the object even if it failed.
    IZRObject* titleAt(int at, int length) {
        IZRObject* object = title(length);
        EXPECT_TRUE(editor->insertTitle(pos(at), object));
        return object;
    }
    bool wasDeleted(IZRObject* object) {
        return std::find(deleted.begin(), deleted.end(), object) != deleted.end();
    }
};

// Three 100-frame clips make the edit run from 0 to 299, and four titles occupy 10-39, 50-79,
// 260-279 and 280-294.
TEST_F(ZRVeskEditorTracks, TitleDroppedOnATitlePushesTheRestAndTheEndCutsThem) {
    chainOf({100, 100, 100});
    IZRObject* first = titleAt(10, 30);
    IZRObject* second = titleAt(50, 30);
    IZRObject* third = titleAt(260, 20);
    IZRObject* fourth = titleAt(280, 15);
    IZRObject* dropped = title(30);
    // Frame 60 falls inside the second title, so the dropped title takes that title's start (50)
    // and everything from there on moves 30 frames later.
    ASSERT_TRUE(editor->insertTitle(pos(60), dropped));
    EXPECT_EQ(start(dropped), 50);
    EXPECT_EQ(start(first), 10);
    EXPECT_EQ(start(second), 80);
    // The third title moves from 260 to 290; its 20 frames would end at 309, so it is cut to end
    // at 299, leaving 10 frames. The fourth moves from 280 to 310, wholly past the end.
    EXPECT_EQ(start(third), 290);
    EXPECT_EQ(end(third), 299) << "cut at the end of the edit";
    EXPECT_EQ(frames(third->duration()), 10);
    EXPECT_EQ(deleted, std::vector<IZRObject*>{fourth}) << "pushed past the end";
    EXPECT_EQ(editor->titleAt(pos(55)), dropped);
}

// A rejected title is not placed on a track (track number stays 0); a title longer than the whole
// chain is rejected rather than cut.
TEST_F(ZRVeskEditorTracks, TitlesThatCannotBePlacedAnswerFalse) {
    EXPECT_FALSE(editor->insertTitle(pos(0), title(10))) << "an empty chain";
    chainOf({100});
    IZRObject* tooLong = title(101);
    EXPECT_FALSE(editor->insertTitle(pos(0), tooLong));
    EXPECT_EQ(tooLong->trackNumber(true), 0);
    EXPECT_FALSE(editor->insertTitle(pos(100), title(10))) << "at the end, no title track yet";
    // Starting at the last frame, 99, the 30-frame title is cut to the single frame left.
    IZRObject* last = titleAt(99, 30);
    EXPECT_EQ(frames(last->duration()), 1);
    // With a title track: the clean-up deletes a title dropped at the end.
    IZRObject* atEnd = title(10);
    EXPECT_FALSE(editor->insertTitle(pos(100), atEnd));
    EXPECT_TRUE(wasDeleted(atEnd));
    // Track 4 is the title track, and it still holds only the one-frame title.
    EXPECT_EQ(count(4, true), 1);
}

// Audio inserted before any clip exists is not placed on track 10.
TEST_F(ZRVeskEditorTracks, FreeAudioKeepsOnlyItsSound) {
    editor->insertAudioObject(pos(0), 10, audio(30));
    EXPECT_EQ(count(10, false), 0) << "an empty chain takes none";
    chainOf({100});
    IZRObject* music = audio(30);
    editor->insertAudioObject(pos(20), 10, music);
    // Free audio sits on an audio track (10) and has no video track (0).
    EXPECT_EQ(music->trackNumber(false), 10);
    EXPECT_EQ(music->trackNumber(true), 0);
    EXPECT_EQ(start(music), 20);
    // Index 0 finds the music on track 10; indexes 1 and 2 find nothing.
    EXPECT_EQ(editor->audioTrackObject(0, 0), music);
    EXPECT_EQ(editor->audioTrackObject(1, 0), nullptr);
    EXPECT_EQ(editor->audioTrackObject(2, 0), nullptr);
}

// The title covers 50-79 with marks 0 and 30.
TEST_F(ZRVeskEditorTracks, TrimmingATrackObjectMovesItsMarks) {
    chainOf({100});
    IZRObject* object = titleAt(50, 30);
    // The start moves by 60-50=10, so mark in becomes 10; the 10 frames 60-69 put mark out at
    // 10+10=20.
    editor->trimTrackObject(object, pos(60), pos(69));
    EXPECT_EQ(start(object), 60);
    EXPECT_EQ(end(object), 69);
    EXPECT_EQ(frames(object->markIn()), 10);
    EXPECT_EQ(frames(object->markOut()), 20);
    // Widening again works from the source: mark in 55-50=5, and 25 frames give mark out 5+25=30.
    editor->trimTrackObject(object, pos(55), pos(79));
    EXPECT_EQ(frames(object->markIn()), 5);
    EXPECT_EQ(frames(object->markOut()), 30);
    EXPECT_EQ(start(object), 55);
}

// The music on track 11 covers 190-249, the overlapping title 180-229, and the title after it
// 250-279.
TEST_F(ZRVeskEditorTracks, DeletingTheLastClipCutsTheOtherTracks) {
    chainOf({100, 100, 100});
    IZRObject* kept = titleAt(50, 30);
    IZRObject* overlapping = titleAt(180, 50);
    IZRObject* after = titleAt(250, 30);
    IZRObject* music = audio(60);
    editor->insertAudioObject(pos(190), 11, music);
    editor->select(2);
    // Removing the third clip moves the end to 200. Objects reaching past 199 are cut there, and
    // objects starting at or after it are deleted.
    editor->deleteSelected(true);
    EXPECT_EQ(endPosition(), 200);
    EXPECT_EQ(end(kept), 79);
    EXPECT_EQ(start(overlapping), 180);
    EXPECT_EQ(end(overlapping), 199);
    EXPECT_EQ(end(music), 199);
    EXPECT_TRUE(wasDeleted(after));
    EXPECT_FALSE(wasDeleted(kept));
}

// With nothing selected, deleteSelected still empties each clip's dictionary and counts as one
// change. Resetting changes makes the count cover only this call.
TEST_F(ZRVeskEditorTracks, DeletingNothingOnlyEmptiesTheDictionaries) {
    const std::vector<IZRObject*> clips = chainOf({100, 100});
    IZRObject* late = titleAt(150, 50);
    chainlinks::clip(clips[0])->dictionary.insert(1, 2);
    changes = 0;
    editor->deleteSelected(false);
    EXPECT_TRUE(chainlinks::clip(clips[0])->dictionary.isEmpty());
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(end(late), 199);
    EXPECT_EQ(chain(), clips);
    EXPECT_EQ(endPosition(), 200);
    EXPECT_EQ(changes, 1);
}

// The 20-frame transition overlaps the second and third clips, so the third clip starts at 180
// until the transition goes.
TEST_F(ZRVeskEditorTracks, DeletesSelectedTransitionsTitlesAndAudio) {
    const std::vector<IZRObject*> clips = chainOf({100, 100, 100});
    IZRObject* transition = linkTransition(clips[1], 20);
    IZRObject* chosen = titleAt(10, 10);
    IZRObject* other = titleAt(40, 10);
    IZRObject* music = audio(20);
    editor->insertAudioObject(pos(0), 10, music);
    ZRUserData::of(transition)->setSelected(true);
    ZRUserData::of(chosen)->setSelected(true);
    ZRUserData::of(music)->setSelected(true);
    editor->deleteSelected(false);
    // Deletions are recorded in this order: transition, then title, then audio.
    EXPECT_EQ(deleted, (std::vector<IZRObject*>{transition, chosen, music}));
    EXPECT_EQ(start(clips[2]), 200) << "re-placed without the transition";
    EXPECT_EQ(other->trackNumber(true), 4);

    // Everything selected: the chain empties and takes every title and free audio with it.
    editor->insertAudioObject(pos(0), 11, audio(20));
    editor->selectAll();
    // The deselected title still goes, because emptying the chain removes every title and every
    // piece of free audio.
    ZRUserData::of(other)->setSelected(false);
    editor->deleteSelected(false);
    EXPECT_TRUE(editor->isEmpty());
    EXPECT_EQ(count(4, true), 0);
    EXPECT_EQ(count(10, false), 0);
    EXPECT_EQ(count(11, false), 0);
    EXPECT_EQ(endPosition(), 0);
}

// Only the two clips count towards selectedCount, though the transition, title and audio are
// marked selected too.
TEST_F(ZRVeskEditorTracks, SelectEverythingReachesEveryKind) {
    const std::vector<IZRObject*> clips = chainOf({100, 100});
    IZRObject* transition = linkTransition(clips[0], 10);
    IZRObject* text = titleAt(10, 10);
    IZRObject* music = audio(20);
    editor->insertAudioObject(pos(0), 10, music);
    editor->selectEverything();
    EXPECT_EQ(editor->selectedCount(), 2);
    for (IZRObject* object : {transition, text, music})
        EXPECT_TRUE(ZRUserData::of(object)->isSelected());
    editor->clearAllSelections();
    EXPECT_EQ(editor->selectedCount(), 0);
    for (IZRObject* object : {transition, text, music})
        EXPECT_FALSE(ZRUserData::of(object)->isSelected());
}

TEST_F(ZRVeskEditorTracks, SingleObjectsDetachAndDelete) {
    const std::vector<IZRObject*> clips = chainOf({100, 100, 100});
    IZRObject* transition = linkTransition(clips[0], 30);
    // Detaching clears the clip's transition and the transition's owner, and removes the 30-frame
    // overlap, so the second clip starts at 100 again.
    editor->detachTransition(transition);
    EXPECT_EQ(editor->transitionOf(0), nullptr);
    EXPECT_EQ(chainlinks::transition(transition)->owner, nullptr);
    EXPECT_EQ(start(clips[1]), 100);
    EXPECT_EQ(transition->trackNumber(true), 2) << "left for the caller";
    editor->deleteTrackObject(transition);
    EXPECT_EQ(deleted, std::vector<IZRObject*>{transition});

    // A chained clip or an attached transition leaves through the chain's own operations.
    IZRObject* second = linkTransition(clips[1], 10);
    // deleteObject removes an attached transition and a chained clip through the chain, which then
    // closes up to 200 frames.
    editor->deleteObject(second);
    EXPECT_EQ(editor->transitionOf(1), nullptr);
    editor->deleteObject(clips[1]);
    EXPECT_EQ(chain(), (std::vector<IZRObject*>{clips[0], clips[2]}));
    EXPECT_EQ(endPosition(), 200);

    IZRObject* text = titleAt(10, 10);
    // A detached title loses its track (0), and deleteObject still deletes it.
    editor->detachObject(text);
    EXPECT_EQ(text->trackNumber(true), 0);
    editor->deleteObject(text);
    EXPECT_TRUE(wasDeleted(text));
}

// A single 20-frame clip; its thumbnails are checked only after waitForThumbnails.
TEST_F(ZRVeskEditorTracks, ThumbnailsOfOneColour) {
    IZRObject* clip = chainOf({20}).front();
    ZRVideoUserData* record = chainlinks::clip(clip);
    waitForThumbnails();
    for (const QImage* image :
         {&record->largeFirstFrame, &record->smallFirstFrame, &record->smallLastFrame}) {
        EXPECT_EQ(image->format(), QImage::Format_RGB32);
        EXPECT_EQ(QColor(image->pixel(image->width() / 2, image->height() / 2)),
                  QColor(40, 80, 120));
    }
    // The large thumbnail is 68x51 and the small ones 40x30 by default.
    EXPECT_EQ(record->largeFirstFrame.size(), QSize(68, 51));
    EXPECT_EQ(record->smallLastFrame.size(), QSize(40, 30));
    // After the small size changes, refreshFrom resizes the small first frame at once. Its pixels
    // are checked only after waiting again, here at the centre of 51x38.
    editor->setSmallThumbSize(QSize(51, 38));
    editor->refreshFrom(clip);
    EXPECT_EQ(record->smallFirstFrame.size(), QSize(51, 38));
    waitForThumbnails();
    EXPECT_EQ(QColor(record->smallFirstFrame.pixel(25, 19)), QColor(40, 80, 120));
}

// The counting import paints each frame with its number (blue the low byte).
TEST_F(ZRVeskEditorTracks, ThumbnailsShowTheFirstAndLastFrames) {
    // Each case imports a counting clip with its own marks and appends it to the chain.
    ASSERT_TRUE(settings()->setDoubleSetting("Framerate", 25.0));
    struct Case {
        int markIn, markOut;
    };
    for (const Case& c : {Case{10, 11}, Case{5, 20}, Case{0, 50}}) {
        IZRObject* clip = factory()->createObject("Import", "Media Import", nullptr, "count.avi");
        ASSERT_NE(clip, nullptr);
        timeline->setObjectMarkOut(clip, pos(c.markOut));
        timeline->setObjectMarkIn(clip, pos(c.markIn));
        ASSERT_TRUE(editor->insertClip(clip, editor->objectCount()));
        ZRVideoUserData* record = chainlinks::clip(clip);
        waitForThumbnails();
        EXPECT_EQ(qBlue(record->largeFirstFrame.pixel(30, 20)), c.markIn);
        EXPECT_EQ(qBlue(record->smallFirstFrame.pixel(20, 15)), c.markIn);
        // The last-frame thumbnail shows frame markOut-1; for Case{5,20} that is frame 19.
        EXPECT_EQ(qBlue(record->smallLastFrame.pixel(20, 15)), c.markOut - 1) << c.markIn;
    }
    // From one clip to another, both included.
    const std::vector<IZRObject*> clips = chain();
    // Painting every small last frame white shows which clips updateThumbnails redraws.
    for (IZRObject* clip : clips)
        chainlinks::clip(clip)->smallLastFrame.fill(Qt::white);
    editor->updateThumbnails(clips[1], clips[2]);
    waitForThumbnails();
    // The first clip lies outside the range and stays white; the third is inside and shows frame
    // 50-1=49.
    EXPECT_EQ(chainlinks::clip(clips[0])->smallLastFrame.pixel(0, 0), QColor(Qt::white).rgb());
    EXPECT_EQ(qBlue(chainlinks::clip(clips[2])->smallLastFrame.pixel(0, 0)), 49);
}
