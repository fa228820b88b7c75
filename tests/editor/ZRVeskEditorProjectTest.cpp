// Projects through the editor: saving, loading what was saved and what other writers made,
// starting empty, importing files, and the format a project publishes.
#include "editor/ZRNotifier.h"
#include "engine/api/IZRImage.h"
#include "engine/api/ZREffect.h"
#include "engine/api/ZREffectList.h"
#include "tests/editor/AppFixture.h"
#include "tests/editor/EditorFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <string>
#include <unistd.h>

using editorfixture::frames;

namespace {

// "hh:mm:ss.ff" at 30 frames a second.
std::string timeText(int frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", frames / 108000, frames / 1800 % 60,
                  frames / 30 % 60, frames % 30);
    return text;
}

/// One object of a project script: a solid clip or, with `fadeTransition`, a transition.
std::string objectText(int n, int track, int at, int length, const std::string& editorData,
                       bool fadeTransition = false) {
    const std::string name = "object" + std::to_string(n);
    std::string text = "integer " + name + "=zrObjectFactory( " +
                       (fadeTransition ? "\"Transition\", \"Basic\", \"Test Fade\", \"\" );\n"
                                       : "\"Solid Color\", \"RGB(10,20,30)\", \"\", \"\" );\n");
    text += "zrSetObjectMarkOut( " + name + ", \"" + timeText(length) + "\" );\n";
    if (!editorData.empty())
        text += "zrObjectAppConfigString( " + name + ", \"<ZR_EDITOR_DATA>$@@$" + editorData +
                "$@@$\" );\n";
    text += "zrInsertObject( " + name + ", " + std::to_string(track) + ", \"" + timeText(at) +
            "\" );\n";
    return text;
}

class RecordingNotifier : public ZRNotifier {
public:
    void critical(const QString& caption, const QString& text) override {
        messages.append(caption + " / " + text);
    }
    QStringList messages;
};

} // namespace

class ZRVeskEditorProject : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        before = ZRNotifier::install(&notifier);
        ASSERT_TRUE(folder.isValid());
        QObject::connect(editor.get(), &ZRVeskEditor::projectLoaded, [this] { ++loads; });
        QObject::connect(editor.get(), &ZRVeskEditor::allObjectsToBeDeleted, [this] { ++clears; });
    }
    void TearDown() override {
        ZRNotifier::install(before);
        EditorTest::TearDown();
    }

    QString path(const QString& name) { return folder.filePath(name); }

    /// Writes a project script and loads it.
    bool loadScript(const std::string& text) {
        const QString file = path("written.zrs");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.data(), qint64(text.size()));
        out.close();
        return editor->loadProject(file);
    }

    IZRObject* fade() {
        return factory()->createObject("Transition", "Basic", "Test Fade", nullptr);
    }

    int length(IZRObject* clip) {
        IZRPos* p = chainlinks::clip(clip)->linkedPosition;
        return p ? frames(p) : 0;
    }

    RecordingNotifier notifier;
    ZRNotifier* before = nullptr;
    QTemporaryDir folder;
    int loads = 0;
    int clears = 0;
};

TEST_F(ZRVeskEditorProject, SavedProjectsLoadBackWithChainTransitionsAndEffects) {
    settings()->setIntPairSetting("Video Dimensions", 720, 576);
    settings()->setIntTripleSetting("Audio Settings", 48000, 16, 2);
    const std::vector<IZRObject*> clips = chainOf({100, 60, 100, 40});
    ASSERT_TRUE(editor->setTransition(0, fade()));
    ASSERT_TRUE(editor->setTransition(2, fade()));
    editor->setTransitionLength(editor->transitionOf(2), pos(0), pos(19));
    ZREffect* effect = factory()->createEffect("Video Effect", "Colour", "Test Invert");
    if (effect) {
        ASSERT_TRUE(editor->setEffect(1, effect));
    }
    IZRObject* caption = title(30);
    ASSERT_TRUE(editor->insertTitle(pos(10), caption));
    const int end = endPosition();
    ASSERT_TRUE(editor->saveProject(path("round.zrs")));

    appState().clipLoadWarnings = 3;
    changes = 0;
    ASSERT_TRUE(editor->loadProject(path("round.zrs")));
    EXPECT_TRUE(notifier.messages.isEmpty());
    EXPECT_EQ(appState().clipLoadWarnings, 0) << "re-armed";
    EXPECT_EQ(changes, 0) << "loading is no change";
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(clears, 1);
    const std::vector<IZRObject*> loaded = chain();
    ASSERT_EQ(loaded.size(), 4u);
    const int durations[] = {100, 60, 100, 40};
    const int transitions[] = {30, 0, 20, 0};
    for (size_t i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames(loaded[i]->duration()), durations[i]);
        EXPECT_EQ(length(loaded[i]), transitions[i]);
        if (transitions[i]) {
            ZRTransitionUserData* link =
                chainlinks::transition(chainlinks::clip(loaded[i])->linkedObject);
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->owner, loaded[i]);
            EXPECT_EQ(link->number, int(i));
        }
        EXPECT_FALSE(chainlinks::clip(loaded[i])->largeFirstFrame.isNull()) << "thumbnails";
    }
    if (effect) {
        ZREffect* reloaded = chainlinks::clip(loaded[1])->effect;
        ASSERT_NE(reloaded, nullptr);
        EXPECT_EQ(loaded[1]->effectList()->find(reloaded), 0);
    }
    EXPECT_EQ(count(4, true), 1);
    EXPECT_EQ(endPosition(), end);
    EXPECT_EQ(editor->objectAt(3), loaded[3]);
}

