#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

/// Keeps a second copy of the program from running: the lock file
/// "VESK_STARTUP_INDICATOR.lock" in the user's runtime folder and in the state folder, held from
/// start-up until the object goes. The state folder's lock guards what lives there (the
/// settings, the records of the files the program writes, which its start-up repairs and
/// cleans) also from a copy started with another runtime folder. A copy that ended without
/// releasing them (killed, crashed) leaves locks that the next start recognises as stale and
/// takes over; so is a lock whose owner cannot be read (empty, garbled or unreadable) unless a
/// live process still holds it. GUI thread only.
class ZRSingleInstance {
public:
    enum class Result {
        Acquired,       ///< this copy holds every lock
        AlreadyRunning, ///< another running copy holds one of them (this copy holds none)
        Unavailable,    ///< a lock file cannot be made (no folder, no rights); the others are held
    };

    /// The locks of the runtime folder and the state folder.
    ZRSingleInstance();
    /// The lock of `folder` alone.
    explicit ZRSingleInstance(const QString& folder);
    /// The locks of each of `folders`, taken in that order.
    explicit ZRSingleInstance(const QStringList& folders);
    /// Releases the locks held.
    ~ZRSingleInstance();
    ZRSingleInstance(const ZRSingleInstance&) = delete;
    ZRSingleInstance& operator=(const ZRSingleInstance&) = delete;

    /// Tries once, without waiting, to take every lock.
    [[nodiscard]] Result acquire();
    /// Gives the locks up (their files go); nothing for those not held.
    void release();

    /// The first lock file's path (the runtime folder's).
    QString path() const { return m_paths.front(); }
    /// Every lock file's path, in order.
    const QStringList& paths() const { return m_paths; }
    static QString runtimeFolder();

private:
    QStringList m_paths;
    std::vector<std::unique_ptr<QLockFile>> m_locks;
};
