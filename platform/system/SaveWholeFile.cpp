#include "platform/system/SaveWholeFile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace platform {

bool saveWholeFile(const QString& path, QByteArrayView bytes, QString* error) {
    QSaveFile file(path);
    // Bytes that fit the device's buffer fail on a full disk only in the flush, which commit()
    // would ignore while it renames the short temporary over the target: flushed and checked
    // first, the old file stays. commit() then syncs and renames, or drops the temporary.
    errno = 0;
    if (file.open(QIODevice::WriteOnly) && file.write(bytes.data(), bytes.size()) == bytes.size() &&
        file.flush() && file.commit())
        return true;
    // A failed flush leaves the device's text at "Unknown error"; the system's cause is in errno.
    const int cause = errno;
    if (error)
        *error = cause != 0 ? QString::fromLocal8Bit(std::strerror(cause)) : file.errorString();
    return false;
}

} // namespace platform
