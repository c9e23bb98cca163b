// Event properties and their text forms.
#include "publisher_sdk/analytics/EventProperty.h"

#include <charconv>

#include "engine/math/NumberFormat.h"

namespace publisher_sdk {

// Gives event values their text and reads them back as floats, with one visitor per direction that
// covers each alternative of the variant. ValueText is the base of the text side: ToString wraps
// it and AddToString joins the results. FormatDouble stands apart because other code also formats
// bare doubles with it.
std::string FormatDouble(double value) {
    // The shortest form of a double takes at most 24 characters, so 32 suffice. to_chars writes no
    // terminator, hence the string is built from the two pointers.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

std::string EventProperty::ValueText() const {
    // A type added to Value needs an overload in both visitors, or std::visit may fail to compile
    // or convert the value to another type.
    struct Visit {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int i) const { return engine::FormatInt(i); }
        std::string operator()(float f) const { return engine::FormatFloatShortest(f); }
        std::string operator()(double d) const { return FormatDouble(d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visit{}, value);
}

std::string EventProperty::ToString() const {
    return "[EventProperty] {" + name + "," + ValueText() + "}";
}

std::string EventProperty::AddToString(std::string_view prefix,
                                       std::span<const EventProperty> properties) {
    std::string out(prefix);
    for (const EventProperty& p : properties)
        out += " " + p.ToString();
    return out;
}

float EventProperty::ExtractFloatValueFromArray(std::string_view name, float defaultValue,
                                                std::span<const EventProperty> properties) {
    // The first match decides, even if its text does not parse: with "x" = "abc" before "x" = 2,
    // the result is defaultValue, not 2.
    for (const EventProperty& p : properties) {
        if (p.name != name)
            continue;
        struct Visit {
            float def;
            float operator()(std::monostate) const { return def; }
            float operator()(bool b) const { return b ? 1.0f : 0.0f; }
            float operator()(int i) const { return static_cast<float>(i); }
            float operator()(float f) const { return f; }
            float operator()(double d) const { return static_cast<float>(d); }
            float operator()(const std::string& s) const {
                float f = def;
                // The parse result is tested, so whatever a failed parse leaves in f is not
                // returned.
                return engine::ParseFloat(s, f) ? f : def;
            }
        };
        return std::visit(Visit{defaultValue}, p.value);
    }
    return defaultValue;
}

}  // namespace publisher_sdk