// A clip whose file is away when the project opens loads as a black stand-in. Saved so, the
// project still names the clip: once the file is back, the clip loads with its cuts, its effect
// and its place, as before the file went away.
TEST_F(ZRVeskEditorProject, AClipWhoseFileWasAwayComesBackAfterASave) {
    const QString media = path("ondisk.avi");
    const QString away = path("away.avi");
    QFile file(media);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    IZRObject* clip = editor->importFile(media);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(editor->insertClip(clip, 0));
    ASSERT_TRUE(editor->insertClip(solid(30), 1));
    editor->setClipMarkIn(clip, pos(10));
    editor->setClipMarkOut(clip, pos(45));
    ZREffect* effect = factory()->createEffect("Video Effect", "Colour", "Test Invert");
    if (effect) {
        effect->setMarkOut(pos(20));
        ASSERT_TRUE(editor->setEffect(0, effect));
    }
    const int effectLength = effect ? frames(effect->duration()) : 0;
    ASSERT_EQ(frames(clip->duration()), 35);
    const QString project = path("trip.zrs");
    ASSERT_TRUE(editor->saveProject(project));

    ASSERT_TRUE(QFile::rename(media, away));
    ASSERT_TRUE(editor->loadProject(project));
    ASSERT_EQ(editor->objectCount(), 2);
    EXPECT_FALSE(editor->objectAt(0)->hasAudio()) << "the stand-in has no sound";
    EXPECT_EQ(frames(editor->objectAt(0)->duration()), 35);
    ASSERT_TRUE(editor->saveProject(project));

    ASSERT_TRUE(QFile::rename(away, media));
    ASSERT_TRUE(editor->loadProject(project));
    ASSERT_EQ(editor->objectCount(), 2);
    IZRObject* back = editor->objectAt(0);
    EXPECT_TRUE(back->hasAudio()) << "the clip itself";
    EXPECT_EQ(frames(back->sourceLength()), 60);
    EXPECT_EQ(frames(back->markIn()), 10);
    EXPECT_EQ(frames(back->markOut()), 45);
    EXPECT_EQ(frames(back->duration()), 35);
    EXPECT_EQ(start(editor->objectAt(1)), 35);
    if (effect) {
        ZREffect* reloaded = chainlinks::clip(back)->effect;
        ASSERT_NE(reloaded, nullptr);
        EXPECT_EQ(frames(reloaded->duration()), effectLength);
    }
}

