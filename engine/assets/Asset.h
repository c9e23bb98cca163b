// Assets: objects that live outside every scene (tuning assets, text assets,
// object templates). They are loaded through Resources, once per application
// run, shared by reference (Ref<T> works on them like on scene objects) and
// survive scene loads; a new application run drops them all.
//
// A tuning asset type derives from Asset (or from another asset type), lists
// its fields like a component (`Base::Fields(v)` first) and registers with
// ENGINE_REGISTER_ASSET(Ns::Type, Base) in its source file.
#pragma once

#include <string>
#include <utility>

#include "engine/scene/Object.h"

namespace engine {

class TypeInfo;

class Asset : public Object {
public:
    ~Asset() override;

    // The file name without its extensions ("car" for "settings/car.asset.json").
    const std::string& name() const { return name_; }
    // The path under the resources folder it was loaded from, with extension;
    // empty for an asset made in code.
    const std::string& path() const { return path_; }
    // The registered type (null for an unregistered one).
    const TypeInfo* typeInfo() const;
    std::string DebugName() const override;

    template <class V>
    void Fields(V&) {}

protected:
    Asset() = default;

private:
    friend struct ResourcesAccess;
    std::string name_;
    std::string path_;
};

// Any file under the resources folder that is neither a tuning asset nor a
// template, read as text (localisation XML, SDK configuration, logs).
class TextAsset final : public Asset {
public:
    explicit TextAsset(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace engine
