#include "platform/system/SaveWholeFile.h"

#include <QSaveFile>

namespace platform {

bool saveWholeFile(const QString& path, QByteArrayView bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Bytes that fit the device's buffer fail on a full disk only in the flush, which commit()
    // would ignore while it renames the short temporary over the target: flushed and checked
    // first, the old file stays. commit() then syncs and renames, or drops the temporary.
    return file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush() && file.commit();
}

} // namespace platform
