// flock(2) on a read-only descriptor of the folder; the descriptor is not
// inherited by programs the game starts.
#include "engine/storage/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

// Opens the folder, locks that descriptor and hands it to a new object, whose destructor closes
// it.
DataFolderLock::Result DataFolderLock::Acquire(const std::filesystem::path& folder,
                                               std::unique_ptr<DataFolderLock>& lock,
                                               std::string& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return Result::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first because close() may overwrite errno, which both branches below depend on.
        const int why = errno;
        ::close(fd);
        // Leaves `error` untouched, so callers must go by the result.
        if (why == EWOULDBLOCK)
            return Result::HeldElsewhere;
        error = std::strerror(why);
        return Result::Failed;
    }
    // A lock already in `lock` is released only here, so re-acquiring the same folder through it
    // gives HeldElsewhere.
    lock.reset(new DataFolderLock(fd));
    return Result::Locked;
}

DataFolderLock::~DataFolderLock() {
    ::close(fd_);
}

}  // namespace engine
