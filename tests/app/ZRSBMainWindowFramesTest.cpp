// The window of an NTSC project (29.97 frames a second, where a frame's time is not a whole
// millisecond): what the edit page's slider, the storyboard, the trimmer, the player and the
// produce page show, play and render is the frame asked for, the last one included.
#include "tests/app/MainWindowFixture.h"
#include "tests/views/PlayToTheEnd.h"

#include "browser/ZRBrowserTitlesBrowser.h"
#include "browser/ZRBrowserTitlesView.h"
#include "browser/ZRSBBrowser.h"
#include "browser/ZRTitleIconItem.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSlider.h"
#include "classes/widgets/ZRTCWidget.h"
#include "editor/ZRTitleDuration.h"
#include "output/ZRExportView.h"
#include "platform/playback/ZRNullOutput.h"
#include "platform/playback/ZRPreviewOutput.h"
#include "platform/playback/ZRVideoSurface.h"
#include "views/ZRSBPSlider.h"
#include "views/ZRSBPreview.h"
#include "views/ZRSBPreviewFrame.h"
#include "views/ZRSBTrimmer.h"
#include "views/ZRSBVideoView.h"
#include "views/ZRStoryboard.h"

#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kNtsc = 29.97;

/// A time code widget's text.
std::string shownText(const ZRTCWidget* code) {
    const ZRTCWidget::Fields f = code->fields();
    return QString::asprintf("%.2i:%.2i:%.2i.%.2i", f.hours, f.minutes, f.seconds, f.frames)
        .toStdString();
}

/// Drags with the left button from `from` to `to` in `widget`, as a hand does.
void dragAcross(QWidget* widget, QPoint from, QPoint to) {
    const auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

/// What the fixture tree's recording export module (format "AVI-DV Multifile") was handed last.
/// The first call holds the module open, so that its counts outlive the engine's binding: call
/// it once before the render.
struct RenderCounts {
    int starts = 0, frames = 0, totalFrames = 0;
};
RenderCounts recordedRender() {
    static const int anchor = 0;
    static void* library = dlopen(
        (platform::folderOfAddress(&anchor) + QStringLiteral("modulefixture/exports/expovl.so"))
            .toUtf8()
            .constData(),
        RTLD_NOW);
    using Function = void (*)(int*, int*, int*);
    static auto read =
        library ? reinterpret_cast<Function>(dlsym(library, "recordedCounts")) : nullptr;
    RenderCounts counts;
    if (read) read(&counts.starts, &counts.frames, &counts.totalFrames);
    return counts;
}

class MainWindowFrames : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The player plays through a null output on this clock.
        zrSetPreviewOutputFactory([this] { return std::make_unique<ZRNullOutput>(&clock); });
    }
    void TearDown() override {
        window.reset();
        zrSetPreviewOutputFactory({});
        MainWindowTest::TearDown();
    }

    /// The window over a new NTSC DV project (chosen as a user does, in the profile dialog of
    /// New) of counting clips of `lengths` frames, shown.
    void makeNtscWindow(std::initializer_list<int> lengths) {
        writeSettings({QStringLiteral("ProfileDialogFormat=0"),
                       QStringLiteral("ProfileDialogStandard=true")});
        makeWindow();
        services.profileResult = 1;
        window->slotNewProject();
        ASSERT_EQ(services.profileDialogs, 1);
        double rate = 0;
        timeline->settings()->getDoubleSetting("Framerate", &rate);
        ASSERT_EQ(rate, kNtsc);
        for (int length : lengths) {
            const std::string name = "ntsc frames" + std::to_string(length) + ".avi";
            IZRObject* clip =
                factory()->createObject("Import", "Media Import", nullptr, name.c_str());
            ASSERT_NE(clip, nullptr);
            ASSERT_TRUE(window->editor()->insertClip(clip, window->editor()->objectCount()));
        }
        showWindow();
        window->updateContents(window.get());
    }

    /// The text of frame `frame` as the engine spells it.
    std::string frameText(int64_t frame) {
        IZRPos* p = factory()->createPos();
        zrSetFrame(p, frame, kNtsc);
        const std::string text = p->toText();
        factory()->destroyPos(p);
        return text;
    }

    ZRSBPreview* player() { return window->previewFrame()->preview(); }
    ZRVideoSurface* surface() { return playtest::surfaceOf(player()); }
    int stillFrame() { return playtest::countedFrame(player()->grab().toImage()); }

    ZRManualClock clock;
};

} // namespace

