#include "tests/program/DragScenario.h"
#include "tests/program/ScenarioTools.h"

#include "app/ZRSBMainWindow.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRUserData.h"
#include "editor/ZRVeskEditor.h"
#include "editor/ZRVeskEditorDrag.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRObjectFactory.h"
#include "engine/api/IZRTimeline.h"
#include "views/ZRTimelineScale.h"
#include "views/ZRTimelineTrack.h"
#include "views/ZRTimelineView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace dragscenario {

namespace {

constexpr double kRate = 25.0;

using scenariotools::ffmpeg;
using scenariotools::tell;

// --- The child --------------------------------------------------------------------------------

// The next line of the standard input, the window working meanwhile; "quit" once it ended.
QString nextLine() {
    static QByteArray pending;
    static const bool polled =
        fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK) == 0;
    for (;;) {
        const int end = int(pending.indexOf('\n'));
        if (end >= 0) {
            const QString line = QString::fromLocal8Bit(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            return line;
        }
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            pending.append(buffer, got);
            continue;
        }
        if (got == 0 || !polled || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return QStringLiteral("quit");
        QTest::qWait(20);
    }
}

ZRTimelineTrack* trackNamed(const ZRTimelineView& view, const QString& label) {
    for (int i = 0; i < view.trackCount(); ++i)
        if (view.trackAt(i)->label() == label) return view.trackAt(i);
    return nullptr;
}

// "<x> <y>" on the screen for a time of a track, in the middle of its row; "none" when that
// point does not show.
QString pointOf(const ZRTimelineView& view, const QString& label, double seconds) {
    const ZRTimelineTrack* track = trackNamed(view, label);
    if (!track) return QStringLiteral("none");
    const ZRTimelineScale& scale = view.timeScale();
    const int64_t origin = int64_t(view.horizontalValue()) * scale.pixelsPerUnit();
    const QRect row =
        track->contentRect().translated(0, -view.verticalValue()).intersected(view.timeAreaRect());
    const QPoint at(track->contentRect().left() +
                        int(scale.xOfFrames(seconds * scale.framerate()) - origin),
                    row.center().y());
    if (!row.contains(at)) return QStringLiteral("none");
    const QPoint global = view.mapToGlobal(at);
    return QStringLiteral("%1 %2").arg(global.x()).arg(global.y());
}

bool cut(ZRVeskEditor& editor, ZRTimelineView& view, double seconds) {
    ZRScopedPos at(editor.timeline()->factory());
    at->addFrames(int(seconds * view.timeScale().framerate()));
    IZRObject* clip = editor.clipAtPosition(at);
    if (!clip || !editor.splitObject(clip, at)) return false;
    view.updateHorizontalRange();
    view.repaintTimeArea();
    return true;
}

bool buildProject(ZRSBMainWindow& window, const QDir& media) {
    ZRVeskEditor& editor = *window.editor();
    for (const char* name : {"A.avi", "B.avi", "C.avi", "still.jpg"}) {
        IZRObject* clip = editor.importFile(media.filePath(QLatin1String(name)));
        if (!clip || !editor.insertClip(clip, editor.objectCount())) return false;
    }
    // A sound as the audio track's drop makes it.
    IZRObject* sound = editor.importFile(media.filePath(QStringLiteral("tone.wav")));
    if (!sound) return false;
    sound->setUserValue(reinterpret_cast<intptr_t>(new ZRAudioUserData()));
    ZRScopedPos start(editor.timeline()->factory());
    editor.insertAudioObject(start, 11, sound);
    ZRTimelineView& view = *window.timelineView();
    view.updateHorizontalRange();
    view.repaintTimeArea();
    return true;
}

// --- The parent -------------------------------------------------------------------------------

// One drag of a hand: pressed at a time of a track, moved in `moves` coarse steps 80 ms apart to
// a time of a track, held 0.3 s and released, with `key` held throughout (none when null). With
// `cutAt` >= 0 the clip of VIDEO at that time is cut there first.
struct Drag {
    const char* what;
    double cutAt;
    const char* key;
    const char* fromTrack;
    double from;
    const char* toTrack;
    double to;
    int moves;
    const char* places; // the saved project after it (`placesIn`, joined by ", ")
};

// A, B and C last 4 s, the still 5 s, the sound 4 s; the view shows 15 pixels a second. Every
// press lies half a second or more inside its object, clear of the edge zones that start a trim.
// Several drags press near an edge and make a first step long enough to end over the neighbour,
// or past the last object of a track: the drag still carries the object pressed.
constexpr Drag kDrags[] = {
    {"the still dragged plainly to the start moves there", -1, nullptr, "VIDEO", 14.5, "VIDEO", 0.5,
     10, "VIDEO 0 still.jpg, VIDEO 5 A.avi, VIDEO 9 B.avi, VIDEO 13 C.avi, AUDIO3 0 tone.wav"},
    {"B dragged with Ctrl to the end is copied there", -1, "ctrl", "VIDEO", 11, "VIDEO", 20, 10,
     "VIDEO 0 still.jpg, VIDEO 5 A.avi, VIDEO 9 B.avi, VIDEO 13 C.avi, VIDEO 17 B.avi, "
     "AUDIO3 0 tone.wav"},
    {"A pressed near its end and dragged with Shift to the end (the first step ends over B) "
     "moves A",
     -1, "shift", "VIDEO", 8.5, "VIDEO", 24, 10,
     "VIDEO 0 still.jpg, VIDEO 5 B.avi, VIDEO 9 C.avi, VIDEO 13 B.avi, VIDEO 17 A.avi, "
     "AUDIO3 0 tone.wav"},
    {"C pressed near its start and dragged plainly to the start (the first step ends over B) "
     "moves C",
     -1, nullptr, "VIDEO", 9.5, "VIDEO", 0.5, 6,
     "VIDEO 0 C.avi, VIDEO 4 still.jpg, VIDEO 9 B.avi, VIDEO 13 B.avi, VIDEO 17 A.avi, "
     "AUDIO3 0 tone.wav"},
    {"the sound dragged plainly from AUDIO3 onto AUDIO2 moves there", -1, nullptr, "AUDIO3", 2,
     "AUDIO2", 10, 10,
     "VIDEO 0 C.avi, VIDEO 4 still.jpg, VIDEO 9 B.avi, VIDEO 13 B.avi, VIDEO 17 A.avi, "
     "AUDIO2 8 tone.wav"},
    {"the sound pressed near its end and dragged along AUDIO2 (the first step ends past it) "
     "moves",
     -1, nullptr, "AUDIO2", 11.5, "AUDIO2", 16, 5,
     "VIDEO 0 C.avi, VIDEO 4 still.jpg, VIDEO 9 B.avi, VIDEO 13 B.avi, VIDEO 17 A.avi, "
     "AUDIO2 14 tone.wav"},
    {"the sound dragged with Ctrl along AUDIO2 is copied", -1, "ctrl", "AUDIO2", 16, "AUDIO2", 5,
     10,
     "VIDEO 0 C.avi, VIDEO 4 still.jpg, VIDEO 9 B.avi, VIDEO 13 B.avi, VIDEO 17 A.avi, "
     "AUDIO2 3 tone.wav, AUDIO2 14 tone.wav"},
    {"the still's second half after a cut, dragged plainly to the end, moves there", 6.4, nullptr,
     "VIDEO", 8, "VIDEO", 24, 10,
     "VIDEO 0 C.avi, VIDEO 4 still.jpg, VIDEO 6.4 B.avi, VIDEO 10.4 B.avi, VIDEO 14.4 A.avi, "
     "VIDEO 18.4 still.jpg, AUDIO2 3 tone.wav, AUDIO2 14 tone.wav"},
};

// Waits up to two minutes for a line of the child that starts with `prefix` and gives the rest of
// it; nothing when the child ended or said nothing.
std::optional<QString> answer(QProcess& program, const QString& prefix) {
    while (program.state() != QProcess::NotRunning || program.canReadLine()) {
        if (!program.canReadLine() && !program.waitForReadyRead(120000)) return std::nullopt;
        while (program.canReadLine()) {
            const QString line = QString::fromLocal8Bit(program.readLine()).trimmed();
            if (line.startsWith(prefix)) return line.mid(prefix.size());
        }
    }
    return std::nullopt;
}

QString ask(QProcess& program, const QString& command, const QString& prefix) {
    program.write((command + QLatin1Char('\n')).toLocal8Bit());
    return answer(program, prefix).value_or(QStringLiteral("<no answer>"));
}

// The screen point of a time of a track, or a null point when it does not show.
QPoint pointAt(QProcess& program, const char* track, double seconds) {
    const QStringList xy =
        ask(program, QStringLiteral("point %1 %2").arg(QLatin1String(track)).arg(seconds),
            QStringLiteral("point "))
            .split(QLatin1Char(' '));
    if (xy.size() != 2) return QPoint();
    return QPoint(xy[0].toInt(), xy[1].toInt());
}

bool drag(const QProcessEnvironment& environment, const Drag& d, QPoint from, QPoint to) {
    QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()),
                      QString::number(from.y()), QStringLiteral("sleep"), QStringLiteral("0.3")};
    if (d.key) steps << QStringLiteral("keydown") << QLatin1String(d.key);
    steps << QStringLiteral("mousedown") << QStringLiteral("1");
    for (int i = 1; i <= d.moves; ++i) {
        const QPoint at = from + (to - from) * i / d.moves;
        steps << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y())
              << QStringLiteral("sleep") << QStringLiteral("0.08");
    }
    steps << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup")
          << QStringLiteral("1");
    if (d.key) steps << QStringLiteral("keyup") << QLatin1String(d.key);
    QProcess xdotool;
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), steps);
    return xdotool.waitForFinished(60000) && xdotool.exitCode() == 0;
}

} // namespace

