// The SDK's key store over the engine's main store.
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

#include "engine/storage/KeyValueStore.h"

namespace publisher_sdk {
namespace {

engine::KeyValueStore& Store() {
    return engine::KeyValueStore::Main();
}

}  // namespace

std::string ZestoSavekeep::Key(std::string_view name) {
    std::string key(kPrefix);
    key += name;
    return key;
}

bool ZestoSavekeep::HasKey(std::string_view name) {
    return Store().HasKey(Key(name));
}

void ZestoSavekeep::DeleteKey(std::string_view name) {
    Store().DeleteKey(Key(name));
}

void ZestoSavekeep::DeleteAll() {
    for (std::string_view name : kDeclaredKeys)
        DeleteKey(name);
}

bool ZestoSavekeep::GetBool(std::string_view name, bool def) {
    if (!HasKey(name))
        return def;
    return Store().GetInt(Key(name), def ? 1 : 0) == 1;
}

std::int32_t ZestoSavekeep::GetInt(std::string_view name, std::int32_t def) {
    return Store().GetInt(Key(name), def);
}

float ZestoSavekeep::GetFloat(std::string_view name, float def) {
    return Store().GetFloat(Key(name), def);
}

std::string ZestoSavekeep::GetString(std::string_view name, std::string_view def) {
    return Store().GetString(Key(name), def);
}

void ZestoSavekeep::SetBool(std::string_view name, bool value) {
    Store().SetInt(Key(name), value ? 1 : 0);
}

void ZestoSavekeep::SetInt(std::string_view name, std::int32_t value) {
    Store().SetInt(Key(name), value);
}

void ZestoSavekeep::SetFloat(std::string_view name, float value) {
    Store().SetFloat(Key(name), value);
}

void ZestoSavekeep::SetString(std::string_view name, std::string_view value) {
    Store().SetString(Key(name), value);
}

}  // namespace publisher_sdk