// The edit page's slider dragged to its end stands on the last frame (00:00:50.01 of 1,501
// frames), and the produce page's End names that frame in the same text.
TEST_F(MainWindowFrames, TheEditPagesEndIsTheProducePagesEnd) {
    makeNtscWindow({1501});
    ZRSBPSlider* slider = window->positionSlider();
    slider->setEnabled(true);
    dragAcross(slider, slider->knobRect().center(), QPoint(slider->width() + 40, 0));
    EXPECT_EQ(slider->position(), 1.0);
    EXPECT_EQ(zrFrameOf(window->currentPosition()), 1500);
    EXPECT_EQ(zrFrameOf(player()->currentPosition()), 1500);
    const std::string editEnd = shownText(window->previewFrame()->timecodeWidget());
    EXPECT_EQ(editEnd, frameText(1500));
    EXPECT_EQ(editEnd, "00:00:50.01");
    EXPECT_TRUE(QTest::qWaitFor([&] { return stillFrame() == 1500; }, 5000)) << stillFrame();

    window->modeButton(2)->click();
    ZRExportView* produce = window->producePage();
    ASSERT_TRUE(produce->isVisible());
    EXPECT_EQ(shownText(produce->markOutCode()), editEnd);
    EXPECT_EQ(zrFrameOf(produce->markOutPosition()), 1500);
    EXPECT_EQ(zrFrameOf(produce->preview()->currentPosition()), 1500);
}

// What the user marked belongs to the project it was marked in: after the marks and the knob
// of a 600-frame project were moved, New, Open, a failed load and a file opened in the first
// profile's format (it says nothing of its format) each start the next project whole: marks at
// its ends, the knob at its start, and the produce page's range from its first frame to its
// last (End 00:00:09.29 of 300 frames).
TEST_F(MainWindowFrames, TheNextProjectStartsWithItsWholeRange) {
    QTemporaryDir dir;
    makeNtscWindow({});
    addClips({300});
    const QString saved = dir.filePath(QStringLiteral("short.zrs"));
    services.fileAnswers = {saved};
    ASSERT_TRUE(window->slotSaveProject());
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray withoutFormat;
    int formatLines = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const bool format = line.contains("\"Video Dimensions\"") ||
                            line.contains("\"Framerate\"") || line.contains("\"Audio Settings\"");
        formatLines += format;
        if (!format) withoutFormat += line + '\n';
    }
    file.close();
    ASSERT_EQ(formatLines, 3);
    const QString unformatted = dir.filePath(QStringLiteral("no format lines.zrs"));
    const QString broken = dir.filePath(QStringLiteral("broken.zrs"));
    for (const auto& [path, bytes] :
         {std::pair{unformatted, withoutFormat}, std::pair{broken, QByteArray("this is { no")}}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    ZRSBPSlider* slider = window->positionSlider();
    ZRExportView* produce = window->producePage();
    // Each row's file is opened; New where it has none.
    const std::pair<const char*, QString> rows[] = {{"New", QString()},
                                                    {"Open", saved},
                                                    {"a failed load", broken},
                                                    {"the first profile's format", unformatted}};
    for (const auto& [name, opened] : rows) {
        SCOPED_TRACE(name);
        window->modeButton(1)->click();
        appState().modified = false;
        window->slotNewProject();
        addClips({600});
        window->updateContents(window.get());
        ASSERT_EQ(zrFrameOf(window->editor()->endPosition()), 600);
        // The knob to the middle (off the in mark it covered), the out mark to about 70 %, the
        // in mark a little right.
        dragAcross(slider, slider->knobRect().center(), QPoint(slider->width() / 2, 0));
        const int span = slider->markOutRect().left() - slider->markInRect().right();
        dragAcross(slider, slider->markOutRect().center(),
                   slider->markOutRect().center() - QPoint(span * 3 / 10, 0));
        dragAcross(slider, slider->markInRect().center(),
                   slider->markInRect().center() + QPoint(span / 10, 0));
        ASSERT_GT(slider->markOut(), 0.2);
        ASSERT_GT(slider->markIn(), 0.05);
        ASSERT_GT(slider->position(), 0.2);
        window->modeButton(2)->click();
        ASSERT_TRUE(produce->isVisible());
        ASSERT_LT(zrFrameOf(produce->markOutPosition()), 500);

        // From the produce page, where the range was taken over.
        services.saveAnswer = ZRWindowServices::SaveAnswer::DontSave;
        if (opened.isEmpty()) {
            window->slotNewProject();
        } else {
            services.fileAnswers = {opened};
            window->slotOpenProject();
        }
        if (window->editor()->objectCount() == 0) {
            addClips({300});
            window->updateContents(window.get());
        }
        ASSERT_EQ(zrFrameOf(window->editor()->endPosition()), 300);
        double rate = 0;
        timeline->settings()->getDoubleSetting("Framerate", &rate);
        ASSERT_EQ(rate, kNtsc);

        EXPECT_EQ(slider->markIn(), 0.0);
        EXPECT_EQ(slider->markOut(), 0.0);
        EXPECT_EQ(slider->position(), 0.0);
        EXPECT_EQ(zrFrameOf(player()->currentPosition()), 0);
        window->modeButton(2)->click();
        ASSERT_TRUE(produce->isVisible());
        EXPECT_EQ(zrFrameOf(produce->markInPosition()), 0);
        EXPECT_EQ(zrFrameOf(produce->markOutPosition()), 299);
        EXPECT_EQ(shownText(produce->markOutCode()), "00:00:09.29");
        EXPECT_EQ(shownText(produce->markInCode()), "00:00:00.00");
        EXPECT_EQ(produce->slider()->markIn(), 0.0);
        EXPECT_EQ(produce->slider()->markOut(), 0.0);
        EXPECT_EQ(produce->slider()->position(), 0.0);
    }
}

