// Process, store, file and recording helpers for the flow tests. Arguments are
// quoted for the shell one by one; they come from the tests themselves.
#include "FlowSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace flows {

// Runs the game executable through the shell, waits for it to end, and reads back what it left:
// exit status and output, saved keys, JSON logs and a screenshot. GetawayCommand quotes the
// arguments into one command line, and RunCommand executes it and collects the result. The log
// checks go through JsonLines and TextLines, so an absent log reads the same as an empty one. The
// last functions only build text, the recorded touches that a test writes to a file and passes to
// a run.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "getaway-flow-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, which is why the pattern is a mutable string.
    path_ = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor; the
    // folder then simply stays behind.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& text) const {
    std::filesystem::path p = path_ / name;
    // The temporary stream closes at the end of this statement, so the text is on file before a
    // run opens it. An existing file of that name is replaced.
    std::ofstream(p) << text;
    return p;
}

namespace {
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            // Single quotes allow no escape inside them, so this closes the string, adds an
            // escaped quote and reopens it: it's becomes 'it'\''s'.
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
    // Created on the first call and removed at process exit, so runs without a data folder share
    // saved state within one test process.
    static const TempDir dir;
    return dir.path();
}

std::string GetawayCommand(const std::vector<std::string>& args) {
    // Mesa's software path for repeatable pixels. The leak check stays on:
    // the game carries its own suppressions for the driver's leftovers.
    std::string command =
        "__EGL_VENDOR_LIBRARY_FILENAMES=/usr/share/glvnd/egl_vendor.d/50_mesa.json "
        "LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 ";
    // Only the exact argument matches; "--data-dir=x" would still get the scratch folder. The
    // assignment has to precede the binary to count as its environment.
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
    // Reading until end of file before pclose keeps a talkative child from blocking on a full
    // pipe.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        result.output.append(buffer.data(), n);
    }
    int status = pclose(pipe);
    // -1 means the shell itself did not exit normally, and is also what a failed popen leaves.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::optional<std::vector<std::string>> SavedKeys(const std::filesystem::path& dataDir) {
    std::filesystem::path file = dataDir / "prefs.sqlite";
    if (!std::filesystem::exists(file))
        return std::nullopt;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still hand out a handle that needs closing; closing null does nothing.
        sqlite3_close(db);
        return std::nullopt;
    }
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, CAST(value AS TEXT) FROM kv ORDER BY key", -1, &stmt,
                       nullptr);
    // A failed prepare leaves stmt null, so the result is an empty list, not nullopt.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int i) {
            const unsigned char* t = sqlite3_column_text(stmt, i);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        rows.push_back(text(0) + "=" + text(1));
    }
    // The statement must go first, since sqlite3_close refuses while one is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

std::optional<long long> SavedInt(const std::filesystem::path& dataDir, const std::string& key) {
    auto rows = SavedKeys(dataDir);
    if (!rows)
        return std::nullopt;
    for (const std::string& row : *rows) {
        // Including the "=" keeps key "Level" from matching a row "Level2=5". A value that doesn't
        // start with a number makes stoll throw.
        if (row.rfind(key + "=", 0) == 0)
            return std::stoll(row.substr(key.size() + 1));
    }
    return std::nullopt;
}

std::vector<std::string> TextLines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::vector<nlohmann::json> JsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    for (const std::string& line : TextLines(file))
        out.push_back(nlohmann::json::parse(line));
    return out;
}

std::vector<std::string> AdCalls(const std::filesystem::path& dataDir) {
    std::vector<std::string> out;
    for (const nlohmann::json& line : JsonLines(dataDir / "sdk" / "ads.jsonl")) {
        std::string call = line["call"];
        if (line.contains("value"))
            call += line["value"].get<bool>() ? " true" : " false";
        out.push_back(call);
    }
    return out;
}

bool Before(const std::vector<std::string>& calls, const std::string& first,
            const std::string& then) {
    auto a = std::find(calls.begin(), calls.end(), first);
    auto b = std::find(calls.begin(), calls.end(), then);
    // Compares first occurrences only: for the calls B, A, B, asking for A before B gives false.
    return a != calls.end() && b != calls.end() && a < b;
}

