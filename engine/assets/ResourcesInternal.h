// Internal to engine/assets: what the loaders need of Resources beyond its
// public API. These calls never log; they return the reason of a failure.
#pragma once

#include <string>
#include <string_view>

#include "engine/assets/Json.h"

namespace engine {
class Asset;
class Template;
}  // namespace engine

namespace engine::detail {

// Any asset a reference may name: a tuning asset (.asset.json), a template
// (.template.json) or a text asset.
Asset* LoadAssetForReference(std::string_view path, std::string& error);
// A template named by an object entry; fails when the template is being
// loaded already (a template that contains itself).
Template* LoadTemplateForEntry(std::string_view path, std::string& error);
// Parses authored JSON and counts the parse (see Resources::ParseCount).
Json ParseCounted(std::string_view text, std::string& error);

}  // namespace engine::detail