// An effect whose module is not installed draws nothing: the picture passes as it is, and an
// effect after it still runs.
TEST_F(ZRVeskEditorProject, AMissingEffectDrawsNothingAndTheNextOneStillRuns) {
    if (!factory()->createEffect("Video Effect", "Colour", "Test Invert"))
        GTEST_SKIP() << "the test effect module is not built";
    settings()->setIntPairSetting("Video Dimensions", 64, 48);
    const std::string haze = "zrAddEffect( object1, zrEffectFactory( \"Video Effect\", "
                             "\"Colour\", \"Amber Haze\" ) );\n";
    const std::string invert = "zrAddEffect( object1, zrEffectFactory( \"Video Effect\", "
                               "\"Colour\", \"Test Invert\" ) );\n";
    struct Case {
        const char* what;
        std::string effects;
        QRgb colour;
    };
    const Case cases[] = {
        {"the missing effect alone", haze, qRgb(10, 20, 30)},
        {"then an installed one", haze + invert, qRgb(245, 235, 225)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = objectText(1, 1, 0, 100, "VIDEO$@@$0$@@$0");
        script.insert(script.find("zrInsertObject"), c.effects);
        ASSERT_TRUE(loadScript(script));
        IZRImage* image = timeline->videoAt(pos(50), 0);
        ASSERT_NE(image, nullptr);
        const uchar* pixel = image->pixels() + ptrdiff_t(24) * image->stride() + 32 * 4;
        EXPECT_EQ(qRgb(pixel[2], pixel[1], pixel[0]), c.colour);
        image->unlock();
    }
}

// A sound whose file is away stands in as silence on its own track, with no picture over the
// clips, is saved as the sound it stands for, and comes back as that sound with its file.
TEST_F(ZRVeskEditorProject, ASoundWhoseFileWasAwayIsSilenceOnItsOwnTrack) {
    settings()->setIntPairSetting("Video Dimensions", 64, 48);
    const QString media = path("ondisk sound.wav");
    const QString away = path("away.wav");
    QFile file(media);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    chainOf({150});
    // As the audio track's drop makes it.
    IZRObject* sound = editor->importFile(media);
    ASSERT_NE(sound, nullptr);
    sound->setUserValue(reinterpret_cast<intptr_t>(new ZRAudioUserData()));
    editor->insertAudioObject(pos(0), 10, sound);
    timeline->setObjectMarkOut(sound, pos(45));
    ASSERT_EQ(count(10, false), 1);
    ASSERT_EQ(count(10, true), 0);
    const QString project = path("sound.zrs");
    ASSERT_TRUE(editor->saveProject(project));
    const QByteArray first = [&] {
        QFile saved(project);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    }();

    const auto centre = [this](int frame) {
        IZRImage* image = timeline->videoAt(pos(frame), 0);
        if (!image) return QRgb(0);
        const uchar* pixel = image->pixels() + ptrdiff_t(24) * image->stride() + 32 * 4;
        const QRgb colour = qRgb(pixel[2], pixel[1], pixel[0]);
        image->unlock();
        return colour;
    };
    ASSERT_TRUE(QFile::rename(media, away));
    ASSERT_TRUE(editor->loadProject(project));
    ASSERT_EQ(count(10, false), 1);
    EXPECT_EQ(count(10, true), 0) << "no picture over the clips";
    auto* standIn = static_cast<IZRObject*>(timeline->track(10, false)->first());
    EXPECT_FALSE(standIn->hasVideo());
    EXPECT_TRUE(standIn->hasAudio());
    EXPECT_EQ(frames(standIn->duration()), 45);
    EXPECT_EQ(centre(20), qRgb(40, 80, 120)) << "the clip shows through";
    ASSERT_TRUE(editor->saveProject(project));
    QFile resaved(project);
    ASSERT_TRUE(resaved.open(QIODevice::ReadOnly));
    const QByteArray second = resaved.readAll();
    // The same file but for the time it was written.
    const auto timeless = [](QByteArray text) {
        const qsizetype at = text.indexOf("// Created on ");
        return text.remove(at, text.indexOf('\n', at) - at);
    };
    EXPECT_EQ(timeless(second), timeless(first));

    ASSERT_TRUE(QFile::rename(away, media));
    ASSERT_TRUE(editor->loadProject(project));
    ASSERT_EQ(count(10, false), 1);
    EXPECT_EQ(count(10, true), 0);
    auto* back = static_cast<IZRObject*>(timeline->track(10, false)->first());
    EXPECT_TRUE(back->hasAudio());
    EXPECT_EQ(frames(back->duration()), 45);
}

// A file written without the editor's data places a missing sound on a sound track as the
// engine makes it, a black stand-in: it is silence there all the same, never a black picture
// over the clips.
TEST_F(ZRVeskEditorProject, AMissingSoundOfAHandWrittenProjectIsSilence) {
    settings()->setIntPairSetting("Video Dimensions", 64, 48);
    // The module a sound of that name is made with, asked while the file is there (the test
    // module fails to open any file named "missing").
    const QString file = path("missing.wav");
    QFile sound(file);
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.close();
    const std::string away = QFile::encodeName(file).toStdString();
    const char* suggested = timeline->suggestImportModule(away.c_str());
    const std::string module = suggested ? suggested : "";
    ASSERT_TRUE(QFile::remove(file));
    RecordingWidget window;
    QStringList missing;
    window.onEngineEvent = [&](QEvent* e) {
        const auto* notice = static_cast<ZRLoadFailedEvent*>(e);
        if (e->type() == ZRLoadFailedEvent::kType &&
            notice->what() == ZRLoadFailedEvent::What::Clip)
            missing.append(notice->text());
    };
    appState().mainWindow = &window;
    for (const int track : {10, 11, 6}) {
        SCOPED_TRACE(track);
        missing.clear();
        ASSERT_TRUE(loadScript(
            objectText(1, 1, 0, 300, "") + "integer s=zrObjectFactory( \"Import\", \"" + module +
            "\", \"\", \"" + away + "\" );\nzrSetObjectMarkOut( s, \"00:00:06.00\" );\n" +
            "zrInsertObject( s, " + std::to_string(track) + ", \"00:00:00.00\" );\n"));
        QCoreApplication::processEvents();
        EXPECT_EQ(missing, QStringList{QString::fromStdString(away)});
        EXPECT_EQ(count(track, true), 0) << "no picture over the clips";
        ASSERT_EQ(count(track, false), 1);
        auto* standIn = static_cast<IZRObject*>(timeline->track(track, false)->first());
        EXPECT_FALSE(standIn->hasVideo());
        EXPECT_TRUE(standIn->hasAudio());
        EXPECT_EQ(frames(standIn->startPos()), 0);
        EXPECT_EQ(frames(standIn->duration()), 180);
        IZRImage* image = timeline->videoAt(pos(60), 0);
        ASSERT_NE(image, nullptr);
        const uchar* pixel = image->pixels() + ptrdiff_t(24) * image->stride() + 32 * 4;
        EXPECT_EQ(qRgb(pixel[2], pixel[1], pixel[0]), qRgb(10, 20, 30)) << "the clip shows";
        image->unlock();
    }
    appState().mainWindow = nullptr;
}

TEST_F(ZRVeskEditorProject, ProjectsFromOtherWritersLoadIntoASoundChain) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<int> transitions; // per clip: the transition's length, 0 for none
        int unclaimed;                // objects left unattached on track 2
    };
    const std::string fadeAt70 = objectText(9, 2, 70, 30, "TRANS$@@$-1$@@$", true);
    const Case cases[] = {
        {"no editor data",
         objectText(1, 1, 0, 100, "") + objectText(2, 3, 100, 100, "") +
             objectText(3, 1, 200, 50, ""),
         {0, 0, 0},
         0},
        {"track 3 empty",
         objectText(1, 1, 0, 100, "VIDEO$@@$0$@@$0") +
             objectText(2, 1, 100, 100, "VIDEO$@@$1$@@$0") +
             objectText(3, 1, 200, 100, "VIDEO$@@$2$@@$0"),
         {0, 0, 0},
         0},
        {"records of other kinds on the clip tracks",
         objectText(1, 1, 0, 100, "TITLE$@@$-1$@@$") +
             objectText(2, 3, 100, 100, "AUDIO$@@$-1$@@$"),
         {0, 0},
         0},
        {"a transition index past track 2: the one on the join",
         objectText(1, 1, 0, 100, "VIDEO$@@$0$@@$5") +
             objectText(2, 3, 70, 100, "VIDEO$@@$1$@@$0") + fadeAt70,
         {30, 0},
         0},
        {"a transition index at a clip",
         objectText(1, 1, 0, 100, "VIDEO$@@$0$@@$1") +
             objectText(2, 3, 70, 100, "VIDEO$@@$1$@@$0") +
             objectText(3, 2, 70, 30, "VIDEO$@@$7$@@$0"),
         {0, 0},
         1},
        {"one transition claimed twice",
         objectText(1, 1, 0, 100, "VIDEO$@@$0$@@$1") +
             objectText(2, 3, 70, 100, "VIDEO$@@$1$@@$1") +
             objectText(3, 1, 170, 100, "VIDEO$@@$2$@@$0") + fadeAt70,
         {30, 0, 0},
         0},
        {"a transition after the last clip",
         objectText(1, 1, 0, 100, "VIDEO$@@$0$@@$0") +
             objectText(2, 3, 100, 100, "VIDEO$@@$1$@@$1") +
             objectText(9, 2, 170, 30, "TRANS$@@$-1$@@$", true),
         {0, 0},
         0},
        {"a transition too long for the next clip",
         objectText(1, 1, 0, 100, "VIDEO$@@$0$@@$1") + objectText(2, 3, 50, 20, "VIDEO$@@$1$@@$0") +
             objectText(9, 2, 50, 50, "TRANS$@@$-1$@@$", true),
         {20, 0},
         0},
        {"two clips at one start",
         objectText(1, 3, 0, 40, "VIDEO$@@$0$@@$0") + objectText(2, 1, 0, 50, "VIDEO$@@$0$@@$0"),
         {0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadScript(c.script));
        const std::vector<IZRObject*> clips = chain();
        ASSERT_EQ(clips.size(), c.transitions.size());
        for (size_t i = 0; i < clips.size(); ++i)
            EXPECT_EQ(length(clips[i]), c.transitions[i]) << "clip " << i;
        int unclaimed = 0;
        ZRGuardedList* track2 = timeline->track(2, true);
        for (unsigned i = 0; track2 && i < track2->count(); ++i) {
            ZRTransitionUserData* link =
                chainlinks::transition(static_cast<IZRObject*>(track2->at(i)));
            unclaimed += link && !link->owner ? 1 : 0;
        }
        EXPECT_EQ(unclaimed, c.unclaimed);
        expectChain(c.what);
    }
    EXPECT_TRUE(notifier.messages.isEmpty());
}

