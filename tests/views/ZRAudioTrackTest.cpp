/*
 * Tests the audio track headers and what they write to the engine: the switch that opens a track's
 * volume row, the level knob, the speaker that mutes, the notices of a changed project, the
 * tooltips, the settings read for a new project, how the clip-audio track maps onto the chain, and
 * drag-enter of audio files. Each test builds on the TracksTest view of six tracks. Audio1 speaks
 * for engine tracks 1 and 3, Audio2 for 10 and Audio3 for 11, as the cases here check. Drops are
 * counted through the counting module's open sources.
 */
#include "tests/views/TracksFixture.h"

#include "classes/widgets/ZRPushButton.h"
#include "editor/ZRUserData.h"
#include "platform/system/SystemPaths.h"

#include <QFile>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>

#include <dlfcn.h>

using namespace viewstest;

namespace {

class ZRAudioTrackTest : public TracksTest {
protected:
    // Reads the engine's "Mute Track" setting for an engine track number. A failed read leaves -1,
    // which counts as muted and also fails the expectation.
    bool muted(int track) {
        int value = -1;
        EXPECT_TRUE(settings()->getIntPairSetting("Mute Track", &track, &value));
        return value != 0;
    }
    // The -9.0 start lies outside the -1..1 range the knob writes, so a failed read cannot pass
    // for a real level.
    double level(int track) {
        double value = -9.0;
        EXPECT_TRUE(settings()->getIndexedDoubleSetting("Track Audio Level", &track, &value));
        return value;
    }
    // A press and release at one point with no move between, so the track sees a click and not a
    // drag.
    void click(ZRAudioTrack* t, QPoint p) {
        press(t, p);
        release(t, p);
    }
    // URL mime data for `names` as files in `dir`. The caller owns it, as the tests do with
    // unique_ptr.
    QMimeData* urls(const QStringList& names) { return urlData(mediaFiles(dir, names)); }

    /// How many files the module tree's counting module holds open now.
    static int openSources() {
        // The counting module is found next to this code's own binary, located through the address
        // of a static. The statics make dlopen and dlsym run once per process.
        static const int anchor = 0;
        static void* library =
            dlopen((platform::folderOfAddress(&anchor) + "modulefixture/PlugIns/import/counting.so")
                       .toUtf8()
                       .constData(),
                   RTLD_NOW);
        using Function = void (*)(int*, int*);
        static auto read =
            library ? reinterpret_cast<Function>(dlsym(library, "countingSessions")) : nullptr;
        // The module fills both counts, and only the live count is returned. It stays -1 when the
        // library or its symbol is missing, which fails the `>= 3` check below.
        int opened = 0, live = -1;
        if (read) read(&opened, &live);
        return live;
    }