void ExpectOnlyAnonymisedAttribution(const std::filesystem::path& dataDir) {
    EXPECT_TRUE(JsonLines(dataDir / "sdk" / "analytics.jsonl").empty());
    EXPECT_TRUE(JsonLines(dataDir / "sdk" / "social.jsonl").empty());
    const auto attribution = JsonLines(dataDir / "sdk" / "attribution.jsonl");
    // Without this, an empty log would pass the loop below unchecked.
    ASSERT_FALSE(attribution.empty());
    for (const auto& line : attribution)
        EXPECT_EQ(line["consent"]["anonymised"], true) << line.dump();
    const auto calls = AdCalls(dataDir);
    EXPECT_TRUE(Before(calls, "SetHasUserConsent false", "InitializeSdk"));
    EXPECT_TRUE(Before(calls, "SetDoNotSell true", "InitializeSdk"));
}

bool NoGl(const RunResult& run) {
    return run.status == 1 && run.output.find("no GL context") != std::string::npos;
}

std::optional<Picture> ReadPicture(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4);
    if (!data)
        return std::nullopt;
    // Copied out because stb_image owns the buffer until the free below.
    p.rgba.assign(data, data + static_cast<std::size_t>(p.width * p.height * 4));
    stbi_image_free(data);
    return p;
}

namespace {
// How many pixels show the game-over title's red (1, 0.3, 0.3) in the
// band where "Busted!" stands: 30 % to 40 % of the height from the top, the
// middle half of the width.
int BustedTitleRed(const Picture& picture) {
    int red = 0;
    // A 1280 by 720 picture is scanned over rows 216 to 287 and columns 320 to 959.
    for (int y = static_cast<int>(picture.height * 0.30);
         y < static_cast<int>(picture.height * 0.40); ++y) {
        for (int x = picture.width / 4; x < 3 * picture.width / 4; ++x) {
            const unsigned char* p = picture.at(x, y);
            // 0.3 of 255 is about 77, inside the 51 to 109 allowed for green and blue; the
            // comparison adds 1 or 0.
            red += p[0] > 200 && p[1] > 50 && p[1] < 110 && p[2] > 50 && p[2] < 110;
        }
    }
    return red;
}
}  // namespace

void ExpectBustedOnTheLastFrame(const TempDir& dir, std::vector<std::string> args) {
    const std::filesystem::path shot = dir.path() / "out.png";
    args.insert(args.end(), {"--screenshot", shot.string()});
    RunResult r = RunGetaway(args);
    // Checked before the status assertion, because a run without GL exits with 1 and would fail
    // there.
    if (NoGl(r))
        GTEST_SKIP() << "no GL here";
    ASSERT_EQ(r.status, 0) << r.output;
    auto png = ReadPicture(shot);
    ASSERT_TRUE(png);
    EXPECT_GT(BustedTitleRed(*png), 200) << "no Busted! title colour";
}

std::string TouchLine(double t, const char* phase, double x, double y) {
    char line[96];
    std::snprintf(line, sizeof line, "%.3f touch 1 %s %.3f %.3f\n", t, phase, x, y);
    return line;
}

std::string TapAt(double t, const std::string& place) {
    char times[2][32];
    std::snprintf(times[0], sizeof times[0], "%.3f", t);
    std::snprintf(times[1], sizeof times[1], "%.3f", t + 0.1);
    // The place is pasted in unchanged, only the times are formatted: 1.0 gives lines at 1.000 and
    // 1.100.
    return std::string(times[0]) + " touch 1 began " + place + "\n" + times[1] + " touch 1 ended " +
           place + "\n";
}

std::string Tap(double t, double x, double y) {
    return TouchLine(t, "began", x, y) + TouchLine(t + 0.1, "ended", x, y);
}

std::string ThrottleUp(double from) {
    std::string lines = TouchLine(from, "began", 0.5, 0.4);
    // Seven moves 0.05 s apart; from 0.2 the last comes at 0.550 with y at 0.6, where a release
    // should match.
    for (int i = 1; i <= 7; ++i)
        lines += TouchLine(from + 0.05 * i, "moved", 0.5, 0.4 + 0.2 * i / 7.0);
    return lines;
}

}  // namespace flows