// A project written by hand (a function, loops, sprintf, strings joined) with the editor's
// layout but no editor data opens as the engine placed it, each transition on the overlap of
// its join; one the editor must lay anew takes the transitions on its overlaps along, and one
// on no overlap is left out and told instead of staying over an empty track or pulling a clip
// back. A transition whose module is missing holds its join as well. A clip the editor lays
// elsewhere than the file placed it is told.
TEST_F(ZRVeskEditorProject, HandWrittenProjectsKeepTheirPlacesAndTheirTransitions) {
    RecordingWidget window;
    QStringList notices;
    QStringList moved;
    window.onEngineEvent = [&](QEvent* e) {
        const auto* notice = static_cast<ZRLoadFailedEvent*>(e);
        if (e->type() != ZRLoadFailedEvent::kType) return;
        if (notice->what() == ZRLoadFailedEvent::What::StrayTransition)
            notices.append(notice->text());
        if (notice->what() == ZRLoadFailedEvent::What::MovedClip) moved.append(notice->text());
    };
    appState().mainWindow = &window;
    const std::string handWritten = R"zrs(
integer clip( string colour, integer track, integer second ) {
    integer o = zrObjectFactory( "Solid Color", colour, "", "" );
    zrSetObjectMarkOut( o, "00:00:04.00" );
    zrAddEffect( o, zrEffectFactory( "Video Effect", "Colour", "Test Invert" ) );
    zrInsertObject( o, track, sprintf( "00:00:%.2i.00", second ) );
    return o;
}
integer i;
for( i = 0; i < 2; i = i + 1 ) {
    clip( "RGB(200,0,0)", 1, i * 6 );
    clip( "RGB(0,0," + "200)", 3, 3 + i * 6 );
}
for( i = 1; i <= 3; i = i + 1 ) {
    integer t = zrObjectFactory( "Transition", "Basic", "Test Fade", "" );
    zrInsertObject( t, 2, sprintf( "00:00:%.2i.00", i * 3 ) );
}
)zrs";
    // The same at 25 frames a second: the clips overlap by 25 frames, and the transitions
    // (30 frames long when made) fit the overlaps.
    std::string at25 = handWritten;
    at25.insert(0, "zrSetSetting( \"Framerate\", 25 );\n");
    const std::string endToEnd =
        objectText(1, 1, 0, 120, "") + objectText(2, 1, 120, 120, "") +
        objectText(3, 1, 240, 120, "") + objectText(7, 2, 105, 30, "", true) +
        objectText(8, 2, 225, 30, "", true) + objectText(9, 2, 400, 30, "", true);
    const std::string missingModule =
        objectText(1, 1, 0, 100, "VIDEO$@@$0$@@$1") + objectText(2, 3, 70, 100, "VIDEO$@@$1$@@$0") +
        "integer t=zrObjectFactory( \"Transition\", \"Basic\", \"No Such Fade\", \"\" );\n"
        "zrSetObjectMarkOut( t, \"00:00:01.00\" );\n"
        "zrSetObjectSetting( t, \"Transition Direction\", 0 );\n"
        "zrObjectAppConfigString( t, \"<ZR_EDITOR_DATA>$@@$TRANS$@@$-1$@@$$@@$\" );\n"
        "zrInsertObject( t, 2, \"00:00:02.10\" );\n";
    // As the editor lays them, but for a transition over the join where the clips meet.
    const std::string bareJoin = objectText(1, 1, 0, 120, "") + objectText(2, 3, 120, 120, "") +
                                 objectText(7, 2, 105, 30, "", true);
    // As the editor lays them, a second later.
    const std::string late = objectText(1, 1, 30, 120, "") + objectText(2, 3, 120, 120, "") +
                             objectText(7, 2, 120, 30, "", true) + objectText(3, 1, 240, 60, "");
    const QString colour = QStringLiteral("RGB(10,20,30)");
    struct Case {
        const char* what;
        std::string script;
        std::vector<int> starts;      // the clips', in frames
        std::vector<int> transitions; // per clip: its transition's length, 0 for none
        QStringList notices;
        QStringList moved;
    };
    const Case cases[] = {
        {"hand-written, as the editor lays it",
         handWritten,
         {0, 90, 180, 270},
         {30, 30, 30, 0},
         {},
         {}},
        {"end to end, transitions over the joins, one on none",
         endToEnd,
         {0, 120, 240},
         {0, 0, 0},
         {"Test Fade (00:00:03.15)", "Test Fade (00:00:07.15)", "Test Fade (00:00:13.10)"},
         {}},
        {"a transition over a join without an overlap",
         bareJoin,
         {0, 120},
         {0, 0},
         {"Test Fade (00:00:03.15)"},
         {}},
        {"a chain a second late",
         late,
         {0, 90, 210},
         {30, 0, 0},
         {},
         {colour + " moved from 00:00:01.00 to 00:00:00.00",
          colour + " moved from 00:00:04.00 to 00:00:03.00",
          colour + " moved from 00:00:08.00 to 00:00:07.00"}},
        {"a transition whose module is missing", missingModule, {0, 70}, {30, 0}, {}, {}},
        // Last: the frame rate stays with the timeline.
        {"hand-written at 25 frames a second", at25, {0, 75, 150, 225}, {25, 25, 25, 0}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        moved.clear();
        ASSERT_TRUE(loadScript(c.script)) << notifier.messages.join('|').toStdString();
        QCoreApplication::processEvents();
        const std::vector<IZRObject*> clips = chain();
        ASSERT_EQ(clips.size(), c.starts.size());
        for (size_t i = 0; i < clips.size(); ++i) {
            EXPECT_EQ(start(clips[i]), c.starts[i]) << "clip " << i;
            EXPECT_EQ(length(clips[i]), c.transitions[i]) << "clip " << i;
            if (IZRObject* link = chainlinks::clip(clips[i])->linkedObject) {
                EXPECT_EQ(start(link), c.starts[i + 1]) << "the transition of clip " << i;
            }
        }
        // Every transition left on track 2 is one of the chain's.
        int linked = 0;
        for (int length : c.transitions)
            linked += length > 0 ? 1 : 0;
        EXPECT_EQ(count(2, true), linked);
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(moved, c.moved);
        expectChain(c.what);
    }
    appState().mainWindow = nullptr;
}