    // The folder the dropped media files are made in, removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(ZRAudioTrackTest, TheSwitchOpensAndClosesTheRow) {
    ZRAudioTrack* a2 = audio(Audio2);
    EXPECT_EQ(a2->sizeHint().height(), ZRAudioTrack::kClosedHeight);
    const int below = view->trackAt(Audio3)->trackRect().top();
    click(a2, a2->switchArea().center());
    EXPECT_TRUE(a2->isOpen());
    EXPECT_EQ(a2->sizeHint().height(), ZRAudioTrack::kOpenHeight);
    EXPECT_EQ(a2->trackRect().height(), ZRAudioTrack::kOpenHeight);
    EXPECT_EQ(a2->headerRect().height(), ZRAudioTrack::kOpenHeight);
    // Opening pushes the next track down by 20 px, and closing puts it back exactly where it was.
    EXPECT_EQ(view->trackAt(Audio3)->trackRect().top(), below + 20);
    click(a2, a2->switchArea().center());
    EXPECT_FALSE(a2->isOpen());
    EXPECT_EQ(view->trackAt(Audio3)->trackRect().top(), below);
}

TEST_F(ZRAudioTrackTest, TheKnobStopsAtBothEndsAndWritesTheLevel) {
    struct Case {
        const char* name;
        int index;
        std::vector<int> tracks;
    };
    // Each case pairs a header with the engine tracks whose level it must write.
    const Case cases[] = {{"AUDIO1", Audio1, {1, 3}}, {"AUDIO2", Audio2, {10}}};
    for (const Case& c : cases) {
        ZRAudioTrack* t = audio(c.index);
        // The knob exists only while the row is open.
        click(t, t->switchArea().center());
        ASSERT_TRUE(t->isOpen()) << c.name;
        const QRect slider = t->sliderArea();
        const QPoint knob = t->knobArea().center();
        // At level 0.0 the knob sits on the slider's middle pixel: a slider at x 100 and 80 wide
        // puts it at 140.
        EXPECT_EQ(knob.x(), slider.left() + slider.width() / 2) << "0.0 is the middle";
        press(t, knob);
        // Going 50 px past either end clamps the level to -1.0 or 1.0 rather than overshooting.
        move(t, QPoint(slider.left() - 50, knob.y()));
        EXPECT_DOUBLE_EQ(t->level(), -1.0) << c.name;
        for (int track : c.tracks)
            EXPECT_DOUBLE_EQ(level(track), -1.0) << c.name << track;
        move(t, QPoint(slider.right() + 50, knob.y()));
        EXPECT_DOUBLE_EQ(t->level(), 1.0) << c.name;
        move(t, knob);
        EXPECT_DOUBLE_EQ(t->level(), 0.0) << c.name;
        release(t, knob);
        // Released: moving on no longer drags.
        move(t, QPoint(slider.right() + 50, knob.y()), Qt::NoButton);
        // Once released, a buttonless move past the right end leaves the level at 0.0.
        EXPECT_DOUBLE_EQ(t->level(), 0.0) << c.name;
        for (int track : c.tracks)
            EXPECT_DOUBLE_EQ(level(track), 0.0) << c.name << track;
    }
    // Engine track 11 belongs to Audio3, which neither case touched, so its level must stay at
    // 0.0.
    EXPECT_DOUBLE_EQ(level(11), 0.0);
}

TEST_F(ZRAudioTrackTest, TheSpeakerMutesTheTracksItSpeaksFor) {
    struct Case {
        const char* name;
        int index;
        std::vector<int> muted, untouched;
    };
    const Case cases[] = {{"AUDIO1", Audio1, {1, 3}, {10, 11}},
                          {"AUDIO2", Audio2, {10}, {1, 3, 11}}};
    for (const Case& c : cases) {
        ZRAudioTrack* t = audio(c.index);
        // The speaker's pixels before the click, to compare against once it is muted.
        const QImage heard = view->grab().toImage().copy(t->speakerArea());
        click(t, t->speakerArea().center());
        EXPECT_TRUE(t->isMuted()) << c.name;
        // The speaker clicked shows the state it set, not only the note beside it.
        QEvent leave(QEvent::Leave);
        // Ending the hover first means any difference in the picture comes from the mute state,
        // not from the hover highlight.
        t->leaveEvent(&leave);
        EXPECT_NE(view->grab().toImage().copy(t->speakerArea()), heard) << c.name;
        for (int track : c.muted)
            EXPECT_TRUE(muted(track)) << c.name << track;
        for (int track : c.untouched)
            EXPECT_FALSE(muted(track)) << c.name << track;
        click(t, t->speakerArea().center());
        EXPECT_FALSE(t->isMuted()) << c.name;
        for (int track : c.muted)
            EXPECT_FALSE(muted(track)) << c.name << track;
    }
}

// The header's icons say what they are: the two column heads, and each audio track's switch,
// speaker, note and (open) volume slider, the speaker and the note with the track's state.
// The speaker and the knob change what a project file holds: each change is a change of the
// project, told by the editor (the window then asks before closing).
TEST_F(ZRAudioTrackTest, MutingAndTheLevelChangeTheProject) {
    int changes = 0;
    // Counts every projectChanged signal; the counter is reset before each step so each step is
    // counted alone.
    QObject::connect(editor.get(), &ZRVeskEditor::projectChanged, [&] { ++changes; });
    for (int index : {Audio1, Audio2}) {
        ZRAudioTrack* t = audio(index);
        changes = 0;
        click(t, t->speakerArea().center());
        // One speaker click makes exactly one change.
        EXPECT_EQ(changes, 1) << index;
        click(t, t->switchArea().center());
        ASSERT_TRUE(t->isOpen());
        changes = 0;
        const QPoint knob = t->knobArea().center();
        press(t, knob);
        move(t, knob - QPoint(6, 0));
        release(t, knob - QPoint(6, 0));
        // A 6 px knob drag may send a change per move and release, so only at least one is
        // required.
        EXPECT_GE(changes, 1) << index;
        EXPECT_LT(t->level(), 0.0) << index;
        // Closes the row again, leaving the track as it was found.
        click(t, t->switchArea().center());
    }
}

TEST_F(ZRAudioTrackTest, HeaderIconsHaveToolTips) {
    ZRAudioTrack* t = audio(Audio2);
    const QRect speaker = t->speakerArea();
    const QPoint note(speaker.right() + 4, speaker.center().y());
    // The two 24-pixel heads stand left of the ruler.
    const QPoint heads(view->rulerRect().left() - 36, view->rulerRect().center().y());
    const struct {
        const char* what;
        QPoint at;
        bool muted;
        const char* tip;
    } cases[] = {
        {"speaker head", heads, false,
         "Mute: each sound track's speaker turns its sound off and on"},
        {"note head", heads + QPoint(24, 0), false, "Sound: the note of a muted track turns red"},
        {"switch", t->switchArea().center(), false, "Show the volume slider"},
        {"speaker", speaker.center(), false, "Mute this track"},
        {"speaker, muted", speaker.center(), true, "Muted: click to hear this track"},
        {"note", note, false, "This track is heard"},
        {"note, muted", note, true, "This track is muted"},
        {"the track's name", t->headerRect().topLeft() + QPoint(4, 4), false, ""},
    };
    for (const auto& c : cases) {
        // The speaker is clicked only when its state differs from the case's, so each row is
        // checked in the state it names.
        if (t->isMuted() != c.muted) click(t, speaker.center());
        EXPECT_EQ(view->toolTipAt(c.at), QString::fromUtf8(c.tip)) << c.what;
    }
    click(t, t->switchArea().center());
    ASSERT_TRUE(t->isOpen());
    EXPECT_EQ(view->toolTipAt(t->switchArea().center()), QStringLiteral("Hide the volume slider"));
    EXPECT_EQ(view->toolTipAt(t->sliderArea().center()), QStringLiteral("Volume of this track"));
    // The pointer resting there shows it.
    QHelpEvent help(QEvent::ToolTip, t->sliderArea().center(),
                    view->mapToGlobal(t->sliderArea().center()));
    // A real ToolTip help event shows the text in QToolTip, beyond what toolTipAt answers.
    QCoreApplication::sendEvent(view.get(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Volume of this track"));
    // Hides the shown tooltip again.
    QToolTip::hideText();
    // The greyed marker tool says it is not available.
    EXPECT_EQ(view->toolButton(4)->toolTip(), QStringLiteral("Markers (not available)"));
    EXPECT_FALSE(view->toolButton(4)->isEnabled());
}

TEST_F(ZRAudioTrackTest, SettingsAreReadFromTheEngineForANewProject) {
    // The engine settings are changed before the new project, so the headers must read them rather
    // than keep their own state.
    settings()->setIndexedDoubleSetting("Track Audio Level", 11, 0.5);
    settings()->setIntPairSetting("Mute Track", 11, 1);
    settings()->setIntPairSetting("Mute Track", 1, 1);
    view->slotNewProject();
    EXPECT_DOUBLE_EQ(audio(Audio3)->level(), 0.5);
    EXPECT_TRUE(audio(Audio3)->isMuted());
    // Audio1 shows muted because its engine track 1 is muted, even though track 3 is not.
    EXPECT_TRUE(audio(Audio1)->isMuted());
    // Engine track 10 was never set, so Audio2 stays heard.
    EXPECT_FALSE(audio(Audio2)->isMuted());
}

// Three 50-frame clips fill frames 0-49, 50-99 and 100-149, so frames 25, 75 and 125 are their
// middles. The middle clip has no sound.
TEST_F(ZRAudioTrackTest, TheClipAudioTrackShowsTheChainsSoundOnly) {
    addClips(1);
    addClips(1, "silent");
    addClips(1);
    ZRAudioTrack* a1 = audio(Audio1);
    EXPECT_EQ(a1->objectAt(at(Audio1, 25), nullptr), editor->objectAt(0));
    // A clip without sound leaves a gap, though the video track shows it.
    EXPECT_EQ(a1->objectAt(at(Audio1, 75), nullptr), nullptr);
    EXPECT_EQ(video()->objectAt(at(Video, 75), nullptr), editor->objectAt(1));
    EXPECT_EQ(a1->objectAt(at(Audio1, 125), nullptr), editor->objectAt(2));
    EXPECT_EQ(a1->firstObject(), editor->objectAt(0));
    // Stepping through the objects still reaches the silent clip, though no point on the track
    // finds it.
    EXPECT_EQ(a1->nextObject(), editor->objectAt(1));
    // The index matches the clip's place in the chain.
    EXPECT_EQ(a1->indexOfObject(editor->objectAt(2)), 2);
    // Selecting through the clip-audio track selects the clip.
    a1->setObjectSelected(editor->objectAt(2), true);
    EXPECT_TRUE(video()->isObjectSelected(editor->objectAt(2)));
    (void)view->grab();
}

TEST_F(ZRAudioTrackTest, AudioFilesEnterFreeTracksOnlyWithSound) {
    addClips(3);
    ZRAudioTrack* a2 = audio(Audio2);
    // The three clips already hold sources open, so the count is taken as a baseline.
    const int open = openSources();
    ASSERT_GE(open, 3);
    {
        const std::unique_ptr<QMimeData> data(urls({"music.avi"}));
        QDragEnterEvent enter(at(Audio2, 10), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        a2->DragEnterEvent(&enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(a2->mouseState(), 6);
        ASSERT_NE(a2->dropObject(), nullptr);
        ZRUserData* record = ZRUserData::of(a2->dropObject());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, ZRUserData::Audio);
        // Entering made an audio object, which opens one more source.
        EXPECT_EQ(openSources(), open + 1);
        QDragLeaveEvent leave;
        a2->DragLeaveEvent(&leave);
        EXPECT_EQ(openSources(), open) << "the object the drag made goes with it";
    }
    {
        const std::unique_ptr<QMimeData> data(urls({"speech silent.avi"}));
        QDragEnterEvent enter(at(Audio2, 10), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        a2->DragEnterEvent(&enter);
        // A file without sound is refused on entering.
        EXPECT_FALSE(enter.isAccepted()) << "no sound";
        EXPECT_EQ(a2->dropObject(), nullptr);
        // The object built to test it is released at once, and the track stays idle.
        EXPECT_EQ(openSources(), open) << "its object is destroyed";
        EXPECT_EQ(a2->mouseState(), 0);
    }
    {
        // The clip-audio track takes no drags at all.
        const std::unique_ptr<QMimeData> data(urls({"more.avi"}));
        QDragEnterEvent enter(at(Audio1, 10), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        audio(Audio1)->DragEnterEvent(&enter);
        EXPECT_FALSE(enter.isAccepted());
        EXPECT_EQ(audio(Audio1)->dropObject(), nullptr);
    }
}

TEST_F(ZRAudioTrackTest, HoverFollowsThePointerAndEndsWithTheLeave) {
    ZRAudioTrack* a3 = audio(Audio3);
    // The row is opened first, so hover is checked on an open header.
    click(a3, a3->switchArea().center());
    const QImage plain = view->grab().toImage();
    // A move with no button held only hovers over the speaker.
    move(a3, a3->speakerArea().center(), Qt::NoButton);
    const QImage hovered = view->grab().toImage();
    EXPECT_NE(hovered.copy(a3->speakerArea()), plain.copy(a3->speakerArea()));
    QEvent leave(QEvent::Leave);
    a3->leaveEvent(&leave);
    // The leave event restores the speaker's unhovered pixels exactly.
    EXPECT_EQ(view->grab().toImage().copy(a3->speakerArea()), plain.copy(a3->speakerArea()));
}

} // namespace
