#include "capture/ZRImportViewFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "classes/helpers/ZRTextFormat.h"
#include "platform/aviwriter/AviCompletion.h"
#include "platform/media/MediaFile.h"
#include "platform/segments/MpegCompletion.h"
#include "platform/segments/ZRSegmentList.h"
#include "platform/system/OwnFiles.h"
#include "platform/system/PendingFiles.h"

namespace capturefiles {

namespace {

const char* const kCaptureExtensions[] = {"avi", "ovl", "mvl", "mpg"};
const char* const kSegmentExtensions[] = {"avi", "mpg"};

bool isCaptureExtension(const QString& ext, bool segmentsOnly) {
    if (segmentsOnly) {
        for (const char* e : kSegmentExtensions)
            if (ext == QLatin1String(e)) return true;
        return false;
    }
    for (const char* e : kCaptureExtensions)
        if (ext == QLatin1String(e)) return true;
    return false;
}

// Every entry of the folder, hidden ones too: a name in use is one the capture writer would
// collide with, whatever the entry is.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// A capture's segment numbers: two digits up to 99, then the number as it grows ("100").
bool isSegmentNumber(QStringView digits) {
    if (digits.size() < 2) return false;
    for (QChar c : digits)
        if (!c.isDigit()) return false;
    return digits.size() == 2 || digits[0] != u'0';
}

// Whether `entry` is a file a capture named `base` writes: `base` with a capture extension,
// or a segment number and a segment extension.
bool isCaptureFileOf(const QString& entry, const QString& base) {
    if (base.isEmpty() || !entry.startsWith(base)) return false;
    const QString rest = entry.mid(base.size());
    if (rest.startsWith(u'.')) return isCaptureExtension(rest.mid(1), false);
    const qsizetype dot = rest.indexOf(u'.');
    return dot > 0 && isSegmentNumber(QStringView(rest).left(dot)) &&
           isCaptureExtension(rest.mid(dot + 1), true);
}

} // namespace

QString extensionForClass(int deviceClass) {
    switch (deviceClass) {
    case 0:
    case 1:
    case 16:
        return QStringLiteral("avi");
    case 2:
        return QStringLiteral("ovl");
    case 4:
        return QStringLiteral("mvl");
    default:
        return QStringLiteral("ovl");
    }
}

QString dialogFilterForClass(int deviceClass) {
    switch (deviceClass) {
    case 0:
        return QStringLiteral("Video files (*.avi *.mpg *.ovl *.mvl)");
    case 1:
    case 16:
        return QStringLiteral("AVI files (*.avi)");
    case 2:
        return QStringLiteral("DV AVI files (*.ovl)");
    case 4:
        return QStringLiteral("MPEG1/2 files (*.mvl)");
    default:
        return QStringLiteral("DV AVI or MPEG1/2 files (*.ovl *.mvl)");
    }
}

bool acceptsBaseName(const QString& name) {
    if (name.isEmpty()) return false;
    for (QChar c : name) {
        if (c == u'*' || c == u'?' || c == u':' || c == u'.' || c == u'\\' || c == u'/')
            return false;
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    }
    return true;
}

QString withoutCaptureExtension(const QString& text) {
    static const char* const kCut[] = {".avi", ".ovl", ".mpg", ".mpeg", ".mvl"};
    const QString lower = text.toLower();
    for (const char* e : kCut)
        if (lower.endsWith(QLatin1String(e))) return text.left(text.lastIndexOf(u'.'));
    return text;
}

bool isFreeNameOf(const QString& name, const QString& base) {
    if (!name.startsWith(base + QStringLiteral(" (")) || !name.endsWith(u')')) return false;
    const QStringView number = QStringView(name).mid(base.size() + 2).chopped(1);
    bool ok = false;
    return !number.isEmpty() && number[0] != u'0' && number.toInt(&ok) >= 2 && ok;
}

bool nameInUse(const QString& folder, const QString& base) {
    if (base.isEmpty()) return false;
    for (const QString& entry : entries(folder)) {
        if (!entry.startsWith(base)) continue;
        const qsizetype n = base.size();
        if (entry.size() > n && entry[n] == u'.') return true;
        if (entry.size() > n + 2 && entry[n + 2] == u'.') return true;
        // Segments past the 99th.
        const qsizetype dot = entry.indexOf(u'.', n);
        if (dot > n + 2 && isSegmentNumber(QStringView(entry).mid(n, dot - n))) return true;
    }
    return false;
}

QString nextFreeName(const QString& folder, const QString& base) {
    QString stem = base;
    int counter = 0;
    if (stem.size() >= 4) {
        const QString tail = stem.right(4);
        bool digits = true;
        for (QChar c : tail)
            digits = digits && c >= u'0' && c <= u'9';
        if (digits) {
            counter = tail.toInt();
            stem.chop(4);
        }
    }
    // Each wrap appends one "a", so the loop ends once a stem is reached that the folder has
    // never seen; a folder holds finitely many names.
    for (;;) {
        if (++counter == 10000) {
            counter = 0;
            stem += u'a';
        }
        const QString candidate = stem + QStringLiteral("%1").arg(counter, 4, 10, QChar(u'0'));
        if (!nameInUse(folder, candidate)) return candidate;
    }
}

QStringList filesAtStake(const QString& folder, const QString& base) {
    QStringList files;
    if (base.isEmpty()) return files;
    const QDir dir(folder);
    for (const QString& entry : entries(folder)) {
        if (!isCaptureFileOf(entry, base)) continue;
        const QFileInfo info(dir.filePath(entry));
        if (info.isFile() && !info.isSymLink()) files << entry;
    }
    return files;
}

QString keptCause(const platform::RecordingEnd& end) {
    const auto text = [](const char* phrase) {
        return QCoreApplication::translate("ZRImportView", phrase);
    };
    const auto why = [](int error) {
        return error ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error)))
                     : QString();
    };
    switch (end.stopError) {
    case ENOSPC:
    case EDQUOT:
        return text("stopped because the disk space was exhausted");
    case EFBIG:
        return text("stopped because the system's file size limit was reached");
    default:
        break;
    }
    using Stage = platform::RecordingEnd::Stage;
    switch (end.stage) {
    case Stage::Unclosed:
        return text("whose file could not be closed") + why(end.closeError);
    case Stage::Unnamed:
        return text("that could not take its name") + why(end.closeError);
    case Stage::Named:
        return text("not yet listed when the program ended");
    case Stage::Writing:
        break;
    }
    return text("cut short when the program ended");
}