TEST_F(ZRVeskEditorProject, AnUnclaimedTransitionIsTrimmedLikeATrackObject) {
    ASSERT_TRUE(loadScript(objectText(1, 1, 0, 100, "VIDEO$@@$0$@@$0") +
                           objectText(2, 3, 100, 100, "VIDEO$@@$1$@@$0") +
                           objectText(9, 2, 70, 30, "", true)));
    IZRObject* loose = editor->transitionAt(pos(80));
    ASSERT_NE(loose, nullptr);
    ASSERT_NE(chainlinks::transition(loose), nullptr);
    changes = 0;
    editor->setTransitionLength(loose, pos(70), pos(79));
    EXPECT_EQ(changes, 0);
    editor->trimTrackObject(loose, pos(70), pos(79));
    EXPECT_EQ(frames(loose->duration()), 10);
    EXPECT_EQ(start(editor->objectAt(1)), 100);
}

TEST_F(ZRVeskEditorProject, TheFormatFollowsSizeSoundAndRate) {
    struct Case {
        int width, height, rate;
        double fps;
        int format;
        bool ntsc;
    };
    const Case cases[] = {
        {720, 576, 48000, 25.0, 0, false}, {720, 480, 48000, 29.97, 0, true},
        {720, 576, 44100, 25.0, 3, false}, {720, 480, 44100, 29.97, 3, true},
        {352, 288, 44100, 25.0, 1, false}, {352, 240, 44100, 29.97, 1, true},
        {480, 576, 44100, 25.0, 2, false}, {640, 480, 44100, 25.0, 4, false},
        {640, 480, 44100, 29.97, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                     std::to_string(c.rate) + " " + std::to_string(c.fps));
        editor->newProject();
        settings()->setIntPairSetting("Video Dimensions", c.width, c.height);
        settings()->setIntTripleSetting("Audio Settings", c.rate, 16, 2);
        settings()->setDoubleSetting("Framerate", c.fps);
        ASSERT_TRUE(editor->saveProject(path("format.zrs")));
        settings()->setIntPairSetting("Video Dimensions", 1, 1);
        ASSERT_TRUE(editor->loadProject(path("format.zrs")));
        ZRAppState& state = appState();
        EXPECT_EQ(state.formatIndex, c.format);
        EXPECT_EQ(state.ntsc, c.ntsc);
        EXPECT_EQ(state.frameWidth, c.width);
        EXPECT_EQ(state.frameHeight, c.height);
        EXPECT_NEAR(state.frameRate, c.fps, 1e-6);
        int forced = -1;
        settings()->getIntSetting("Force Background Rendering Video Format", &forced);
        EXPECT_EQ(forced, c.format == 0 ? 1 : 0);
    }
}

