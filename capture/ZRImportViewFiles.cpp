#include "capture/ZRImportViewFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "classes/helpers/ZRTextFormat.h"
#include "platform/aviwriter/AviCompletion.h"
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

QString overwriteQuestion(const QString& folder, const QStringList& atStake,
                          const QStringList& kept) {
    QString question;
    if (!kept.isEmpty())
        question = QCoreApplication::translate("ZRImportView",
                                               "Kept from a capture cut short when the program "
                                               "ended: %1\n")
                       .arg(nameListText(kept, 3, QStringLiteral(", ")));
    if (atStake.size() == 1)
        return question +
               QCoreApplication::translate("ZRImportView", "Do you want to overwrite '%1'?")
                   .arg(QDir::toNativeSeparators(QDir(folder).filePath(atStake.front())));
    return question + QCoreApplication::translate(
                          "ZRImportView", "Do you want to overwrite these %1 files in '%2'?\n%3")
                          .arg(atStake.size())
                          .arg(QDir::toNativeSeparators(folder), nameListText(atStake));
}

QString unfinishedCapturesNote(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    return QCoreApplication::translate("ZRImportView",
                                       "Kept from a capture cut short when the program ended, "
                                       "listed under \"Captured\": %1")
        .arg(nameListText(names, 3, QStringLiteral(", ")));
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
        // An empty file is the user's (a placeholder, a name kept free) unless a capture of
        // this program made it.
        const std::string path = QFile::encodeName(info.absoluteFilePath()).toStdString();
        if (!platform::isOwnFile(path)) continue;
        if (QFile::remove(info.absoluteFilePath())) {
            platform::forgetOwnFile(path);
            ++removed;
        }
    }
    return removed;
}

bool isEmptyOwnFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.size() == 0 &&
           platform::isOwnFile(QFile::encodeName(path).toStdString());
}

} // namespace capturefiles

namespace capturefiles {

QStringList takeUnfinishedCaptures() {
    // An AVI file is completed before its record goes, so that a start cut short while it is
    // completed does it again. False for a file that holds nothing: not a frame, not a sound
    // reached the disk.
    const auto complete = [](const std::string& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
            return false;
        const platform::AviCompletion done = platform::completeCutShortAvi(path);
        if (done.outcome == platform::AviCompletion::Outcome::Failed)
            qWarning("A capture cut short could not be completed: %s: %s", path.c_str(),
                     done.error.c_str());
        return done.chunks > 0 || (done.outcome != platform::AviCompletion::Outcome::Completed &&
                                   done.outcome != platform::AviCompletion::Outcome::WasWhole);
    };
    QStringList found;
    for (const std::string& path : platform::ownFiles()) {
        const QFileInfo info(QFile::decodeName(path.c_str()));
        if (info.isSymLink() || !info.isFile() || info.size() == 0) continue;
        if (!isCaptureExtension(info.suffix(), true)) continue;
        if (info.suffix() == QLatin1String("avi") && !complete(path)) {
            QFile::remove(info.absoluteFilePath());
            platform::forgetOwnFile(path);
            continue;
        }
        platform::forgetOwnFile(path);
        found << info.absoluteFilePath();
    }
    // A file the capture wrote under a pending name takes its own.
    for (const std::string& name : platform::PendingFiles::publishKeptLeftovers(complete))
        found << QFileInfo(QFile::decodeName(name.c_str())).absoluteFilePath();
    found.sort();
    return found;
}

} // namespace capturefiles
