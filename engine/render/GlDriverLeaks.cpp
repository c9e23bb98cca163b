// dlopen with RTLD_NOLOAD | RTLD_NODELETE marks a library that is already
// loaded as never to be unloaded, without loading anything new. The
// suppressions (LeakSuppressions.txt) are compiled in as the sanitizer's
// default suppressions by the build.
#include "engine/render/GlDriverLeaks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace engine {

void KeepGlDriverLoadedForLeakCheck() {
#if defined(__SANITIZE_ADDRESS__)
    static bool done = false;
    if (done)
        return;
    done = true;
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    for (const std::string& path : loaded)
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace engine