// The second clip's out knob dragged left and then fully right marks its last frame again
// (00:00:50.01 over picture 1500), and a render from the produce page then holds all 1,800
// frames of the two clips.
TEST_F(MainWindowFrames, ARenderAfterTheTrimmerDraggedToTheEndHoldsEveryFrame) {
    makeNtscWindow({299, 1501});
    IZRObject* second = window->editor()->objectAt(1);
    window->gotoObject(second, nullptr);
    ZRSBTrimmer* trimmer = window->trimmerRight();
    ASSERT_EQ(trimmer->getCurrentObject(), second);
    ZRSlider* knob = trimmer->currentSlider();
    ASSERT_EQ(knob->value(), 1.0);
    dragAcross(knob, knob->knobRect().center(), knob->knobRect().center() - QPoint(30, 0));
    ASSERT_LT(zrFrameOf(second->markOut()), 1501);
    dragAcross(knob, knob->knobRect().center(), QPoint(knob->width() + 40, 0));
    EXPECT_EQ(knob->value(), 1.0);
    EXPECT_EQ(zrFrameOf(second->markOut()), 1501);
    EXPECT_EQ(shownText(trimmer->timecode()), frameText(1500));
    const auto trimmerFrame = [&] {
        return playtest::countedFrame(trimmer->currentView()->grab().toImage());
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return trimmerFrame() == 1500; }, 5000)) << trimmerFrame();
    ASSERT_EQ(zrFrameOf(window->editor()->endPosition()), 1800);

    window->modeButton(2)->click();
    ZRExportView* produce = window->producePage();
    produce->profileBox()->setCurrentIndex(2); // DV-AVI NTSC
    produce->slotFormatActivated(2);
    QTemporaryDir folder;
    services.fileAnswers = {folder.filePath(QStringLiteral("movie.ovl"))};
    (void)recordedRender();
    produce->slotRenderClicked();
    EXPECT_EQ(recordedRender().starts, 1);
    EXPECT_EQ(recordedRender().totalFrames, 1800);
    EXPECT_EQ(recordedRender().frames, 1800);
}

// A storyboard clip that starts at 00:00:50.01 (after 1,500 frames) shows its own first frame
// when clicked, and the snapshot and a play start there, not on the clip before.
TEST_F(MainWindowFrames, AClipClickedOnTheStoryboardShowsItsFirstFrame) {
    makeNtscWindow({1500, 299});
    ZRStoryboard* storyboard = window->storyboard();
    ASSERT_TRUE(storyboard->isVisible());
    const QPoint secondCell(167 + 80 + 34, 49 + 25);
    QTest::mouseClick(storyboard, Qt::LeftButton, {}, secondCell);
    ASSERT_EQ(window->currentObject(), window->editor()->objectAt(1));
    EXPECT_EQ(zrFrameOf(window->currentPosition()), 1500);
    EXPECT_EQ(zrFrameOf(player()->currentPosition()), 1500);
    EXPECT_EQ(shownText(window->previewFrame()->timecodeWidget()), frameText(1500));
    // Each clip counts its own frames: the second one's first picture is its frame 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stillFrame() == 0; }, 5000)) << stillFrame();

    // The snapshot is taken from the window's position.
    IZRImage* snapshot = timeline->videoAt(window->currentPosition(), 0);
    ASSERT_NE(snapshot, nullptr);
    const int snapshotFrame = snapshot->pixels()[0] | snapshot->pixels()[1] << 8;
    snapshot->unlock();
    EXPECT_EQ(snapshotFrame, 0);

    ZRVideoSurface* before = surface();
    const ZRMediaTime shownBefore = before ? before->currentFrameTime() : -1;
    ZRPushButton* play = window->transportButton(2);
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_EQ(player()->playState(), ZRSBPreview::Playing);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return surface() && surface()->currentFrameTime() != shownBefore; }, 5000));
    EXPECT_EQ(playtest::countedFrame(surface()->currentFrame()), 0);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(player()->playState(), ZRSBPreview::Stopped);
}

