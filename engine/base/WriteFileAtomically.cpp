// The new file is made with O_EXCL under "<name>.partial-<pid>", with the
// usual 0666 less the umask, so a finished file has the permissions a plain
// write would have given it; WriteNewFile is that creation and write alone,
// for callers that put the file in place their own way.
#include "engine/base/WriteFileAtomically.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

int WriteNewFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          static_cast<mode_t>(mode));
    if (fd < 0)
        return errno;
    int error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    // Delayed allocation can report a full disk only here.
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(path.c_str());
    return error;
}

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
    int written = WriteNewFile(temporary, bytes);
    if (written == EEXIST) {
        // Left by an earlier process of the same id that died mid-write.
        ::unlink(temporary.c_str());
        written = WriteNewFile(temporary, bytes);
    }
    if (written != 0) {
        error = std::strerror(written);
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
