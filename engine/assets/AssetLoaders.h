// For engine modules that bring an authored asset format of their own (the
// animation module's controllers and clips): a file suffix and the loader
// that turns such a parsed file into an asset. Files with a registered suffix
// are typed assets like tuning assets: Resources::Load<T> finds them with or
// without their suffix, they load once per run, and their name is the file
// name without the suffix.
//
// Registration happens at static initialisation, before any load.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Json.h"

namespace engine {

class Asset;

namespace detail {

// Builds the asset from the parsed document `doc` of the file `rel` (its
// path under the resources folder); on failure returns null and sets
// `error`. It may load other assets through Resources.
using AssetFileLoader = std::function<std::unique_ptr<Asset>(
    const Json& doc, const std::string& rel, std::string& error)>;

// `suffix` includes its dots (".animator.json"); it must be longer than
// ".json" so plain JSON text assets keep loading as text.
void RegisterAssetFileType(std::string suffix, AssetFileLoader loader);

}  // namespace detail
}  // namespace engine
