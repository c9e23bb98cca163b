// Fuzzes the key-value store opening a damaged data folder. The input is the
// store file's bytes, optionally followed by a write-ahead journal and a
// rollback journal: the first byte says which of them exist and the rest is
// cut into the files at the sizes the next bytes give. Opening must always
// give a usable store and never lose bytes: a file it refuses is found
// whole under its set-aside name (its journals beside it), and a store that
// opened keeps a value written to it across a reopen.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/storage/KeyValueStore.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("getaway-fuzz-store-" + std::to_string(::getpid()));
    }();
    return folder;
}

void Write(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), bytes.size());
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the store logged for the current input, printed with a finding.
engine::LogCapture* logged = nullptr;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "store fuzzer: %s\n", what);
        for (const auto& entry : logged->Entries())
            std::fprintf(stderr, "  logged: %s\n", entry.text.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::uint8_t layout = data[0];
    // Side-file sizes in 256-byte steps, so page-sized journals are reachable.
    auto take = [&](std::uint8_t units) {
        std::string_view piece = rest.substr(0, std::min<std::size_t>(rest.size(), units * 256u));
        rest.remove_prefix(piece.size());
        return piece;
    };
    std::map<std::string, std::string> written;
    if (layout & 1)
        written["-wal"] = take(data[1]);
    if (layout & 2)
        written["-journal"] = take(data[2]);
    written[""] = rest;

    engine::LogCapture quiet;
    logged = &quiet;
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    fs::create_directories(Folder());
    const fs::path store = Folder() / engine::KeyValueStore::kFileName;
    for (const auto& [suffix, bytes] : written)
        Write(store.string() + suffix, bytes);

    {
        auto kv = engine::KeyValueStore::OpenFolder(Folder());
        Check(kv != nullptr, "no store");
        fs::path aside;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".damaged-") != std::string::npos &&
                name.find('-', name.find(".damaged-") + 9) == std::string::npos) {
                Check(aside.empty(), "two set-aside files");
                aside = entry.path();
            }
            Check(name.find(".kept") == std::string::npos, "a kept journal is left");
            Check(name.find(".new-") == std::string::npos, "a store being created is left");
        }
        if (!aside.empty()) {
            // Set aside with its journals, every byte as it was written.
            for (const auto& [suffix, bytes] : written) {
                const fs::path moved = aside.string() + suffix;
                Check(fs::exists(moved) ? Read(moved) == bytes : bytes.empty() && !suffix.empty(),
                      "a set-aside file lost bytes");
            }
        } else {
            // Accepted as a store, journals played back or set aside with it.
            Check(kv->IsPersistent(), "an accepted store is not persistent");
        }
        if (!kv->IsPersistent())
            return 0;
        kv->SetInt("fuzz", 7);
    }
    auto reopened = engine::KeyValueStore::OpenFolder(Folder());
    Check(reopened->IsPersistent() && reopened->GetInt("fuzz") == 7,
          "a value did not survive a reopen");
    return 0;
}
