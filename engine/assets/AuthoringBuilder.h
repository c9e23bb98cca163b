// Authoring-time builders: code that derives stored authored data from other
// authored settings (shuffled mappings, stored lists, pre-made copies) and
// rewrites the files it owns under the game directory. The `author` tool
// runs them; tests compare what is stored with a fresh build.
//
// A builder registers once, at static-initialisation time, from the library
// that owns the data:
//     ENGINE_REGISTER_AUTHORING_BUILDER("skin-selectors", "the skin selector list",
//                                       &BuildSkinSelectors);
// Its function gets the game directory and returns false (after logging why)
// when it could not build.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AuthoringBuilder {
    std::string name;
    std::string description;
    std::function<bool(const std::filesystem::path& gameDir)> run;
};

class AuthoringBuilders {
public:
    // A second builder of the same name is refused with an error.
    static bool Register(AuthoringBuilder builder);
    // Every builder, by name.
    static std::vector<const AuthoringBuilder*> All();
    static const AuthoringBuilder* Find(std::string_view name);
    static bool Unregister(std::string_view name);
};

// For builders: reads a whole file; false when it cannot be read.
bool ReadBuilderFile(const std::filesystem::path& file, std::string& text);
// For builders: replaces a whole file through a temporary one beside it, so a
// failed write leaves the old file whole; false when it could not write.
bool WriteBuilderFile(const std::filesystem::path& file, const std::string& text);

// The `author` command: `author --list`, `author [--game-dir DIR] [NAME...]`
// (no names: every builder, by name). Before running the builders it points
// Resources at the game directory and loads its project settings. Returns
// the process exit status: 0 done, 1 a builder failed or the game directory
// is unusable, 2 a malformed command line or an unknown builder name.
int RunAuthorCommand(const std::vector<std::string>& args, const std::string& defaultGameDir,
                     std::ostream& out, std::ostream& err);

}  // namespace engine

#define ENGINE_AUTHORING_CONCAT_INNER(a, b) a##b
#define ENGINE_AUTHORING_CONCAT(a, b) ENGINE_AUTHORING_CONCAT_INNER(a, b)
#define ENGINE_REGISTER_AUTHORING_BUILDER(Name, Description, Function)               \
    static const bool ENGINE_AUTHORING_CONCAT(engine_authoring_builder_, __LINE__) = \
        ::engine::AuthoringBuilders::Register({Name, Description, Function})
