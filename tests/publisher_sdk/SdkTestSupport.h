// Building blocks for SDK tests: a throw-away game folder whose resources
// the test writes (settings asset, XML configuration, templates).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/assets/Resources.h"

namespace publisher_sdk::testing {

// A settings asset with the given fields (a JSON object's body).
inline std::string SettingsAsset(const std::string& fields) {
    return R"({"type": "publisher_sdk::ZestoSDKSettings", "fields": {)" + fields + "}}";
}

class TempGame {
public:
    TempGame() {
        std::random_device device;
        root_ = std::filesystem::temp_directory_path() /
                ("getaway-sdk-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(root_ / "resources");
        engine::Resources::SetGameDirectory(root_);
    }
    ~TempGame() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempGame(const TempGame&) = delete;
    TempGame& operator=(const TempGame&) = delete;

    // Writes resources/<path>.
    void Write(const std::string& path, const std::string& text) const {
        std::filesystem::path file = root_ / "resources" / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A settings asset that names the XML configuration "Config", and that
    // configuration with `infos` inside its Infos element.
    void WriteAppConfig(const std::string& infos) const {
        Write("ZestoSDKSettings.asset.json", SettingsAsset(R"("appConfigFileName": "Config")"));
        Write("Config.xml", "<Settings><Infos>" + infos + "</Infos></Settings>");
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace publisher_sdk::testing
