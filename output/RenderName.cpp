/*
 * Checks a render path before the render and builds the texts and file lists around it; the
 * functions share no state. `check` rejects control characters in the name, then stretches the
 * encoded name to the longest file the render will write and asks the platform whether the folder
 * could create a file of that name. `overwriteQuestion` and `keptFilesText` gather names and
 * format them through `nameListText` in the produce page's translation context. `producedFiles`
 * runs after a render and walks the numbered files that follow the written one.
 */
#include "output/RenderName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "classes/helpers/ZRTextFormat.h"
#include "platform/segments/ZRSegmentList.h"
#include "platform/system/FileNameCheck.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace rendername {

namespace {

// A segment's number and extension at their longest ("999.avi"), and what a file written under
// a pending name carries while it is written (".99.part").
constexpr const char* kLongestSegmentEnd = "999.avi";
constexpr const char* kLongestPendingEnd = ".99.part";

} // namespace

Problem check(const QString& path, bool segmented) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control) return Problem::ControlCharacter;
    // Lengths are counted in the encoded bytes the file system sees, not in QChars.
    std::string longest = QFile::encodeName(name).toStdString();
    if (segmented) {
        const QString suffix = info.suffix();
        // The stem drops the suffix and its dot: "clip.avi" (8 bytes, suffix 3) gives "clip"; a
        // name without a suffix is its own stem.
        const std::string stem = longest.substr(
            0, longest.size() - (suffix.isEmpty() ? 0 : QFile::encodeName(suffix).size() + 1));
        // A segment end replaces the extension only when it is longer: "clip" plus "999.avi" is 11
        // bytes against 8, so "clip999.avi" is checked, while "clip.verylongext" keeps its own
        // name.
        if (stem.size() + std::strlen(kLongestSegmentEnd) > longest.size())
            longest = stem + kLongestSegmentEnd;
    }
    // The pending end is added in every case, so for "clip.avi" segmented the name tried is
    // "clip999.avi.99.part".
    longest += kLongestPendingEnd;
    // The folder's own state (missing, read-only) is told by the render's failure, which names
    // it; here only the name counts.
    switch (platform::fileCreationProblem(QFile::encodeName(info.absolutePath()).toStdString(),
                                          {longest})) {
    // EINVAL is reported as a control character, ENAMETOOLONG as too long; any other result passes
    // as None.
    case EINVAL:
        return Problem::ControlCharacter;
    case ENAMETOOLONG:
        return Problem::TooLong;
    default:
        return Problem::None;
    }
}

QString overwriteQuestion(const QString& path, bool segmented) {
    QStringList replaced{QFileInfo(path).fileName()};
    // Segment names come back encoded and are decoded for display after the file's own name.
    if (segmented)
        for (const segments::ZRSegmentList::Entry& entry :
             segments::ZRSegmentList::replacedByDvRender(QFile::encodeName(path).toStdString()))
            replaced << QFile::decodeName(QByteArray::fromStdString(entry.name));
    // With no segment listed, only the file itself is replaced, so the single-file question is
    // asked.
    if (replaced.size() == 1)
        return QCoreApplication::translate("ZRExportView",
                                           "Saving the file will overwrite the original file on "
                                           "the disk.\nDo you really want to continue ?");
    return QCoreApplication::translate("ZRExportView",
                                       "Saving the file may overwrite these files on the "
                                       "disk:\n%1\nDo you really want to continue ?")
        .arg(nameListText(replaced));
}

QString keptFilesText(const QStringList& kept, const QString& written) {
    QStringList names;
    for (const QString& name : kept)
        names << QDir::toNativeSeparators(name);
    // One line in the status bar.
    const QString list = nameListText(names, 3, QStringLiteral(", "));
    // The singular wording is chosen only when exactly one name was kept.
    const QString text =
        names.size() == 1
            ? QCoreApplication::translate(
                  "ZRExportView", "A file stood under %1 and was kept; the render was saved as %2")
            : QCoreApplication::translate(
                  "ZRExportView", "Files stood under %1 and were kept; the render was saved as %2");
    return text.arg(list, QDir::toNativeSeparators(written));
}

QStringList producedFiles(const QString& written, bool numbered, const QDateTime& started) {
    QStringList files{written};
    if (!numbered) return files;
    const QFileInfo first(written);
    const QString suffix = first.suffix();
    // The stem keeps the folder: "/out/clip.avi" gives "/out/clip".
    const QString stem =
        first.dir().filePath(suffix.isEmpty() ? first.fileName() : first.completeBaseName());
    // The file system stamps files by a clock that may run a little behind the one `started`
    // was read from.
    const QDateTime since = started.addSecs(-1);
    // Numbers are padded to two digits, so the walk tries "/out/clip02.avi", "/out/clip03.avi" and
    // on; 100 gives "clip100.avi".
    for (int n = 2;; ++n) {
        QString name = stem + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        if (!suffix.isEmpty()) name += QLatin1Char('.') + suffix;
        const QFileInfo next(name);
        // The walk stops at the first missing number or at a file older than one second before
        // `started`, so a leftover and every number after it are left out.
        if (!next.isFile() || next.lastModified() < since) break;
        files << name;
    }
    return files;
}

} // namespace rendername
