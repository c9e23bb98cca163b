// The project-wide settings authored in game/project.json: the scene list in
// build-index order (the first is the start scene), the names of the 32
// layers, which layer pairs collide, the tags, world gravity, the fixed time
// step, whether queries hit triggers by default, and the product's name and
// version.
//
// The application loads them once at start (Load), the physics and the app
// read Current(). Without a project file the defaults below hold: layer 0 is
// "Default", every pair of layers collides, the only tag is "Untagged".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector.h"

namespace engine {

struct ProjectSettings {
    static constexpr int kLayerCount = 32;

    // Scene files relative to the game directory, in build-index order.
    std::vector<std::string> scenes;
    // Layer names by index ("" for an unnamed layer).
    std::array<std::string, kLayerCount> layers{"Default"};
    // Row i holds bit j when layers i and j collide (kept symmetric).
    std::array<uint32_t, kLayerCount> collisionMatrix;
    // Tags an object may carry; "Untagged" is always one of them.
    std::vector<std::string> tags{"Untagged"};
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    float fixedTimestep = 0.02f;
    // Whether physics queries report trigger colliders unless told otherwise.
    bool queriesHitTriggers = true;
    // The release's version and the product's name, as the store shows them.
    std::string version = "1.0";
    std::string productName = "getaway";

    ProjectSettings();

    // The index of a named layer, or -1.
    int LayerFromName(std::string_view name) const;
    // The name of a layer ("" when unnamed or out of range).
    std::string_view LayerName(int layer) const;
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);
    bool HasTag(std::string_view tag) const;
    // The scene's name: its file name without ".scene.json".
    static std::string SceneName(std::string_view scenePath);

    // Parses project.json text. Malformed parts are reported (with `file`)
    // and skipped, keeping their defaults; false (with `error`) only when the
    // text is not a JSON object at all.
    static bool Parse(std::string_view text, std::string_view file, ProjectSettings& out,
                      std::string& error);

    // The settings in force (the defaults until Load or SetCurrent).
    static const ProjectSettings& Current();
    static void SetCurrent(ProjectSettings settings);
    // Reads <gameDir>/project.json into Current(); on failure logs one error
    // and leaves Current() unchanged.
    static bool Load(const std::filesystem::path& gameDir);
};

}  // namespace engine