bool makeMedia(const QString& folder) {
    const QDir dir(folder);
    const struct {
        const char* name;
        const char* picture;
        int tone;
    } clips[] = {
        {"A.avi", "smptebars", 440}, {"B.avi", "testsrc2", 550}, {"C.avi", "testsrc", 660}};
    for (const auto& clip : clips) {
        if (!ffmpeg(
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QLatin1String(clip.picture) + QStringLiteral("=s=720x576:r=25:d=4"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=4").arg(clip.tone),
                 QStringLiteral("-c:v"), QStringLiteral("dvvideo"), QStringLiteral("-pix_fmt"),
                 QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                 QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-f"),
                 QStringLiteral("avi"), dir.filePath(QLatin1String(clip.name))}))
            return false;
    }
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=0xd03020:s=720x576"), QStringLiteral("-frames:v"),
                   QStringLiteral("1"), dir.filePath(QStringLiteral("still.jpg"))}) &&
           ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=300:sample_rate=48000:duration=4"),
                   QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                   QStringLiteral("pcm_s16le"), dir.filePath(QStringLiteral("tone.wav"))});
}

void run(ZRSBMainWindow& window) {
    // Room for every track: the first-start window hides the last audio track.
    window.showMaximized();
    (void)QTest::qWaitForWindowExposed(&window, 30000);
    // The window manager places the window in its own time: the points told must hold.
    QRect placed;
    for (int i = 0; i < 100 && placed != QRect(window.mapToGlobal(QPoint()), window.size()); ++i) {
        placed = QRect(window.mapToGlobal(QPoint()), window.size());
        QTest::qWait(200);
    }
    window.slotViewModeChanged(1);
    ZRTimelineView& view = *window.timelineView();
    if (!buildProject(window, QDir(qEnvironmentVariable("CLIPSTEAD_TEST_MEDIA")))) {
        tell(QStringLiteral("failed project"));
        return;
    }
    QTest::qWait(500);
    tell(QStringLiteral("ready"));
    for (QString line = nextLine(); line != QLatin1String("quit"); line = nextLine()) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0);
        if (command == QLatin1String("point") && words.size() == 3) {
            tell(QStringLiteral("point ") + pointOf(view, words[1], words[2].toDouble()));
        } else if (command == QLatin1String("split") && words.size() == 2) {
            tell(QStringLiteral("split ") + (cut(*window.editor(), view, words[1].toDouble())
                                                 ? QStringLiteral("yes")
                                                 : QStringLiteral("no")));
        } else if (command == QLatin1String("save")) {
            // The last drag ends before the project is written (a loaded machine may still be
            // behind the hand).
            for (int i = 0; i < 500 && (QGuiApplication::mouseButtons() != Qt::NoButton ||
                                        ZRVeskEditorDrag::running());
                 ++i)
                QTest::qWait(20);
            QTest::qWait(300);
            tell(QStringLiteral("saved ") +
                 (window.slotSaveProject() ? QStringLiteral("yes") : QStringLiteral("no")));
        } else {
            tell(QStringLiteral("unknown ") + line);
        }
    }
}

