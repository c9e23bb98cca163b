// Animation clips: a length, a loop flag, curves that drive fields of the
// animator's object or of objects below it, and events that call registered
// methods by name. Clips are assets, authored as `*.anim.json` under the
// resources folder:
//
//     {
//       "length": 1.0,                // seconds; default: the last key or event
//       "loop": true,                 // default false
//       "curves": [
//         {"path": "Label", "type": "engine::Text", "field": "color.a",
//          "curve": [[0, 1], [0.5, 0.4], [1, 1]]}
//       ],
//       "events": [
//         {"time": 0.5, "function": "Pulse"},
//         {"time": 1.0, "function": "PlaySoundByName", "string": "tick"}
//       ]
//     }
//
// A curve's `path` names a child below the animator's object ("" or absent:
// the object itself; "A/B" a grandchild), `type` a registered component type
// (qualified or bare name; the first component of that type or a type derived
// from it is driven) and `field` one of its fields as the type's Fields
// list names it, with `.x`/`.y`/`.z`/`.w` for a vector component, `.r`/`.g`/
// `.b`/`.a` for a colour channel and `.name` for a field of a nested record.
// float, double, int (rounded), bool (> 0.5 is true) and enum (rounded)
// fields can be driven. Two bindings are not fields: the type `Transform` with
// `localPosition.*`, `localScale.*` and `localEulerAngles.*`, and the type
// `SceneObject` with `active` (the object's own active switch, > 0.5 is on).
// The curve is the engine's curve form (keys [time, value] or
// [time, value, inTangent, outTangent]).
//
// An event calls `function` with no argument, or with the one given as
// "int", "float", "string" or "object" (an asset reference, {"asset": path}),
// on every component of the animator's object that registers the method, as
// SendMessage does.
//
// Authoring faults (a curve without field, an unknown key, an event without
// function) are reported with the file and skipped; the rest loads.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/math/Curve.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {

struct AnimationClipCurve {
    std::string path;  // child path below the animator's object; "" is the object
    std::string type;  // registered component type, "Transform" or "SceneObject"
    std::string field;
    AnimationCurve curve;

    template <class V>
    void Fields(V& v) {
        v("path", path);
        v("type", type);
        v("field", field);
        v("curve", curve);
    }
};

struct AnimationClipEvent {
    float time = 0.0f;  // seconds into the clip
    std::string function;
    MethodArgKind argKind = MethodArgKind::None;
    int intArg = 0;
    float floatArg = 0.0f;
    std::string stringArg;
    Ref<Asset> objectArg;

    // The argument as a method call takes it.
    MethodArg Argument() const;

    // The authored form; which argument key is present sets `argKind`.
    template <class V>
    void Fields(V& v) {
        v("time", time);
        v("function", function);
        v("int", intArg);
        v("float", floatArg);
        v("string", stringArg);
        v("object", objectArg);
    }
};

class AnimationClip final : public Asset {
public:
    AnimationClip() = default;

    float length() const { return length_; }
    bool loop() const { return loop_; }
    const std::vector<AnimationClipCurve>& curves() const { return curves_; }
    // Sorted by time (events at one time keep their authored order).
    const std::vector<AnimationClipEvent>& events() const { return events_; }

    // Building in code (tests, benchmarks). A length below 0 is taken as 0.
    void SetLength(float seconds);
    void SetLoop(bool loop) { loop_ = loop; }
    void AddCurve(AnimationClipCurve curve);
    void AddEvent(AnimationClipEvent event);

    template <class V>
    void Fields(V& v) {
        Asset::Fields(v);
        v("length", length_);
        v("loop", loop_);
        v("curves", curves_);
        v("events", events_);
    }

private:
    friend struct AnimationClipLoader;
    float length_ = 0.0f;
    bool loop_ = false;
    std::vector<AnimationClipCurve> curves_;
    std::vector<AnimationClipEvent> events_;
};

}  // namespace engine
