// The soak: many headless runs of the real game from its start scene, each
// with a random touch recording (taps, drags, holds, several fingers at once,
// now and then the back key or a pause) and a random seed, on a fresh data
// folder or on one an earlier run left behind. Every tenth run is killed
// with SIGKILL at a random moment while its recording plays. After each run: the game did not crash
// and no sanitizer spoke, the store opens without being set aside, every
// saved key has the type the game saves it with, and no counter went
// backwards on a reused folder.
//
// GETAWAY_SOAK_RUNS (default 500), GETAWAY_SOAK_JOBS (parallel runs, default
// 3) and GETAWAY_SOAK_SEED (default 1) change the soak; run i draws
// everything from seed + i, so a failing run can be replayed alone with
// GETAWAY_SOAK_FIRST=i GETAWAY_SOAK_RUNS=1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FlowSupport.h"
#include "engine/base/Log.h"
#include "engine/storage/KeyValueStore.h"

namespace soak {
namespace {

namespace fs = std::filesystem;

int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

// The type each saved key of the game is written with (SQLite's typeof),
// and whether it only ever grows. Keys match exactly, or by prefix when the
// entry ends in '_'.
struct KeyRule {
    std::string key;
    std::string type;
    bool counter = false;
};

const std::vector<KeyRule>& KeyRules() {
    static const std::vector<KeyRule> rules = {
        {"GameFramework_GameCount", "integer", true},
        {"SimpleGame_Level", "integer"},
        {"BestScore", "integer", true},
        {"MoneyManager_Money_", "integer"},
        {"HapticFeedbackUserEnable", "integer"},
        {"ZestoSDK_FirstInstallAppVersion", "text"},
        {"ZestoSDK_FirstInstallZestoVersion", "text"},
        {"ZestoSDK_InstallDate", "text"},
        {"ZestoSDK_TotalGameCount", "integer", true},
        {"ZestoSDK_TotalSessionCount", "integer", true},
        {"ZestoSDK_TotalBannerCount", "integer", true},
        {"ZestoSDK_TotalInterstitialCount", "integer", true},
        {"ZestoSDK_TotalRewardedCount", "integer", true},
        {"ZestoSDK_TotalGameTime", "real", true},
        {"ZestoSDK_CurrentRevenue", "real", true},
        {"ZestoSDK_EventIndex", "integer", true},
        {"ZestoSDK_BestScore", "integer", true},
        {"ZestoSDK_CohortIndex", "integer"},
        {"ZestoSDK_AnalyticsEnabled", "integer"},
        {"ZestoSDK_AdsEnabled", "integer"},
        {"ZestoSDK_AgeEnabled", "integer"},
        {"ZestoSDK_HasBeenWelcomed_1.0", "integer"},
        {"ZestoSDK_HasBeenRated", "integer"},
        {"ZestoSDK_RatingCounter", "integer", true},
    };
    return rules;
}

const KeyRule* RuleFor(const std::string& key) {
    for (const KeyRule& r : KeyRules()) {
        if (r.key == key || (r.key.back() == '_' && key.rfind(r.key, 0) == 0))
            return &r;
    }
    return nullptr;
}

constexpr const char* kGameCount = "GameFramework_GameCount";

struct SavedValue {
    std::string type;
    double number = 0;
};

// Every row of the store file, read as SQLite holds it.
std::optional<std::map<std::string, SavedValue>> ReadStore(const fs::path& dir,
                                                           std::string& error) {
    sqlite3* db = nullptr;
    const fs::path file = dir / "prefs.sqlite";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = "cannot open " + file.string() + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return std::nullopt;
    }
    std::map<std::string, SavedValue> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, typeof(value), value FROM kv", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        error = std::string("cannot read the kv table: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return std::nullopt;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        SavedValue v;
        v.type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        v.number = sqlite3_column_double(stmt, 2);
        rows[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] = v;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// A random recording of `seconds` on the run's clock, lines in time order.
std::string RandomRecording(std::mt19937_64& rng, double seconds) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::pair<double, std::string>> lines;
    auto at = [&](double t, std::string text) { lines.emplace_back(t, std::move(text)); };
    auto point = [&] {
        char b[32];
        std::snprintf(b, sizeof b, "%.3f %.3f", unit(rng), unit(rng));
        return std::string(b);
    };
    int nextId = 1;
    // One finger from `start`: a tap, a drag or a hold, sometimes canceled.
    auto finger = [&](double start) {
        const int id = nextId++;
        const std::string name = " touch " + std::to_string(id) + " ";
        at(start, name + "began " + point());
        const double kind = unit(rng);
        double t = start;
        if (kind < 0.4) {
            t += 0.02 + 0.2 * unit(rng);  // tap
        } else if (kind < 0.8) {
            const int moves = 2 + static_cast<int>(unit(rng) * 40);  // drag
            for (int m = 0; m < moves; ++m) {
                t += 0.01 + 0.08 * unit(rng);
                at(t, name + "moved " + point());
            }
        } else {
            t += 0.5 + 3.5 * unit(rng);  // hold
        }
        at(t, name + (unit(rng) < 0.05 ? "canceled " : "ended ") + point());
    };
    for (double t = 0.2 + unit(rng); t < seconds; t += 0.05 + 1.5 * unit(rng)) {
        const double what = unit(rng);
        if (what < 0.75) {
            finger(t);
        } else if (what < 0.92) {
            const int fingers = 2 + static_cast<int>(unit(rng) * 3);  // several at once
            for (int f = 0; f < fingers; ++f)
                finger(t + 0.1 * unit(rng));
        } else if (what < 0.97) {
            at(t, " key down escape");
            at(t + 0.05, " key up escape");
        } else {
            at(t, " app pause");
            at(t + 0.1 + unit(rng), " app resume");
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [t, line] : lines) {
        char b[32];
        std::snprintf(b, sizeof b, "%.3f", t);
        text += b + line + "\n";
    }
    return text;
}

// Starts the game with `args`, its output into `log`; kills it with SIGKILL
// after `killAfter` seconds when that is positive. Returns the wait status
// and whether the kill was delivered before the game ended by itself.
struct Exit {
    int status = 0;
    bool killed = false;
};

Exit RunGame(const std::vector<std::string>& args, const fs::path& log, double killAfter) {
    std::vector<std::string> argv = {GETAWAY_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/usr/share/glvnd/egl_vendor.d/50_mesa.json", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("LP_NUM_THREADS", "1", 1);
        std::FILE* out = std::fopen(log.c_str(), "w");
        if (out) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    Exit e;
    if (killAfter > 0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(killAfter);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &e.status, WNOHANG) == pid)
                return e;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(pid, SIGKILL);
    }
    waitpid(pid, &e.status, 0);
    // It may have ended by itself just before the kill.
    e.killed = killAfter > 0 && WIFSIGNALED(e.status) && WTERMSIG(e.status) == SIGKILL;
    return e;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool HasSetAside(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            return true;
    }
    return false;
}

struct Totals {
    std::mutex mutex;
    int runs = 0;
    int kills = 0;
    int freshFolders = 0;
    int reusedFolders = 0;
    int withErrorLines = 0;
    int gamesCounted = 0;                   // GameFramework_GameCount's growth over all runs
    std::map<std::string, int> errorLines;  // the game's own [error] lines
    std::vector<std::string> findings;
};

// Wall seconds the game takes per second on its clock, learnt from the runs
// that end by themselves; it places the kills inside the runs.
std::atomic<double> wallPerGameSecond{0.3};

// Returns false when the run had a finding (its files are kept).
bool OneRun(int index, int seed, const fs::path& scratch, const fs::path& folder, bool fresh,
            std::map<std::string, double>& lastCounters, Totals& totals) {
    std::mt19937_64 rng(static_cast<std::uint64_t>(seed) * 1000003u + index);
    std::uniform_real_distribution<double> unit(0, 1);
    const double seconds = 2 + 14 * unit(rng);
    const fs::path recording = scratch / ("run" + std::to_string(index) + ".rec");
    const fs::path log = scratch / ("run" + std::to_string(index) + ".log");
    std::ofstream(recording) << RandomRecording(rng, seconds);
    const int gameSeed = static_cast<int>(rng() % 100000);
    const bool kill = index % 10 == 9;
    const double killAfter =
        kill ? (0.05 + 0.95 * unit(rng)) * (0.5 + seconds * wallPerGameSecond) : 0;
    // A run to be killed is given far longer than its recording, so the
    // kill lands while it plays.
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%.2f", kill ? seconds + 600 : seconds);
    const auto started = std::chrono::steady_clock::now();
    Exit e =
        RunGame({"--headless", "--data-dir", folder.string(), "--seed", std::to_string(gameSeed),
                 "--input", recording.string(), "--seconds", secondsText},
                log, killAfter);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string output = ReadFile(log);

    const double gamesBefore = lastCounters.count(kGameCount) ? lastCounters[kGameCount] : 0;
    std::vector<std::string> problems;
    if (!e.killed && (!WIFEXITED(e.status) || WEXITSTATUS(e.status) != 0)) {
        problems.push_back("exit status " + std::to_string(e.status));
    } else if (!kill) {
        wallPerGameSecond = 0.8 * wallPerGameSecond + 0.2 * (wall / seconds);
    }
    for (const char* report : {"Sanitizer", "runtime error:", "SUMMARY:"}) {
        if (output.find(report) != std::string::npos)
            problems.push_back(std::string("sanitizer report (") + report + ")");
    }

    // The store opens as the game would open it, without setting it aside.
    {
        engine::LogCapture capture;
        auto store = engine::KeyValueStore::OpenFolder(folder);
        if (!store->IsPersistent() || capture.Count(engine::LogLevel::Warning) ||
            capture.Count(engine::LogLevel::Error)) {
            std::string lines;
            for (const auto& entry : capture.Entries())
                lines += " " + entry.text;
            problems.push_back("the store did not open cleanly:" + lines);
        }
    }
    if (HasSetAside(folder))
        problems.push_back("a store file was set aside");
    std::string error;
    auto rows = ReadStore(folder, error);
    if (!rows) {
        problems.push_back(error);
    } else {
        for (const auto& [key, value] : *rows) {
            const KeyRule* rule = RuleFor(key);
            if (!rule) {
                problems.push_back("no expected type for the saved key \"" + key +
                                   "\" (add it to the soak's table)");
                continue;
            }
            if (value.type != rule->type) {
                problems.push_back("\"" + key + "\" is saved as " + value.type + ", not " +
                                   rule->type);
            }
            if (rule->counter) {
                auto last = lastCounters.find(key);
                if (last != lastCounters.end() && value.number < last->second) {
                    problems.push_back("\"" + key + "\" went back from " +
                                       std::to_string(last->second) + " to " +
                                       std::to_string(value.number));
                }
                lastCounters[key] = value.number;
            }
        }
        for (auto& [key, last] : lastCounters) {
            if (!rows->count(key))
                problems.push_back("the counter \"" + key + "\" disappeared");
        }
    }

    std::lock_guard lock(totals.mutex);
    ++totals.runs;
    if (lastCounters.count(kGameCount))
        totals.gamesCounted += static_cast<int>(lastCounters[kGameCount] - gamesBefore);
    totals.kills += e.killed ? 1 : 0;
    (fresh ? totals.freshFolders : totals.reusedFolders) += 1;
    bool errors = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[error]", 0) == 0) {
            errors = true;
            ++totals.errorLines[line.substr(0, 200)];
        }
    }
    totals.withErrorLines += errors ? 1 : 0;
    if (!problems.empty()) {
        std::string text = "run " + std::to_string(index) + " (seed " + std::to_string(seed) +
                           ", game seed " + std::to_string(gameSeed) + ", " + secondsText +
                           " s, folder " + folder.string() + (fresh ? ", fresh" : ", reused") +
                           (e.killed ? ", killed" : "") + "):";
        for (const auto& p : problems)
            text += "\n  " + p;
        text += "\n  recording kept at " + recording.string() + ", output at " + log.string();
        totals.findings.push_back(text);
        return false;
    }
    fs::remove(recording);
    fs::remove(log);
    return true;
}

