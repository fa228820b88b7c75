#include "output/RenderName.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstring>
#include <unistd.h>

namespace rendername {

namespace {

// A segment's number and extension at their longest ("999.avi"), and what a file written under
// a pending name carries while it is written (".99.part").
constexpr const char* kLongestSegmentEnd = "999.avi";
constexpr const char* kLongestPendingEnd = ".99.part";

qsizetype nameLimit(const QString& folder) {
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
}

} // namespace

Problem check(const QString& path, bool segmented) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control) return Problem::ControlCharacter;
    qsizetype longest = QFile::encodeName(name).size();
    if (segmented) {
        const QString suffix = info.suffix();
        const qsizetype stem =
            longest - (suffix.isEmpty() ? 0 : QFile::encodeName(suffix).size() + 1);
        longest = std::max(longest, stem + qsizetype(std::strlen(kLongestSegmentEnd)));
    }
    longest += qsizetype(std::strlen(kLongestPendingEnd));
    return longest > nameLimit(info.absolutePath()) ? Problem::TooLong : Problem::None;
}

} // namespace rendername
