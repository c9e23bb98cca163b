// The advisory lock a running game holds on its data folder, so that a second
// game on the same folder is refused instead of both reading a saved counter
// and writing it back (one game would be lost without a word).
//
// The lock is flock(2) on the folder itself: it is released when the holder
// closes it or dies (a SIGKILL leaves no stale lock), and two opens conflict
// even inside one process. It is advisory: tools that do not ask for it
// (the sqlite3 tool reading the store) are not kept out.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class DataFolderLock {
public:
    enum class Result { Locked, HeldElsewhere, Failed };

    // Tries once, without waiting. On Locked, `lock` holds the lock until it
    // is destroyed; otherwise `error` says why (for Failed).
    static Result Acquire(const std::filesystem::path& folder,
                          std::unique_ptr<DataFolderLock>& lock, std::string& error);

    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace engine
