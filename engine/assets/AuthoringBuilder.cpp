// The builder registry and the `author` command line.
#include "engine/assets/AuthoringBuilder.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>

#include "engine/assets/Json.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

// A function-local static is built on first use, so builders can register during static
// initialisation whatever the order of the source files. Holding them by unique_ptr keeps the
// pointers returned by All() and Find() valid while the list grows.
std::vector<std::unique_ptr<AuthoringBuilder>>& Builders() {
    static std::vector<std::unique_ptr<AuthoringBuilder>> builders;
    return builders;
}

constexpr const char* kUsage =
    "usage: author --list\n"
    "       author [--game-dir DIR] [NAME...]\n"
    "Runs the authoring-time builders NAME... (all of them when none is named),\n"
    "which rewrite the authored files they own under the game directory.\n";

}  // namespace

bool ReadBuilderFile(const std::filesystem::path& file, std::string& text) {
    return detail::ReadTextFile(file.string(), text);
}

// Writes to a sibling file first ("car.json" goes through "car.json.tmp") and renames it over the
// target, so a failed write leaves the old file as it was.
bool WriteBuilderFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, and a write error may show only then, so the stream is tested
    // after this.
    out.close();
    std::error_code ec;
    // The rename is attempted only if the stream is still good; the error_code overload reports
    // failure without throwing.
    if (out && (std::filesystem::rename(temporary, file, ec), !ec))
        return true;
    std::filesystem::remove(temporary, ec);
    return false;
}

// Names are unique: a second builder with a taken name is refused and the first one stays. Find()
// relies on this to have a single answer.
bool AuthoringBuilders::Register(AuthoringBuilder builder) {
    if (builder.name.empty() || !builder.run) {
        Log::Error("Authoring builders : a builder needs a name and a function");
        return false;
    }
    if (Find(builder.name)) {
        Log::Error("Authoring builders : a builder named " + builder.name +
                   " is registered already");
        return false;
    }
    Builders().push_back(std::make_unique<AuthoringBuilder>(std::move(builder)));
    return true;
}

std::vector<const AuthoringBuilder*> AuthoringBuilders::All() {
    std::vector<const AuthoringBuilder*> out;
    for (const auto& b : Builders())
        out.push_back(b.get());
    // Sorted by name so that listings and full runs do not depend on registration order.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

const AuthoringBuilder* AuthoringBuilders::Find(std::string_view name) {
    for (const auto& b : Builders()) {
        if (b->name == name)
            return b.get();
    }
    return nullptr;
}

// Destroys the builder, so pointers to it obtained earlier from All() or Find() must not be used
// afterwards.
bool AuthoringBuilders::Unregister(std::string_view name) {
    auto& all = Builders();
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& b) { return b->name == name; });
    if (it == all.end())
        return false;
    all.erase(it);
    return true;
}

// Returns 0 on success, 2 for a bad command line or an unknown builder name, and 1 when the game
// directory, its project file or a builder fails. Arguments are read left to right, and the first
// error or --help ends the call.
int RunAuthorCommand(const std::vector<std::string>& args, const std::string& defaultGameDir,
                     std::ostream& out, std::ostream& err) {
    bool list = false;
    std::string gameDir = defaultGameDir;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--list") {
            list = true;
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "--game-dir") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                err << "author: --game-dir needs a directory\n" << kUsage;
                return 2;
            }
            gameDir = args[++i];
        } else if (a.rfind("--game-dir=", 0) == 0) {
            // 11 is the length of "--game-dir=", so "--game-dir=demo" gives "demo".
            gameDir = a.substr(11);
            if (gameDir.empty()) {
                err << "author: --game-dir needs a directory\n" << kUsage;
                return 2;
            }
        } else if (!a.empty() && a[0] == '-') {
            err << "author: unknown option " << a << "\n" << kUsage;
            return 2;
        } else {
            names.push_back(a);
        }
    }
    if (list) {
        if (!names.empty()) {
            err << "author: --list takes no builder names\n" << kUsage;
            return 2;
        }
        auto all = AuthoringBuilders::All();
        if (all.empty())
            out << "no authoring builders are registered\n";
        for (const AuthoringBuilder* b : all)
            out << b->name << (b->description.empty() ? "" : "  " + b->description) << "\n";
        return 0;
    }
    std::vector<const AuthoringBuilder*> chosen;
    if (names.empty()) {
        chosen = AuthoringBuilders::All();
    } else {
        // Every name is resolved before anything runs, so one mistyped name means that no builder
        // touches a file. Named builders run in the order given, each once: "b a b" runs b, then
        // a.
        for (const std::string& name : names) {
            const AuthoringBuilder* b = AuthoringBuilders::Find(name);
            if (!b) {
                err << "author: no builder named " << name << " (see author --list)\n";
                return 2;
            }
            if (std::find(chosen.begin(), chosen.end(), b) == chosen.end())
                chosen.push_back(b);
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(gameDir, ec)) {
        err << "author: game directory not found: " << gameDir << "\n";
        return 1;
    }
    // The game directory is set before the settings load and the builders run, so that builders
    // which use Resources work on this directory.
    Resources::SetGameDirectory(gameDir);
    // project.json is optional: a missing one is passed over, but one that exists and does not
    // load stops the command.
    if (std::filesystem::exists(std::filesystem::path(gameDir) / "project.json", ec) &&
        !ProjectSettings::Load(gameDir)) {
        err << "author: cannot load " << gameDir << "/project.json\n";
        return 1;
    }
    if (chosen.empty()) {
        out << "no authoring builders are registered; nothing to do\n";
        return 0;
    }
    int failed = 0;
    for (const AuthoringBuilder* b : chosen) {
        bool ok = false;
        // An exception counts as a failure of that builder alone: ok stays false and the loop goes
        // on to the next one.
        try {
            ok = b->run(gameDir);
        } catch (const std::exception& e) {
            err << "author: " << b->name << " threw: " << e.what() << "\n";
        }
        out << (ok ? "built " : "FAILED ") << b->name << "\n";
        if (!ok)
            ++failed;
    }
    // One failed builder is enough for exit code 1, even if the others were built.
    return failed == 0 ? 0 : 1;
}

}  // namespace engine
