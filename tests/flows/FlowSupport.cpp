// Process and store helpers for the flow tests. Arguments are quoted for the
// shell one by one; they come from the tests themselves.
#include "FlowSupport.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace flows {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "getaway-flow-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& text) const {
    std::filesystem::path p = path_ / name;
    std::ofstream(p) << text;
    return p;
}

namespace {
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}
}  // namespace

// A run that names no data folder of its own would use the player's (and
// its lock, which another test process may hold): give it this process's
// scratch folder as the user data home instead.
const std::filesystem::path& ScratchDataHome() {
    static const TempDir dir;
    return dir.path();
}

std::string GetawayCommand(const std::vector<std::string>& args) {
    // Mesa's software path for repeatable pixels. The leak check stays on:
    // the game carries its own suppressions for the driver's leftovers.
    std::string command =
        "__EGL_VENDOR_LIBRARY_FILENAMES=/usr/share/glvnd/egl_vendor.d/50_mesa.json "
        "LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 ";
    if (std::find(args.begin(), args.end(), "--data-dir") == args.end())
        command += "XDG_DATA_HOME=" + Quote(ScratchDataHome().string()) + " ";
    command += Quote(GETAWAY_BINARY);
    for (const auto& a : args)
        command += " " + Quote(a);
    return command;
}

RunResult RunGetaway(const std::vector<std::string>& args) {
    return RunCommand(GetawayCommand(args));
}

RunResult RunCommand(const std::string& shellCommand) {
    std::string command = shellCommand + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        result.output.append(buffer.data(), n);
    }
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::optional<std::vector<std::string>> SavedKeys(const std::filesystem::path& dataDir) {
    std::filesystem::path file = dataDir / "prefs.sqlite";
    if (!std::filesystem::exists(file))
        return std::nullopt;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, CAST(value AS TEXT) FROM kv ORDER BY key", -1, &stmt,
                       nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int i) {
            const unsigned char* t = sqlite3_column_text(stmt, i);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        rows.push_back(text(0) + "=" + text(1));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

std::optional<long long> SavedInt(const std::filesystem::path& dataDir, const std::string& key) {
    auto rows = SavedKeys(dataDir);
    if (!rows)
        return std::nullopt;
    for (const std::string& row : *rows) {
        if (row.rfind(key + "=", 0) == 0)
            return std::stoll(row.substr(key.size() + 1));
    }
    return std::nullopt;
}

}  // namespace flows
