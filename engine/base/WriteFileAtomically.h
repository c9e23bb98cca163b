// Writing a whole file so that its name only ever shows a complete one: the
// bytes go to a new file beside it, which is renamed over the name once
// every byte is written and closed. A failed or short write (full disk, size
// limit, a folder that cannot be written) leaves the name as it was and no
// partial file behind.
//
// Only a regular file (or nothing) is replaced: a device, folder or other
// special file under the name is refused, never renamed over.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// False with the reason in `error` (for example "No space left on device").
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string& error);

// The step beneath: creates `path`, which must not exist yet (nor be a link),
// with `mode` less the umask, writes every byte and syncs them. Returns 0, or
// the errno of the step that failed (EEXIST when the name is taken); a file
// that could not be written whole is removed.
int WriteNewFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0666);

}  // namespace engine
