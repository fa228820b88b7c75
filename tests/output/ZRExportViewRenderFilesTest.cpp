// The files a render through the produce page writes beside the one the user named.
#include "tests/output/RenderFixture.h"

#include "platform/segments/ZRSegmentList.h"

#include <QFile>

using namespace rendertest;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<std::string> segmentNames(const QString& listPath) {
    std::string error;
    const auto list = segments::ZRSegmentList::read(listPath.toStdString(), &error);
    std::vector<std::string> names;
    if (list)
        for (const segments::ZRSegmentList::Entry& entry : list->entries())
            names.push_back(entry.name);
    return names;
}

} // namespace

// A DV render asks about its list only. Its segment takes a free name beside the user's file
// of the segment's name; rendered again over its own list (asked and agreed), it replaces that
// list's segment and leaves nothing else behind.
TEST_F(RenderTest, ADvRenderKeepsTheUsersFileUnderASegmentName) {
    {
        QFile mine(path("dv01.avi"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    const QStringList expected{QStringLiteral("dv.ovl"), QStringLiteral("dv01 (2).avi"),
                               QStringLiteral("dv01.avi")};
    for (const int render : {1, 2}) {
        SCOPED_TRACE(render);
        makeProject(25, 1);
        services.file = path("dv");
        hub.produced.clear();
        view->slotRenderClicked();
        EXPECT_EQ(services.overwriteAsked, render - 1);
        ASSERT_EQ(hub.produced.size(), 1u);
        EXPECT_EQ(QFileInfo(hub.produced[0]).absoluteFilePath(), path("dv.ovl"));
        EXPECT_EQ(contentOf(path("dv01.avi")), QByteArray("mine"));
        EXPECT_EQ(segmentNames(path("dv.ovl")), std::vector<std::string>{"dv01 (2).avi"});
        EXPECT_EQ(QDir(dir.path())
                      .entryList(QDir::Files | QDir::Hidden, QDir::Name)
                      .filter(QStringLiteral("dv")),
                  expected);
        expectIdle();
    }
}

// Whatever name the file dialog gives, the DV list read back names the segments the render
// wrote, so "Produced" gets a list that plays; a name no list or setting can keep, or one whose
// segments could not be named, is refused before anything is written.
TEST_F(RenderTest, ADvListReadsBackForAnyNameOrTheNameIsRefused) {
    struct NameCase {
        const char* what;
        QString name;
        const char* refusal; ///< the start of the refusal's text, or null
    };
    const NameCase cases[] = {
        {"semicolon", QStringLiteral("a;b"), nullptr},
        {"backslash", QStringLiteral("x\\y"), nullptr},
        {"leading blank", QStringLiteral(" lead"), nullptr},
        {"trailing blank", QStringLiteral("trail "), nullptr},
        {"quotes and percent", QStringLiteral("\"q\" 50%"), nullptr},
        {"bytes that are no UTF-8", QFile::decodeName("caf\xe9 \xff"), nullptr},
        {"line break", QStringLiteral("line\nbreak"), "The file name holds a line break"},
        {"250 characters", QString(250, QLatin1Char('n')), "The file name is too long"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        makeProject(25, 1);
        services.file = dir.filePath(c.name);
        services.boxes.clear();
        services.notes.clear();
        hub.produced.clear();
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        view->slotRenderClicked();
        expectIdle();
        if (c.refusal) {
            // The user chooses another name: an OK box, nothing to abort.
            EXPECT_TRUE(services.boxes.empty());
            ASSERT_EQ(services.notes.size(), 1u);
            EXPECT_TRUE(services.notes[0].startsWith(QLatin1String(c.refusal)))
                << services.notes[0].toStdString();
            EXPECT_TRUE(hub.produced.empty());
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
            continue;
        }
        EXPECT_TRUE(services.boxes.empty());
        const QString list = dir.filePath(c.name + QStringLiteral(".ovl"));
        ASSERT_EQ(hub.produced.size(), 1u);
        EXPECT_EQ(QFileInfo(hub.produced[0]).absoluteFilePath(), list);
        std::string error;
        const auto read =
            segments::ZRSegmentList::read(QFile::encodeName(list).toStdString(), &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(
            read->readableSegments(),
            std::vector<std::string>{
                QFile::encodeName(dir.filePath(c.name + QStringLiteral("01.avi"))).toStdString()});
    }
}

// A DV render over a list written elsewhere (a split capture) asks about every file it replaces:
// the list and the segments it names under the render's segment names (a few, then "and N
// more"), not the list's other entries; No keeps them all, Overwrite replaces just those.
TEST_F(RenderTest, ADvRenderOverAListNamesTheSegmentsItReplaces) {
    const struct {
        int segments;
        const char* question; ///< the names the question lists, one a line
    } cases[] = {
        {2, "holiday.ovl\nholiday01.avi\nholiday02.avi"},
        {7, "holiday.ovl\nholiday01.avi\nholiday02.avi\nholiday03.avi\nand 4 more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segments);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        std::vector<std::string> paths;
        for (int i = 1; i <= c.segments; ++i) {
            const QString segment = path("holiday%1.avi").arg(i, 2, 10, QLatin1Char('0'));
            QFile file(segment);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("capture ") + QByteArray::number(i));
            paths.push_back(QFile::encodeName(segment).toStdString());
        }
        // An entry the render never writes over is not at stake.
        {
            QFile other(path("other.avi"));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            paths.push_back(QFile::encodeName(path("other.avi")).toStdString());
        }
        ASSERT_TRUE(
            segments::ZRSegmentList::writeFile(QFile::encodeName(path("holiday.ovl")).toStdString(),
                                               segments::ZRSegmentList::Kind::DV, paths));
        const QByteArray list = contentOf(path("holiday.ovl"));

        makeProject(25, 1);
        services.file = path("holiday");
        services.overwrite = false;
        services.overwriteAsked = 0;
        view->slotRenderClicked();
        ASSERT_EQ(services.overwriteAsked, 1);
        const QString expected = QStringLiteral("may overwrite these files on the disk:\n") +
                                 QLatin1String(c.question) +
                                 QStringLiteral("\nDo you really want to continue ?");
        EXPECT_TRUE(services.overwriteQuestion.contains(expected))
            << services.overwriteQuestion.toStdString();
        EXPECT_EQ(hub.calls, 0);
        EXPECT_EQ(contentOf(path("holiday.ovl")), list);
        for (int i = 1; i <= c.segments; ++i)
            EXPECT_EQ(contentOf(path("holiday%1.avi").arg(i, 2, 10, QLatin1Char('0'))),
                      QByteArray("capture ") + QByteArray::number(i));
        expectIdle();
    }

    // Agreed, the render replaces the list and the segment it writes over.
    makeProject(25, 1);
    services.overwrite = true;
    view->slotRenderClicked();
    ASSERT_EQ(hub.produced.size(), 1u);
    EXPECT_EQ(segmentNames(path("holiday.ovl")), std::vector<std::string>{"holiday01.avi"});
    EXPECT_GT(QFileInfo(path("holiday01.avi")).size(), 100000);
    EXPECT_TRUE(QFileInfo::exists(path("other.avi")));
}

// "Produced" gets what plays the whole render: a DV render's list as it is (not opened into its
// segments), and each file of an MPEG render the split size cut, in order.
TEST_F(RenderTest, ProducedGetsWhatPlaysTheWholeRender) {
    makeProject(25, 1);
    services.file = path("whole");
    hub.produced.clear();
    hub.producedKinds.clear();
    view->slotRenderClicked();
    EXPECT_EQ(hub.produced, std::vector<QString>{path("whole.ovl")});
    EXPECT_EQ(hub.producedKinds, std::vector<int>{0});

    const int splitSize = appState().splitSize;
    appState().splitSize = 150; // kilobytes: a VCD render of four seconds makes several files
    makeProject(100, 3);
    services.file = path("cut");
    hub.produced.clear();
    hub.producedKinds.clear();
    view->slotRenderClicked();
    appState().splitSize = splitSize;
    std::vector<QString> written;
    for (const QString& name :
         QDir(dir.path()).entryList({QStringLiteral("cut*.mpg")}, QDir::Files, QDir::Name))
        written.push_back(path(name.toUtf8().constData()));
    ASSERT_GT(written.size(), 2u);
    EXPECT_EQ(written[1], path("cut02.mpg"));
    EXPECT_EQ(hub.produced, written);
    EXPECT_EQ(hub.producedKinds, std::vector<int>(written.size(), 0));
    expectIdle();
}
