// The new file is made with O_EXCL under "<name>.partial-<pid>", with the
// usual 0666 less the umask, so a finished file has the permissions a plain
// write would have given it.
#include "engine/base/WriteFileAtomically.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular &&
        !ec) {
        error = "not a regular file";
        return false;
    }

    fs::path temporary = path;
    temporary += ".partial-" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier process of the same id that died mid-write.
        ::unlink(temporary.c_str());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    auto fail = [&](int why) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        error = std::strerror(why);
        return false;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            return fail(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    // Delayed allocation can report a full disk only here.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(errno);
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(errno);
    return true;
}

}  // namespace engine