TEST_F(ZRVeskEditorProject, AMissingFileKeepsTheProjectARejectedOneEmptiesIt) {
    const std::vector<IZRObject*> clips = chainOf({50, 50});
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(editor->loadProject(path("missing.zrs")));
    EXPECT_EQ(notifier.messages,
              QStringList({"Load error / File not found", "Load error / File not found"}));
    EXPECT_EQ(chain(), clips);
    EXPECT_EQ(clears, 0);
    EXPECT_FALSE(editor->loadProject(QString()));
    // A name whose bytes were no text (decoded with replacement characters, as a file dialog
    // gives it) is said to be unusable, not missing.
    notifier.messages.clear();
    EXPECT_FALSE(editor->loadProject(path("caf") + QChar::ReplacementCharacter + ".zrs"));
    ASSERT_EQ(notifier.messages.size(), 1);
    EXPECT_TRUE(
        notifier.messages[0].startsWith("Load error / The project's file name is not valid"))
        << notifier.messages[0].toStdString();
    EXPECT_EQ(chain(), clips);

    notifier.messages.clear();
    changes = 0;
    EXPECT_FALSE(
        loadScript("integer object1=zrObjectFactory( \"Solid Color\", \"\", \"\", \"\" );\n"
                   "zrInsertObject( object1, 1, \"00:00:00.00\" );\nthis is no script (\n"));
    EXPECT_EQ(notifier.messages,
              QStringList({"Load error / An error occured during load process...\n" +
                           QDir::toNativeSeparators(path("written.zrs")) +
                           ", line 4: invalid function call syntax"}))
        << notifier.messages.join('|').toStdString();
    EXPECT_TRUE(editor->isEmpty());
    EXPECT_EQ(count(1, true), 0);
    EXPECT_EQ(endPosition(), 0);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(changes, 0);

    EXPECT_FALSE(editor->loadProject(folder.path())) << "a folder";
    EXPECT_EQ(notifier.messages.size(), 2);
}

TEST_F(ZRVeskEditorProject, LongPathsAndMissingFolders) {
    // Each name at most 255 bytes; the whole path over 600.
    QString nested = folder.path();
    for (int i = 0; i < 3; ++i)
        nested += "/" + QString(200, QChar('a' + i));
    ASSERT_TRUE(QDir().mkpath(nested));
    const QString file = nested + "/project.zrs";
    ASSERT_GT(QFile::encodeName(file).size(), 600);
    chainOf({40, 60});
    ASSERT_TRUE(editor->saveProject(file));
    EXPECT_TRUE(QFile::exists(file));
    editor->newProject();
    ASSERT_TRUE(editor->loadProject(file));
    EXPECT_EQ(editor->objectCount(), 2);
    EXPECT_EQ(endPosition(), 100);

    EXPECT_FALSE(editor->saveProject(path("no such folder/project.zrs")));
    EXPECT_FALSE(editor->saveProject(QString()));
}

TEST_F(ZRVeskEditorProject, NewProjectsAndImports) {
    chainOf({40, 60});
    changes = 0;
    editor->newProject();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(editor->isEmpty());
    EXPECT_EQ(endPosition(), 0);
    EXPECT_EQ(editor->objectAt(0), nullptr);

    EXPECT_EQ(editor->importFile(path("missing.avi")), nullptr);
    EXPECT_EQ(editor->importFile(folder.path()), nullptr);
    QFile still(path("still.bmp"));
    ASSERT_TRUE(still.open(QIODevice::WriteOnly));
    QImage(8, 8, QImage::Format_RGB32).save(&still, "BMP");
    still.close();
    IZRObject* imported = editor->importFile(folder.path() + "/./still.bmp");
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->trackNumber(true), 0) << "on no track";
    EXPECT_TRUE(editor->insertClip(imported, 0));
}

