/*
 * Finds the project file named on the command line and keeps it in a function-local static for the
 * run. Both projectArgument overloads take the arguments in order, resolve each one against the
 * start folder, skip any whose last extension is not "zrs", and return the first that is a file.
 * The byte overload also checks the raw bytes with stat(), to catch a name that decoding altered,
 * and records why the first skipped project-like argument was passed over.
 */
#include "app/ZRProjectArgument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

// Created on first use and kept until the program exits; it is empty until setCommandLineProject
// runs.
QString& storedProject() {
    static QString project;
    return project;
}

} // namespace

QString projectArgument(const QStringList& arguments, const QString& startFolder) {
    const QDir start(startFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) continue;
        const QFileInfo file(start.absoluteFilePath(argument));
        // suffix() is only the last extension: "a.tar.zrs" qualifies, "a.zrs.bak" does not.
        if (file.suffix().compare(QLatin1String("zrs"), Qt::CaseInsensitive) != 0) continue;
        if (file.isFile()) return QDir::cleanPath(file.absoluteFilePath());
    }
    return QString();
}

QString projectArgument(const QList<QByteArray>& arguments, const QString& startFolder,
                        bool* undecodable, ZRPassedOverProject* passedOver) {
    *undecodable = false;
    if (passedOver) *passedOver = {};
    const QDir start(startFolder);
    for (const QByteArray& raw : arguments) {
        if (raw.isEmpty()) continue;
        const QString decoded = QFile::decodeName(raw);
        const QFileInfo file(start.absoluteFilePath(decoded));
        if (file.suffix().compare(QLatin1String("zrs"), Qt::CaseInsensitive) != 0) continue;
        if (file.isFile()) return QDir::cleanPath(file.absoluteFilePath());
        // The bytes themselves reach the file even where decoding replaced some of them.
        const QByteArray bytes =
            raw.startsWith('/') ? raw : QFile::encodeName(start.absolutePath()) + '/' + raw;
        struct stat info {};
        const bool found = ::stat(bytes.constData(), &info) == 0;
        // errno is taken straight after stat(), before any other call can change it.
        const int error = found ? 0 : errno;
        // This applies only when decoding does not round-trip and the original bytes name a
        // regular file. The decoded path is returned, and it will not open.
        if (QFile::encodeName(decoded) != raw && found && S_ISREG(info.st_mode)) {
            *undecodable = true;
            return QDir::cleanPath(file.absoluteFilePath());
        }
        // Only the first argument that is passed over is recorded; later ones leave its path and
        // cause as they are.
        if (passedOver && passedOver->path.isEmpty()) {
            passedOver->path = QDir::cleanPath(file.absoluteFilePath());
            // Translated where it is shown: the translators are not installed yet.
            passedOver->cause =
                !found && error == ENOENT ? QString::fromLatin1(QT_TRANSLATE_NOOP(
                                                "ZRProjectArgument", "there is no such file"))
                : !found                  ? QString::fromLocal8Bit(std::strerror(error))
                : S_ISDIR(info.st_mode)
                    ? QString::fromLatin1(QT_TRANSLATE_NOOP("ZRProjectArgument", "it is a folder"))
                    : QString::fromLatin1(
                          QT_TRANSLATE_NOOP("ZRProjectArgument", "it is no regular file"));
        }
    }
    // Empty when no argument qualifies, even if a passed-over one was recorded.
    return QString();
}

const QString& commandLineProject() {
    return storedProject();
}

void setCommandLineProject(const QString& path) {
    storedProject() = path;
}
