// The registry rule that a type's fields start with its base's, checked over
// every registered type whose name starts with a prefix: a suite checks the
// types of the folders it links. Header-only so any test executable can use
// it without a library.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/TypeRegistry.h"

namespace testsupport {

struct FieldOrderChecked {
    int types = 0;  // types that could be made and were looked at
    int bases = 0;  // (type, base) pairs compared
};

// Each type that can be made (an abstract one is checked through its
// concrete subclasses) lists the names of each base's fields first, in the
// base's order. Stops at the first type with fewer fields than a base.
inline void CheckFieldsStartWithBases(std::string_view prefix, FieldOrderChecked& checked) {
    struct Names : engine::FieldVisitor {
        std::vector<std::string> names;
        void Visit(std::string_view name, const engine::FieldRef&) override {
            names.emplace_back(name);
        }
    };
    for (const engine::TypeInfo* type : engine::TypeRegistry::All()) {
        if (!type->name().starts_with(prefix))
            continue;
        std::unique_ptr<engine::Object> instance;
        if (type->IsAsset()) {
            instance = type->CreateAsset();
        } else {
            instance = type->Create();
        }
        if (!instance)
            continue;
        Names own;
        type->VisitFields(*instance, own);
        for (const engine::TypeInfo* base = type->base(); base; base = base->base()) {
            Names inherited;
            base->VisitFields(*instance, inherited);
            ASSERT_LE(inherited.names.size(), own.names.size()) << type->name();
            for (std::size_t i = 0; i < inherited.names.size(); ++i) {
                EXPECT_EQ(own.names[i], inherited.names[i])
                    << type->name() << " does not start with the fields of " << base->name();
            }
            ++checked.bases;
        }
        ++checked.types;
    }
}

}  // namespace testsupport