namespace {

// The shape of the frame, as "16:9".
std::string aspectOf(IZRSettings* settings) {
    int width = 0, height = 0;
    settings->getIntPairSetting("Video Aspect Ratio", &width, &height);
    return std::to_string(width) + ":" + std::to_string(height);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A project that says 16:9 is 16:9; every other project starts from 4:3, whatever was open
// before it: a new one, one that says nothing of the shape, and the empty project a refused file
// leaves. None of them writes the 16:9 line into its file.
TEST_F(ZRVeskEditorProject, SixteenByNineStaysWithTheProjectThatSaysSo) {
    const std::string wide =
        "zrSetSetting( \"Video Aspect Ratio\", 16, 9 );\n" + objectText(1, 1, 0, 30, "");
    const std::string plain = objectText(1, 1, 0, 30, "");
    const std::string refused = "zrSetSetting( \"Video Aspect Ratio\", 16, 9 );\nthis is no (\n";
    struct Case {
        const char* what;
        std::function<void()> next;
        bool loaded;
    };
    const Case cases[] = {
        {"New", [&] { editor->newProject(); }, true},
        {"a 4:3 project", [&] { EXPECT_TRUE(loadScript(plain)); }, true},
        {"a refused file", [&] { EXPECT_FALSE(loadScript(refused)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadScript(wide));
        ASSERT_EQ(aspectOf(settings()), "16:9");
        c.next();
        EXPECT_EQ(aspectOf(settings()), "4:3");
        const QString saved = path("after.zrs");
        ASSERT_TRUE(editor->saveProject(saved));
        EXPECT_FALSE(fileBytes(saved).contains("Video Aspect Ratio")) << fileBytes(saved).data();
    }
    ASSERT_TRUE(loadScript(wide));
    ASSERT_TRUE(editor->saveProject(path("wide.zrs")));
    ASSERT_TRUE(editor->loadProject(path("wide.zrs")));
    EXPECT_EQ(aspectOf(settings()), "16:9");
}

// A track's mute and level are the project's (a save writes them): changing either is a change
// of the project, told once, and only when the value changed.
TEST_F(ZRVeskEditorProject, TrackSoundIsAChangeOfTheProject) {
    const int chain[] = {1, 3};
    const int free[] = {10};
    changes = 0;
    editor->setTracksMuted(chain, true);
    EXPECT_EQ(changes, 1);
    editor->setTracksMuted(chain, true);
    EXPECT_EQ(changes, 1) << "unchanged";
    editor->setTracksLevel(free, -0.411765);
    EXPECT_EQ(changes, 2);
    editor->setTracksLevel(free, -0.411765);
    EXPECT_EQ(changes, 2) << "unchanged";
    editor->setTracksMuted(chain, false);
    EXPECT_EQ(changes, 3);
    ASSERT_TRUE(editor->saveProject(path("sound.zrs")));
    const QByteArray written = fileBytes(path("sound.zrs"));
    EXPECT_TRUE(written.contains("zrSetSetting( \"Track Audio Level\", 10, -0.411765 );"))
        << written.data();
    EXPECT_TRUE(written.contains("zrSetSetting( \"Mute Track\", 3, 0 );")) << written.data();
    // Loading sets them too, and that is no change.
    changes = 0;
    ASSERT_TRUE(editor->loadProject(path("sound.zrs")));
    EXPECT_EQ(changes, 0);
}

// A clip whose file name holds the letters of the old markers ("xTx", "xNx", "xHx") reopens as
// itself, from a file the editor saved and from one written before, which held the name as it
// was and read the letters as a tab: where that names no file, the name as written does.
TEST_F(ZRVeskEditorProject, AClipWhoseNameHoldsMarkerLettersReopens) {
    // ("ondisk": the test import opens only a file that is there.)
    for (const char* name : {"mixTxt ondisk.avi", "xNx boxHx ondisk.avi"}) {
        SCOPED_TRACE(name);
        const QString media = path(QString::fromLatin1(name));
        QFile file(media);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        editor->newProject();
        IZRObject* clip = editor->importFile(media);
        ASSERT_NE(clip, nullptr);
        ASSERT_TRUE(editor->insertClip(clip, 0));
        const std::string options = clip->name(); // the import names a clip after its file
        ASSERT_TRUE(editor->saveProject(path("markers.zrs")));
        appState().clipLoadWarnings = 0;
        ASSERT_TRUE(editor->loadProject(path("markers.zrs")));
        ASSERT_EQ(editor->objectCount(), 1);
        EXPECT_TRUE(editor->objectAt(0)->hasAudio()) << "the clip itself, not a stand-in";
        EXPECT_STREQ(editor->objectAt(0)->name(), options.c_str());

        // As a file written before held it: the name as it was, backslashes doubled.
        const QByteArray native = QFile::encodeName(QDir::toNativeSeparators(media));
        const std::string before =
            "integer object1=zrObjectFactory( \"Import\", \"Media Import\", \"\", \"" +
            native.toStdString() + "\" );\nzrSetObjectName( object1, \"" + name +
            "\" );\nzrSetObjectMarkOut( object1, \"00:00:01.00\" );\n"
            "zrInsertObject( object1, 1, \"00:00:00.00\" );\n";
        ASSERT_TRUE(loadScript(before)) << notifier.messages.join('|').toStdString();
        ASSERT_EQ(editor->objectCount(), 1);
        EXPECT_TRUE(editor->objectAt(0)->hasAudio()) << "the clip itself, not a stand-in";
        EXPECT_STREQ(editor->objectAt(0)->name(), name);
    }
}

// A clip whose file name holds bytes that are not UTF-8 (a name in another encoding) and that is
// on the disk opens from a project file as itself, from a file of either form of texts, and is
// saved back under the same bytes: it had opened as a black stand-in "maybe deleted".
TEST_F(ZRVeskEditorProject, AClipNamedWithBytesThatAreNotUtf8Opens) {
    const std::string name = "caf\xe9 \xff ondisk.avi";
    const std::string media = QFile::encodeName(folder.path()).toStdString() + "/" + name;
    const int fd = ::open(media.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    for (const char* form : {"zrSetSetting( \"Texts As Written\", 1 );\n", ""}) {
        SCOPED_TRACE(*form ? "as written" : "as before");
        const std::string text = std::string(form) +
                                 "integer object1=zrObjectFactory( \"Import\", \"Media Import\", " +
                                 "\"\", \"" + media + "\" );\nzrSetObjectName( object1, \"" + name +
                                 "\" );\nzrSetObjectMarkOut( object1, \"00:00:01.00\" );\n"
                                 "zrInsertObject( object1, 1, \"00:00:00.00\" );\n";
        appState().clipLoadWarnings = 0;
        ASSERT_TRUE(loadScript(text)) << notifier.messages.join('|').toStdString();
        ASSERT_EQ(editor->objectCount(), 1);
        EXPECT_TRUE(editor->objectAt(0)->hasAudio()) << "the clip itself, not a stand-in";
        EXPECT_EQ(editor->objectAt(0)->name(), name);

        ASSERT_TRUE(editor->saveProject(path("bytes.zrs")));
        QFile saved(path("bytes.zrs"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains(QByteArray::fromStdString("\"" + media + "\"")));
        ASSERT_TRUE(editor->loadProject(path("bytes.zrs")));
        ASSERT_EQ(editor->objectCount(), 1);
        EXPECT_TRUE(editor->objectAt(0)->hasAudio()) << "saved and opened again";
    }
}

// What a file holds that the project cannot take is refused with the file and the line, as a
// syntax error is, and leaves an empty project: an object on a track the timeline does not have,
// a number too large for a setting (or for the language), a file with nothing in it.
TEST_F(ZRVeskEditorProject, WhatAProjectCannotTakeIsRefusedWithFileAndLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* said;
    };
    const Case cases[] = {
        {"a track past the last",
         objectText(1, 1, 0, 30, "") + objectText(2, 2147483647, 0, 30, ""),
         "line 6: there is no track 2147483647 (tracks are 1 to 100)"},
        {"a number too large for the language",
         "zrSetSetting( \"Video Dimensions\", 99999999999999999999, 576 );\n" +
             objectText(1, 1, 0, 30, ""),
         "line 1: the number 99999999999999999999 is out of range"},
        {"a number too large for the setting",
         "zrSetSetting( \"Video Dimensions\", 99999, 576 );\n" + objectText(1, 1, 0, 30, ""),
         "line 1: the setting \"Video Dimensions\" does not take 99999, 576: a frame is 1 to "
         "16384 pixels wide and high"},
        {"an empty file", "", "line 1: the file is empty: it holds no project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chainOf({20});
        notifier.messages.clear();
        EXPECT_FALSE(loadScript(c.text));
        EXPECT_EQ(notifier.messages,
                  QStringList({"Load error / An error occured during load process...\n" +
                               QDir::toNativeSeparators(path("written.zrs")) + ", " +
                               QString::fromUtf8(c.said)}));
        EXPECT_TRUE(editor->isEmpty());
        EXPECT_EQ(count(1, true), 0);
    }
}

// A clip a hand-written file places before the start is laid at the start and told as moved
// from where the file placed it, as the file writes it ("-00:00:05.06" reads as 30 hours before
// the start less 100 minutes and 100 seconds, and 20 frames: the fields are read at their places,
// without a sign).
TEST_F(ZRVeskEditorProject, AClipPlacedBeforeTheStartIsToldAsMovedFromThere) {
    RecordingWidget window;
    QStringList moved;
    window.onEngineEvent = [&](QEvent* e) {
        const auto* notice = static_cast<ZRLoadFailedEvent*>(e);
        if (e->type() == ZRLoadFailedEvent::kType &&
            notice->what() == ZRLoadFailedEvent::What::MovedClip)
            moved.append(notice->text());
    };
    appState().mainWindow = &window;
    std::string text = objectText(1, 1, 0, 60, "");
    text.replace(text.rfind("00:00:00.00"), 11, "-00:00:05.06");
    ASSERT_TRUE(loadScript(text));
    QCoreApplication::processEvents();
    EXPECT_EQ(moved, QStringList({"RGB(10,20,30) moved from -00:00:05.06 to 00:00:00.00"}));
    ASSERT_EQ(editor->objectCount(), 1);
    EXPECT_EQ(editor->firstObject()->startPos()->toFrames(), 0.0);
    appState().mainWindow = nullptr;
}

// A clip whose start the file gives as no time code ("99:99:99.99", "ab:cd:ef.gh") sorts last
// and the chain lays it there, told as moved with the clips that move up; the transition the
// file led from it into the next clip then has no clip to lead into and is left out: the same
// notice names it, where it went without a word. A save writes every object the project holds.
TEST_F(ZRVeskEditorProject, ATransitionOfAClipLaidLastIsNamedWithTheMovedClips) {
    RecordingWidget window;
    QStringList lost;
    QStringList moved;
    window.onEngineEvent = [&](QEvent* e) {
        const auto* notice = static_cast<ZRLoadFailedEvent*>(e);
        if (e->type() != ZRLoadFailedEvent::kType) return;
        if (notice->what() == ZRLoadFailedEvent::What::LostTransition) lost.append(notice->text());
        if (notice->what() == ZRLoadFailedEvent::What::MovedClip) moved.append(notice->text());
    };
    appState().mainWindow = &window;
    chainOf({100, 60, 100});
    ASSERT_TRUE(editor->setTransition(0, fade()));
    ASSERT_TRUE(editor->saveProject(path("three.zrs")));
    QFile three(path("three.zrs"));
    ASSERT_TRUE(three.open(QIODevice::ReadOnly));
    const std::string saved = three.readAll().toStdString();
    const std::string first = "zrInsertObject( object1, 1, \"00:00:00.00\" );";
    ASSERT_NE(saved.find(first), std::string::npos) << saved;
    const auto objectsOnTracks = [&] {
        int objects = 0;
        for (int track = 1; track <= 100; ++track)
            objects += count(track, true) + count(track, false);
        return objects;
    };
    for (const char* unreadable : {"99:99:99.99", "ab:cd:ef.gh"}) {
        SCOPED_TRACE(unreadable);
        std::string text = saved;
        text.replace(text.find(first), first.size(),
                     std::string("zrInsertObject( object1, 1, \"") + unreadable + "\" );");
        lost.clear();
        moved.clear();
        ASSERT_TRUE(loadScript(text)) << notifier.messages.join('|').toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(lost, QStringList({"Test Fade (00:00:02.10)"}));
        ASSERT_EQ(moved.size(), 3);
        EXPECT_TRUE(moved[2].endsWith(QStringLiteral(" to 00:00:05.10"))) << moved[2].toStdString();
        expectChain(unreadable);
        ASSERT_TRUE(editor->saveProject(path("again.zrs")));
        QFile again(path("again.zrs"));
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(int(again.readAll().count("zrObjectFactory")), objectsOnTracks());
        EXPECT_EQ(objectsOnTracks(), 3);
    }
    appState().mainWindow = nullptr;
}
