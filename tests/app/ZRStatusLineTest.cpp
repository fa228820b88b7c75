// The status line keeps the program's report through status tips and shows it whole.
#include "app/ZRStatusLine.h"

#include "tests/support/GuiApplication.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A step of a status line's life: something written, then what the line shows.
struct StatusStep {
    std::function<void(ZRStatusLine&)> act;
    const char* shown;
};

StatusStep reportOf(const char* text, const char* shown) {
    return {[text](ZRStatusLine& line) { line.report(QString::fromLatin1(text)); }, shown};
}

StatusStep tipOf(const char* tip, const char* shown) {
    return {[tip](ZRStatusLine& line) { line.showTip(QString::fromLatin1(tip)); }, shown};
}

// The dark pixel rows of `image` (text on the light line).
std::vector<int> inkRows(const QImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 96) {
                rows.push_back(y);
                break;
            }
    return rows;
}

} // namespace

// A tip shows over the report only while it has text; the empty tips menus send as the pointer
// crosses them change nothing, and the one that ends a tip puts back the report of that moment.
TEST(ZRStatusLine, ATipShowsOverTheReportAndGivesItBack) {
    testsupport::guiApplication();
    const struct {
        const char* name;
        std::vector<StatusStep> steps;
    } cases[] = {
        {"empty tips", {reportOf("report", "report"), tipOf("", "report"), tipOf("", "report")}},
        {"a tip and its end",
         {reportOf("report", "report"), tipOf("tip", "tip"), tipOf("other tip", "other tip"),
          tipOf("", "report"), tipOf("", "report")}},
        {"a report while a tip shows",
         {reportOf("report", "report"), tipOf("tip", "tip"), reportOf("next", "next"),
          tipOf("", "next")}},
        {"an empty report",
         {reportOf("report", "report"), reportOf("", ""), tipOf("tip", "tip"), tipOf("", "")}},
        {"written past the report",
         {{[](ZRStatusLine& line) { line.showMessage(QStringLiteral("straight")); }, "straight"},
          tipOf("tip", "tip"),
          tipOf("", "straight"),
          {[](ZRStatusLine& line) { line.clearMessage(); }, ""},
          tipOf("", "")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZRStatusLine line;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            c.steps[i].act(line);
            EXPECT_EQ(line.currentMessage(), QString::fromLatin1(c.steps[i].shown)) << "step " << i;
        }
    }
}

// A report given a time keeps what is left of it through a tip, and no more.
TEST(ZRStatusLine, ATimedReportComesBackOnlyForItsTime) {
    testsupport::guiApplication();
    ZRStatusLine line;
    line.report(QStringLiteral("for a while"), 400);
    line.showTip(QStringLiteral("tip"));
    line.showTip(QString());
    EXPECT_EQ(line.currentMessage(), QStringLiteral("for a while"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return line.currentMessage().isEmpty(); }, 5000));

    line.report(QStringLiteral("briefly"), 50);
    line.showTip(QStringLiteral("tip"));
    QTest::qWait(200);
    EXPECT_TRUE(line.currentReport().isEmpty());
    line.showTip(QString());
    EXPECT_TRUE(line.currentMessage().isEmpty());
}

// A report wider than the line wraps at its words, at its line breaks, and inside a word wider
// than the line (a long path); the line grows to hold every line and gives the room back for a
// text of one line.
TEST(ZRStatusLine, ALongReportWrapsAndTheLineGrowsToHoldIt) {
    testsupport::guiApplication();
    QMainWindow window;
    auto* line = new ZRStatusLine(&window);
    window.setStatusBar(line);
    line->setSizeGripEnabled(false);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    window.resize(420, 300);
    window.show();
    QCoreApplication::processEvents();
    const int oneLine = line->height();

    const QString path = QStringLiteral("/home/user/Videos/") + QString(60, QLatin1Char('x'));
    const QString text = QStringLiteral("The capture stopped: the disk is full in /home/user.\n"
                                        "What was captured until then is kept in '%1'.")
                             .arg(path);
    line->report(text);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const int lines = line->lineCount();
    EXPECT_GE(lines, 4);
    EXPECT_GE(line->height(), oneLine + (lines - 1) * line->fontMetrics().lineSpacing());
    EXPECT_EQ(line->geometry().bottom(), window.rect().bottom());
    // The ink of every line lies inside the line: its rows span about as many text lines.
    const std::vector<int> rows = inkRows(line->grab().toImage());
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.front(), 0);
    EXPECT_LT(rows.back(), line->height() - 1);
    EXPECT_GE(rows.back() - rows.front(), (lines - 1) * line->fontMetrics().lineSpacing());

    line->report(QStringLiteral("Done."));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(line->lineCount(), 1);
    EXPECT_EQ(line->height(), oneLine);
}