namespace {

// `names` grouped by their causes (`causes`, by the key `keyOf` gives a name; the cause of a
// killed process for one it lacks), in the order each cause is first met.
template <class KeyOf>
QList<std::pair<QString, QStringList>> byCause(const QStringList& names,
                                               const QHash<QString, QString>& causes, KeyOf keyOf) {
    QList<std::pair<QString, QStringList>> groups;
    for (const QString& name : names) {
        QString cause = causes.value(keyOf(name));
        if (cause.isEmpty()) cause = keptCause({});
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&cause](const auto& group) { return group.first == cause; });
        if (it == groups.end())
            groups.append({cause, {name}});
        else
            it->second << name;
    }
    return groups;
}

} // namespace

QString overwriteQuestion(const QString& folder, const QStringList& atStake,
                          const QStringList& kept, const QHash<QString, QString>& causes) {
    QString question;
    for (const auto& [cause, names] : byCause(kept, causes, [](const QString& n) { return n; }))
        question += QCoreApplication::translate("ZRImportView", "Kept from a capture %1: %2\n")
                        .arg(cause, nameListText(names, 3, QStringLiteral(", ")));
    if (atStake.size() == 1)
        return question +
               QCoreApplication::translate("ZRImportView", "Do you want to overwrite '%1'?")
                   .arg(QDir::toNativeSeparators(QDir(folder).filePath(atStake.front())));
    return question + QCoreApplication::translate(
                          "ZRImportView", "Do you want to overwrite these %1 files in '%2'?\n%3")
                          .arg(atStake.size())
                          .arg(QDir::toNativeSeparators(folder), nameListText(atStake));
}

