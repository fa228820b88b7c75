#pragma once

#include <QByteArrayView>
#include <QString>

/// Saving a file the user owns whole or not at all.
namespace platform {

/// Replaces the file at `path` with `bytes`: they are written to a temporary file beside it,
/// which is renamed over it only once every byte reached the disk (flushed and synced). False
/// on any failure (a full disk, a folder that cannot be written or does not exist); the file
/// under `path` is then as it was and no temporary is left, and `error`, when given, says why
/// ("No space left on device").
[[nodiscard]] bool saveWholeFile(const QString& path, QByteArrayView bytes,
                                 QString* error = nullptr);

} // namespace platform
