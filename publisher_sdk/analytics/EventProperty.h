// A named value attached to an analytics event: a bool, int, float, double,
// string or nothing. Values sent as text use locale-independent number text
// (shortest round-trip form) and "True"/"False" for bools.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace publisher_sdk {

class EventProperty {
public:
    using Value = std::variant<std::monostate, bool, int, float, double, std::string>;

    std::string name;
    Value value;

    EventProperty() = default;
    EventProperty(std::string n, Value v) : name(std::move(n)), value(std::move(v)) {}
    EventProperty(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}

    // The value's text ("" for nothing).
    std::string ValueText() const;
    // "[EventProperty] {name,value}".
    std::string ToString() const;

    // `prefix` followed by " " and the text of each property.
    static std::string AddToString(std::string_view prefix,
                                   std::span<const EventProperty> properties);
    // The first property named `name` as a float, or `defaultValue` when
    // there is none or it does not convert.
    static float ExtractFloatValueFromArray(std::string_view name, float defaultValue,
                                            std::span<const EventProperty> properties);
};

using EventProperties = std::vector<EventProperty>;

// Locale-independent text of a double (shortest round-trip form).
std::string FormatDouble(double value);

}  // namespace publisher_sdk
