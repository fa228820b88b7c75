#include "views/ZRClipStatusText.h"

#include "tests/support/GuiApplication.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

// A description of an object's times too wide for the status bar keeps its times whole: the
// object's name is shortened in its middle. A text that fits, and any other text, stays as it is.
TEST(ClipStatusText, ALongNameGivesWayToTheTimes) {
    testsupport::guiApplication();
    const QFontMetrics metrics{QFont(QStringLiteral("DejaVu Sans"), 9)};
    const QString path =
        QStringLiteral("/home/someone/Videos/My Videos/holidays/2026 summer by the "
                       "sea with the whole family/capture0001.avi");
    const QString clipTimes =
        QStringLiteral(" start: 00:00:01.16 end: 00:00:04.14 duration: "
                       "00:00:02.24 mark-in: 00:00:00.00 mark-out: 00:00:02.23");
    const QString trimTimes =
        QStringLiteral(": start: 00:00:01.16, end: 00:00:04.14, mark in: 00:00:00.00, mark out: "
                       "00:00:02.24, duration: 00:00:02.24, maxDuration: 00:00:05.00");
    const QString transitionTimes =
        QStringLiteral(": start: 00:00:01.16, end pos: 00:00:02.16, duration: 00:00:01.00");
    struct Case {
        QString head, tail;
        bool described;
    } cases[] = {{"[", "]" + clipTimes, true},
                 {"[", "]" + trimTimes, true},
                 {"Transition [", "]" + transitionTimes, true},
                 {"Loading project '", "' ..." + clipTimes, false}};
    const int width = 1008 - 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.toStdString());
        const QString whole = c.head + path + c.tail;
        ASSERT_GT(metrics.horizontalAdvance(whole), width);
        const QString fitted = fittedObjectStatusText(whole, metrics, width);
        if (!c.described) {
            EXPECT_EQ(fitted, whole);
            continue;
        }
        EXPECT_LE(metrics.horizontalAdvance(fitted), width);
        EXPECT_TRUE(fitted.startsWith(c.head + path.left(4)));
        EXPECT_TRUE(fitted.endsWith(QStringLiteral("capture0001.avi") + c.tail))
            << fitted.toStdString();
        EXPECT_TRUE(fitted.contains(QChar(0x2026)));
        EXPECT_EQ(fittedObjectStatusText(c.head + QStringLiteral("a.avi") + c.tail, metrics, width),
                  c.head + QStringLiteral("a.avi") + c.tail);
    }
}
