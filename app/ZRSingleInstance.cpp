#include "app/ZRSingleInstance.h"

#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const char kLockName[] = "VESK_STARTUP_INDICATOR.lock";

// A live holder keeps an flock on its lock file for as long as it holds it; a file nobody has
// locked that way was left by a copy that is gone, whatever it says (or fails to say) inside.
bool heldByAnyone(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

QString ZRSingleInstance::runtimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

ZRSingleInstance::ZRSingleInstance()
    : ZRSingleInstance(QStringList{runtimeFolder(), platform::stateFolder()}) {}

ZRSingleInstance::ZRSingleInstance(const QString& folder)
    : ZRSingleInstance(QStringList{folder.isEmpty() ? runtimeFolder() : folder}) {}

ZRSingleInstance::ZRSingleInstance(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).absoluteFilePath(QLatin1String(kLockName));
        // One folder named twice (a state folder inside the runtime one) is one lock.
        if (m_paths.contains(path)) continue;
        m_paths << path;
        m_locks.push_back(std::make_unique<QLockFile>(path));
        // Held for the whole run: a lock is only stale when its owner no longer runs.
        m_locks.back()->setStaleLockTime(0);
    }
}

ZRSingleInstance::~ZRSingleInstance() {
    release();
}

namespace {

ZRSingleInstance::Result take(QLockFile& lock, const QString& path) {
    using Result = ZRSingleInstance::Result;
    if (lock.isLocked()) return Result::Acquired;
    if (lock.tryLock(0)) return Result::Acquired;
    // QLockFile judges a lock stale only by the owner it reads from the file, so an empty or
    // garbled lock (a copy killed while writing it, a disk that filled up) would refuse every
    // later start. Such a lock is taken over unless a live process still holds it.
    qint64 owner = 0;
    QString host, program;
    if (lock.error() == QLockFile::LockFailedError && !lock.getLockInfo(&owner, &host, &program) &&
        !heldByAnyone(path) && lock.removeStaleLockFile() && lock.tryLock(0))
        return Result::Acquired;
    return lock.error() == QLockFile::LockFailedError ? Result::AlreadyRunning
                                                      : Result::Unavailable;
}

} // namespace

ZRSingleInstance::Result ZRSingleInstance::acquire() {
    Result result = Result::Acquired;
    for (size_t i = 0; i < m_locks.size(); ++i) {
        switch (take(*m_locks[i], m_paths[qsizetype(i)])) {
        case Result::Acquired:
            break;
        case Result::AlreadyRunning:
            // The copy that runs keeps every lock: this one holds none.
            release();
            return Result::AlreadyRunning;
        case Result::Unavailable:
            result = Result::Unavailable;
            break;
        }
    }
    return result;
}

void ZRSingleInstance::release() {
    for (const std::unique_ptr<QLockFile>& lock : m_locks)
        if (lock->isLocked()) lock->unlock();
}