QString unfinishedCapturesNote(const QStringList& paths, const QHash<QString, QString>& causes) {
    const auto groups = byCause(paths, causes, [](const QString& path) { return path; });
    const auto namesOf = [](const QStringList& list) {
        QStringList names;
        for (const QString& path : list)
            names << QFileInfo(path).fileName();
        return names;
    };
    if (groups.size() <= 1)
        return QCoreApplication::translate("ZRImportView",
                                           "Kept from a capture %1, listed under \"Captured\": %2")
            .arg(groups.isEmpty() ? keptCause({}) : groups.front().first,
                 nameListText(namesOf(paths), 3, QStringLiteral(", ")));
    QStringList parts;
    for (const auto& [cause, list] : groups)
        parts << QStringLiteral("%1 (%2)").arg(nameListText(namesOf(list), 3, QStringLiteral(", ")),
                                               cause);
    return QCoreApplication::translate("ZRImportView",
                                       "Captures kept from an earlier run, listed under "
                                       "\"Captured\": %1")
        .arg(parts.join(QStringLiteral("; ")));
}

QString notKeptMessage(const QList<CaptureNotKept>& notKept) {
    // A few names of each kind, with why, and how many more.
    const auto lines = [&notKept](bool again, bool completed) {
        constexpr qsizetype kShown = 3;
        QStringList shown;
        qsizetype count = 0;
        for (const CaptureNotKept& capture : notKept) {
            if (capture.triedAgain != again || (again && capture.completed != completed)) continue;
            if (++count <= kShown)
                shown << QStringLiteral("'%1': %2")
                             .arg(QDir::toNativeSeparators(capture.path), capture.why);
        }
        if (count > kShown)
            shown << QCoreApplication::translate("ZRImportView", "and %1 more").arg(count - kShown);
        return std::make_pair(count, shown.join(u'\n'));
    };
    QStringList paragraphs;
    if (const auto [count, text] = lines(true, false); count > 0)
        paragraphs << QCoreApplication::translate(
                          "ZRImportView",
                          count == 1 ? "A capture cut short when the program ended could not be "
                                       "completed:\n%1\nIt is left as it is and tried again at "
                                       "the next start."
                                     : "Captures cut short when the program ended could not be "
                                       "completed:\n%1\nThey are left as they are and tried "
                                       "again at the next start.")
                          .arg(text);
    if (const auto [count, text] = lines(true, true); count > 0)
        paragraphs << QCoreApplication::translate(
                          "ZRImportView",
                          count == 1 ? "A capture cut short when the program ended was completed "
                                       "and is kept under its \".part\" name, because its folder "
                                       "did not allow the rename:\n%1\nIts name is tried again "
                                       "at the next start."
                                     : "Captures cut short when the program ended were completed "
                                       "and are kept under their \".part\" names, because their "
                                       "folders did not allow the rename:\n%1\nTheir names are "
                                       "tried again at the next start.")
                          .arg(text);
    if (const auto [count, text] = lines(false, false); count > 0)
        paragraphs << QCoreApplication::translate(
                          "ZRImportView",
                          count == 1 ? "A capture cut short when the program ended is not listed "
                                       "under \"Captured\":\n%1\nIt is left as it is."
                                     : "Captures cut short when the program ended are not "
                                       "listed under \"Captured\":\n%1\nThey are left as they "
                                       "are.")
                          .arg(text);
    return paragraphs.join(QStringLiteral("\n\n"));
}

int removeFiles(const QString& folder, const QStringList& names) {
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        if (info.isFile() && !info.isSymLink() && QFile::remove(path)) ++removed;
    }
    return removed;
}