QStringList placesIn(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    QMap<QString, QString> names;
    static const QRegularExpression named(
        QStringLiteral(R"re(zrSetObjectName\(\s*(\w+),\s*"([^"]*)"\s*\))re"));
    for (auto m = named.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        names.insert(found.captured(1), QFileInfo(found.captured(2)).fileName());
    }
    static const QRegularExpression inserted(QStringLiteral(
        R"re(zrInsertObject\(\s*(\w+),\s*(\d+),\s*"(\d+):(\d+):(\d+)\.(\d+)"\s*\))re"));
    struct Place {
        int order;
        double start;
        QString text;
    };
    std::vector<Place> places;
    for (auto m = inserted.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        // The chain's clips lie on engine tracks 1 and 3 in turn.
        static const QMap<int, std::pair<int, const char*>> tracks = {{1, {0, "VIDEO"}},
                                                                      {3, {0, "VIDEO"}},
                                                                      {4, {1, "TITLES"}},
                                                                      {10, {2, "AUDIO2"}},
                                                                      {11, {3, "AUDIO3"}}};
        const auto track = tracks.value(found.captured(2).toInt(), {9, "OTHER"});
        const double start = found.captured(3).toInt() * 3600 + found.captured(4).toInt() * 60 +
                             found.captured(5).toInt() + found.captured(6).toInt() / kRate;
        places.push_back({track.first, start,
                          QStringLiteral("%1 %2 %3")
                              .arg(QLatin1String(track.second))
                              .arg(start)
                              .arg(names.value(found.captured(1)))});
    }
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.order != b.order ? a.order < b.order : a.start < b.start;
    });
    QStringList out;
    for (const Place& place : places)
        out << place.text;
    return out;
}

void dragAndCheck(QProcess& program, const QProcessEnvironment& environment,
                  const QString& project) {
    ASSERT_TRUE(answer(program, QStringLiteral("ready"))) << "the child never got ready";
    for (const Drag& d : kDrags) {
        SCOPED_TRACE(d.what);
        if (d.cutAt >= 0) {
            ASSERT_EQ(
                ask(program, QStringLiteral("split %1").arg(d.cutAt), QStringLiteral("split ")),
                QStringLiteral("yes"));
        }
        const QPoint from = pointAt(program, d.fromTrack, d.from);
        const QPoint to = pointAt(program, d.toTrack, d.to);
        ASSERT_FALSE(from.isNull() || to.isNull()) << "the drag's ends do not show";
        ASSERT_TRUE(drag(environment, d, from, to)) << "xdotool is missing (scripts/setup)";
        ASSERT_EQ(ask(program, QStringLiteral("save"), QStringLiteral("saved ")),
                  QStringLiteral("yes"));
        // Each drag builds on the last: the first that goes wrong ends the test.
        ASSERT_EQ(placesIn(project).join(QStringLiteral(", ")).toStdString(), d.places);
    }
    program.write("quit\n");
}

} // namespace dragscenario