TEST(Soak, RandomTouchRunsNeverCrashOrDamageTheSave) {
    const int runs = EnvInt("GETAWAY_SOAK_RUNS", 500);
    const int first = EnvInt("GETAWAY_SOAK_FIRST", 0);
    const int jobs = std::max(1, EnvInt("GETAWAY_SOAK_JOBS", 3));
    const int seed = EnvInt("GETAWAY_SOAK_SEED", 1);
    // Kept when a run fails, so the recording and output can be replayed.
    const fs::path scratch =
        fs::temp_directory_path() / ("getaway-soak-" + std::to_string(::getpid()));
    fs::create_directories(scratch);

    Totals totals;
    std::atomic<int> next{first};
    auto worker = [&](int lane) {
        // Each lane reuses its own folders, so no two runs share one.
        constexpr int kReused = 2;
        std::vector<std::map<std::string, double>> counters(kReused);
        std::mt19937_64 rng(static_cast<std::uint64_t>(seed) * 7919u + lane);
        for (int i; (i = next++) < first + runs;) {
            const bool fresh = rng() % 4 == 0;
            const int slot = static_cast<int>(rng() % kReused);
            std::map<std::string, double> none;
            fs::path folder =
                scratch / ("lane" + std::to_string(lane) + "-" +
                           (fresh ? "fresh" + std::to_string(i) : "reused" + std::to_string(slot)));
            const bool ok =
                OneRun(i, seed, scratch, folder, fresh, fresh ? none : counters[slot], totals);
            if (fresh && ok)
                fs::remove_all(folder);
        }
    };
    std::vector<std::thread> threads;
    for (int lane = 0; lane < jobs; ++lane)
        threads.emplace_back(worker, lane);
    for (auto& t : threads)
        t.join();

    std::printf(
        "soak: %d runs (%d on fresh folders, %d on reused ones), %d killed with SIGKILL, "
        "%zu findings; %d games started; %d runs logged game errors\n",
        totals.runs, totals.freshFolders, totals.reusedFolders, totals.kills,
        totals.findings.size(), totals.gamesCounted, totals.withErrorLines);
    for (const auto& [line, count] : totals.errorLines)
        std::printf("  %5d x %s\n", count, line.c_str());
    for (const auto& f : totals.findings)
        ADD_FAILURE() << f;
    if (totals.findings.empty())
        fs::remove_all(scratch);
}

}  // namespace
}  // namespace soak
