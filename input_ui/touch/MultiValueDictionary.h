// A map from a key to a set of values. A key exists exactly while its set is
// not empty: a removal that empties a set removes the key.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace UniButton {

template <class TKey, class TValue>
class MultiValueDictionary {
public:
    using ValueSet = std::unordered_set<TValue>;
    using Map = std::unordered_map<TKey, ValueSet>;

    // A value already in the key's set stays there once.
    void Add(const TKey& key, const TValue& value) { map_[key].insert(value); }

    bool ContainsValue(const TKey& key, const TValue& value) const {
        auto it = map_.find(key);
        return it != map_.end() && it->second.contains(value);
    }

    bool ContainsKey(const TKey& key) const { return map_.contains(key); }

    void Remove(const TKey& key, const TValue& value) {
        auto it = map_.find(key);
        if (it == map_.end())
            return;
        it->second.erase(value);
        if (it->second.empty())
            map_.erase(it);
    }

    void RemoveWhere(const TKey& key, const std::function<bool(const TValue&)>& predicate) {
        auto it = map_.find(key);
        if (it == map_.end())
            return;
        std::erase_if(it->second, predicate);
        if (it->second.empty())
            map_.erase(it);
    }

    // Adds every (key, value) of `other`; nothing when it is null.
    void Merge(const MultiValueDictionary* other) {
        if (!other || other == this)
            return;
        for (const auto& [key, values] : other->map_) {
            for (const TValue& value : values)
                Add(key, value);
        }
    }

    // The key's set. For an absent key: an empty set that is not stored when
    // `returnEmptySet`, else null.
    const ValueSet* GetValues(const TKey& key, bool returnEmptySet = false) const {
        auto it = map_.find(key);
        if (it != map_.end())
            return &it->second;
        if (!returnEmptySet)
            return nullptr;
        static const ValueSet empty;
        return &empty;
    }

    const Map& map() const { return map_; }
    std::size_t Count() const { return map_.size(); }
    void Clear() { map_.clear(); }

private:
    Map map_;
};

}  // namespace UniButton