int removeEmptyCaptureFiles(const QString& folder) {
    if (folder.isEmpty()) return 0;
    const QDir dir(folder);
    int removed = 0;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (info.isSymLink() || info.size() != 0) continue;
        if (!isCaptureExtension(info.suffix(), false)) continue;
        if (removeEmptyOwnFile(info.absoluteFilePath())) ++removed;
    }
    return removed;
}

bool removeEmptyOwnFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() != 0) return false;
    // An empty file is the user's (a placeholder, a name kept free) unless a capture of this
    // program made it; one whose writer still runs may be about to get its first frame.
    const std::string name = QFile::encodeName(path).toStdString();
    const platform::OwnFileHold hold = platform::holdOwnFile(name);
    if (!hold || QFileInfo(path).size() != 0 || !QFile::remove(path)) return false;
    platform::forgetOwnFile(name);
    return true;
}

} // namespace capturefiles

namespace capturefiles {

namespace {

using Prepared = platform::PendingFiles::Prepared;

// Whether `path` names an AVI file: under its own name, or a pending one ("<name>.avi.part",
// "<name>.avi.<n>.part").
bool isAviName(std::string_view path) {
    if (path.ends_with(".part")) {
        path.remove_suffix(5);
        const size_t dot = path.find_last_of("./");
        if (dot != std::string_view::npos && path[dot] == '.' && dot + 1 < path.size() &&
            path.find_first_not_of("0123456789", dot + 1) == std::string_view::npos)
            path = path.substr(0, dot);
    }
    return path.ends_with(".avi");
}

// Whether the MPEG segment `path` ("<stem>NN.mpg") has a next one beside it ("<stem>NN+1.mpg"):
// its writer finished it at the split, whole at its packs, and the stream goes on there.
bool hasNextSegment(const std::string& path) {
    const std::string_view name = std::string_view(path).substr(0, path.size() - 4);
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    // The segment number is two digits, or three past the 99th.
    for (const size_t width : {size_t(2), size_t(3)}) {
        if (name.size() - digits < width) continue;
        const std::string_view stem = name.substr(0, name.size() - width);
        const int number = std::stoi(std::string(name.substr(name.size() - width)));
        char next[16];
        std::snprintf(next, sizeof next, "%02d", number + 1);
        const std::string nextPath = std::string(stem) + next + ".mpg";
        struct stat info {};
        if (::stat(nextPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
            return true;
    }
    return false;
}

// Makes a capture cut short whole where it lies: an AVI file is completed, an MPEG segment
// ended as a program stream, before its record goes, so that a start cut short while it is
// completed does it again. Empty for a file that holds nothing (not a frame, not a sound, not a
// whole pack reached the disk); failed, with why, for one that could not be completed (a disk
// read-only or full): its record stays for the next start.
Prepared prepareCapture(const std::string& path, std::string& why) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return Prepared::Empty;
    if (std::string_view(path).ends_with(".mpg")) {
        // Only the last segment of a capture was being written: the stream goes on beyond the
        // others.
        if (hasNextSegment(path)) return Prepared::Ready;
        const segments::MpegCompletion ended = segments::completeCutShortMpeg(path);
        switch (ended.outcome) {
        case segments::MpegCompletion::Outcome::Failed:
            why = ended.error;
            return Prepared::Failed;
        case segments::MpegCompletion::Outcome::NotMpeg:
            return Prepared::Ready;
        case segments::MpegCompletion::Outcome::WasWhole:
        case segments::MpegCompletion::Outcome::Completed:
            break;
        }
        return ended.packBytes > 0 ? Prepared::Ready : Prepared::Empty;
    }
    if (!isAviName(path)) return Prepared::Ready;
    const platform::AviCompletion done = platform::completeCutShortAvi(path);
    switch (done.outcome) {
    case platform::AviCompletion::Outcome::Failed:
        why = done.error;
        return Prepared::Failed;
    case platform::AviCompletion::Outcome::NotAvi:
        return Prepared::Ready;
    case platform::AviCompletion::Outcome::Completed:
    case platform::AviCompletion::Outcome::WasWhole:
        break;
    }
    return done.chunks > 0 ? Prepared::Ready : Prepared::Empty;
}

QString localText(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

} // namespace

UnfinishedCaptures takeUnfinishedCaptures() {
    UnfinishedCaptures found;
    const auto notKept = [&found](const std::string& path, const QString& why,
                                  bool completed = false) {
        found.notKept.append(
            {QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath(), why, true, completed});
    };
    // Recordings now, with the records to let go once they are listed, and how each ended.
    struct Taken {
        QString path;
        platform::RecordingRecord record;
        platform::RecordingEnd end;
    };
    QList<Taken> taken;
    for (const std::string& path : platform::ownFiles()) {
        const QFileInfo info(QFile::decodeName(path.c_str()));
        if (info.isSymLink() || !info.isFile() || info.size() == 0) continue;
        if (!isCaptureExtension(info.suffix(), true)) continue;
        // Held while it is completed: a file another copy of the program still records into is
        // left to it, and no other start takes this one meanwhile.
        const platform::OwnFileHold hold = platform::holdOwnFile(path);
        if (!hold) {
            if (errno != EWOULDBLOCK && errno != ENOENT)
                notKept(path, QStringLiteral("cannot open: ") +
                                  QString::fromLocal8Bit(std::strerror(errno)));
            continue;
        }
        std::string why;
        switch (prepareCapture(path, why)) {
        case Prepared::Empty:
            QFile::remove(info.absoluteFilePath());
            platform::forgetOwnFile(path);
            continue;
        case Prepared::Failed:
            notKept(path, localText(why));
            continue;
        case Prepared::Ready:
            break;
        }
        taken.append({info.absoluteFilePath(),
                      {platform::RecordingRecord::Kind::Own, path},
                      platform::ownFileEnd(path)});
    }
    // A file the capture wrote under a pending name takes its own.
    for (const platform::PendingFiles::KeptLeftover& left :
         platform::PendingFiles::publishKeptLeftovers(prepareCapture)) {
        if (left.error.empty())
            taken.append({QFileInfo(QFile::decodeName(left.name.c_str())).absoluteFilePath(),
                          {platform::RecordingRecord::Kind::Pending, left.pending},
                          left.end});
        else
            notKept(left.pending, localText(left.error), left.prepared);
    }
    // A capture's list stands for the segments it names: they are listed through it.
    QSet<QString> listed;
    for (const Taken& t : taken) {
        const QString suffix = QFileInfo(t.path).suffix();
        if (suffix != QLatin1String("ovl") && suffix != QLatin1String("mvl")) continue;
        std::string unread;
        if (const auto list =
                segments::ZRSegmentList::read(QFile::encodeName(t.path).toStdString(), &unread))
            for (const segments::ZRSegmentList::Entry& entry : list->entries())
                listed.insert(QFileInfo(QFile::decodeName(entry.path.c_str())).absoluteFilePath());
    }
    // The browser lists only what the program can read: one that holds nothing it can read is
    // told, not listed, and left as it is.
    for (const Taken& t : taken) {
        found.records.push_back(t.record);
        if (listed.contains(t.path)) continue;
        mediaimport::MediaFile media;
        std::string error;
        if (media.open(QFile::encodeName(t.path).toStdString(), &error)) {
            found.kept << t.path;
            found.causes.insert(t.path, keptCause(t.end));
        } else {
            found.notKept.append(
                {t.path,
                 QCoreApplication::translate("ZRImportView",
                                             "no picture or sound the program can read is in it"),
                 false});
        }
    }
    found.kept.sort();
    std::sort(found.notKept.begin(), found.notKept.end(),
              [](const CaptureNotKept& a, const CaptureNotKept& b) { return a.path < b.path; });
    return found;
}

void forgetTakenCaptures(const UnfinishedCaptures& found) {
    platform::forgetRecordings(found.records);
}

} // namespace capturefiles
