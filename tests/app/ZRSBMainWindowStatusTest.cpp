// The window's status line: a report stays through the tips of menus and widgets, and the
// longest reports the pages write are read whole at the window's own size.
#include "tests/app/MainWindowFixture.h"
#include "tests/output/CameraTabTools.h"

#include "app/ZRStatusLine.h"
#include "output/RenderName.h"
#include "output/ZRExportCameraView.h"
#include "output/ZRExportView.h"
#include "output/ZRLiveOutput.h"
#include "tests/support/InkContrast.h"

#include <QMenuBar>
#include <QStatusTipEvent>
#include <QTest>

namespace {

// The height `text` takes wrapped at its words in `line`'s font and width.
int wrappedHeight(const ZRStatusLine& line, const QString& text) {
    return line.fontMetrics()
        .boundingRect(QRect(0, 0, line.textWidth(), 100000), Qt::TextWordWrap, text)
        .height();
}

} // namespace

// A report outlives the tips that reach the window: the empty ones every menu title and item
// sends as the pointer crosses it, and one with text, which shows while it lasts. The base
// window put each in the report's place, so that crossing "File" or "Options" emptied the line.
TEST_F(MainWindowTest, AReportOutlivesTheStatusTipsOfTheMenus) {
    makeWindow();
    showWindow();
    const auto shown = [&] { return window->statusBar()->currentMessage().toStdString(); };
    const QString report = QStringLiteral("The render was stopped; its file was not kept.");
    window->message(report, 0);
    for (const QString& tip : {QString(), QStringLiteral("Opens a project")}) {
        SCOPED_TRACE(tip.toStdString());
        QStatusTipEvent hover(tip);
        QCoreApplication::sendEvent(window->menuBar(), &hover);
        EXPECT_EQ(shown(), (tip.isEmpty() ? report : tip).toStdString());
        QStatusTipEvent ended{QString()};
        QCoreApplication::sendEvent(window->menuBar(), &ended);
        EXPECT_EQ(shown(), report.toStdString());
    }
    QAction* hovered = nullptr;
    QObject::connect(window->menuBar(), &QMenuBar::hovered, [&](QAction* a) { hovered = a; });
    crossTheMenuBar(window->menuBar());
    ASSERT_NE(hovered, nullptr);
    EXPECT_EQ(shown(), report.toStdString());
    // The next report replaces it as ever.
    window->message(QStringLiteral("Done."), 0);
    crossTheMenuBar(window->menuBar());
    EXPECT_EQ(shown(), "Done.");
}

// The longest reports the pages write (a record the tape cut short after another record, with
// repeated frames; a render that passed files by) are shown whole at the window's own size:
// the line wraps them and grows, the editing area keeps its room, and the text stands out from
// the line. The base line drew one line, cut at the window's edge (at 1066 pixels as at 1590).
TEST_F(MainWindowTest, TheLongestReportsAreShownWholeAtTheWindowsOwnSize) {
    writeSettings({});
    window = std::make_unique<ZRSBMainWindow>();
    window->setTimeline(timeline);
    const QSize own = window->size();
    showWindow();
    window->modeButton(2)->click();
    ZRExportCameraView* camera = cameratab::showCameraTab(*window->producePage());
    ASSERT_NE(camera, nullptr);
    const QRect editingArea = window->centralWidget()->geometry();

    ZRLiveOutput::PlayEnd play;
    play.frames = 2247;
    play.first = QStringLiteral("00:00:00.00");
    play.last = QStringLiteral("00:01:14.29");
    play.outPoint = QStringLiteral("00:01:29.28");
    play.recordAsked = play.recordTaken = play.endedRecord = true;
    play.tapeStart = 0x00000000u;
    play.tapeEnd = 0x00140100u;
    play.framesOnTape = 2247;
    play.lastOnTape = QStringLiteral("00:01:14.29");
    play.repeatedOnTape = 4;
    play.makingLate = true;
    camera->timelinePlayEnded(play);
    const QString recorded = window->statusBar()->currentMessage();
    ASSERT_TRUE(recorded.contains(QStringLiteral("so the tape holds 2251 frames.")))
        << recorded.toStdString();

    const QString folder = QStringLiteral("/home/someone/Videos/Produced/Holidays by the sea");
    const QString passed = rendername::keptFilesText(
        {folder + QStringLiteral("/trip.mpg"), folder + QStringLiteral("/trip01.mpg"),
         folder + QStringLiteral("/trip02.mpg"), folder + QStringLiteral("/trip03.mpg")},
        folder + QStringLiteral("/trip04.mpg"));

    for (const int width : {own.width(), 1590}) {
        window->resize(width, window->height());
        for (const QString& text : {recorded, passed}) {
            SCOPED_TRACE(std::to_string(width) + ": " + text.toStdString());
            window->message(text, 0);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            auto* line = static_cast<ZRStatusLine*>(window->statusBar());
            EXPECT_EQ(line->currentMessage(), text);
            EXPECT_GT(line->fontMetrics().horizontalAdvance(text), line->textWidth());
            EXPECT_GT(line->height(), wrappedHeight(*line, text));
            EXPECT_EQ(line->geometry().bottom(), window->rect().bottom());
            // The window keeps its width; where the editing area has no room to spare below its
            // views, the window grows for the line rather than cut them.
            EXPECT_EQ(window->width(), width);
            EXPECT_LT(window->centralWidget()->geometry().bottom(), line->geometry().top());
            EXPECT_GE(window->centralWidget()->height(),
                      window->centralWidget()->minimumSizeHint().height());
            EXPECT_EQ(window->centralWidget()->geometry().top(), editingArea.top());
            const QImage shown = line->grab().toImage();
            EXPECT_GE(inkcontrast::ofInk(shown, shown.rect().adjusted(2, 2, -24, -2)), 4.5);
        }
    }
}