// Play on the edit page ends on the last frame of the project and shows it.
TEST_F(MainWindowFrames, PlayOnTheEditPageShowsTheLastFrame) {
    makeNtscWindow({1501});
    IZRPos* from = factory()->createPos();
    zrSetFrame(from, 1494, kNtsc);
    window->gotoPosition(from, nullptr);
    factory()->destroyPos(from);
    const std::vector<int> shown = playtest::playToTheEnd(
        player(), clock, [this] { QTest::mouseClick(window->transportButton(2), Qt::LeftButton); });
    ASSERT_EQ(player()->playState(), ZRSBPreview::Stopped);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), 1494);
    EXPECT_EQ(shown.back(), 1500);
}

// A title's typed length is one number of frames on the titles page, on the storyboard, on the
// produce page and in the render, at 29.97 as at 25: 50.1 s at 29.97 is 1,501.497 frames, so
// 1,501, which the drag's time, cut to whole milliseconds, made 1,500 on the storyboard; 50 s at
// 29.97 lies half way, 1,498.5 frames, and is 1,499.
TEST_F(MainWindowFrames, ATitlesTypedLengthIsItsFramesOnTheStoryboardAndInTheRender) {
    struct Case {
        bool ntsc;
        const char* typed;
        int frames;
    };
    const Case cases[] = {{true, "50.1", 1501}, {true, "50", 1499}, {false, "50.1", 1253}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.ntsc ? " s at 29.97" : " s at 25"));
        window.reset();
        writeSettings({QStringLiteral("ProfileDialogFormat=0"),
                       QStringLiteral("ProfileDialogStandard=%1").arg(c.ntsc ? "true" : "false")});
        makeWindow();
        services.profileResult = 1;
        window->slotNewProject();
        showWindow();

        ZRBrowserTitlesView* page = window->browser()->titlesPage();
        page->durationSelected(QString::fromLatin1(c.typed));
        EXPECT_EQ(titleFrames(page->editedObject()), c.frames);
        page->confirmClicked();
        ZRBrowserTitlesBrowser* titles = page->titlesBrowser();
        ASSERT_NE(titles->currentItem(), nullptr);
        EXPECT_EQ(titleFrames(static_cast<ZRTitleIconItem*>(titles->currentItem())->object()),
                  c.frames);

        // The titles browser's own drag, dropped on the storyboard.
        const std::unique_ptr<QDrag> drag(titles->dragObject());
        ASSERT_NE(drag, nullptr);
        ZRStoryboard* board = window->storyboard();
        const QPoint at(120, 80);
        QDragEnterEvent enter(at, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(board, &enter);
        QDropEvent drop(at, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(board, &drop);
        ASSERT_EQ(window->editor()->objectCount(), 1);
        EXPECT_EQ(zrFrameOf(window->editor()->objectAt(0)->duration()), c.frames);
        EXPECT_EQ(zrFrameOf(window->editor()->endPosition()), c.frames);

        window->modeButton(2)->click();
        ZRExportView* produce = window->producePage();
        EXPECT_EQ(zrFrameOf(produce->markOutPosition()), c.frames - 1);
        const int profile = c.ntsc ? 2 : 1; // DV-AVI NTSC, DV-AVI PAL
        produce->profileBox()->setCurrentIndex(profile);
        produce->slotFormatActivated(profile);
        QTemporaryDir folder;
        services.fileAnswers = {folder.filePath(QStringLiteral("title.ovl"))};
        (void)recordedRender();
        produce->slotRenderClicked();
        EXPECT_EQ(recordedRender().totalFrames, c.frames);
        EXPECT_EQ(recordedRender().frames, c.frames);
    }
}
