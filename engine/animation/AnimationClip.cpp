// Animation clips and their file format (see AnimationClip.h). The file is
// read as the clip's own field list, so every value form and every authored
// fault report is the tuning assets'; what the field list cannot say (which
// argument an event carries, the default length, event order) is settled
// after.
#include "engine/animation/AnimationClip.h"

#include <algorithm>

#include "engine/assets/AssetLoaders.h"
#include "engine/assets/FieldCodec.h"

namespace engine {

// Only the field that argKind selects is passed on; the other argument fields keep their values
// but are ignored. The loader sets argKind from the authored keys, while code that builds events
// by hand has to set it itself.
MethodArg AnimationClipEvent::Argument() const {
    switch (argKind) {
        case MethodArgKind::None:
            break;
        case MethodArgKind::Int:
            return intArg;
        case MethodArgKind::Float:
            return floatArg;
        case MethodArgKind::String:
            return stringArg;
        case MethodArgKind::Object:
            return static_cast<Object*>(objectArg.Get());
    }
    // None breaks out of the switch and lands here, so an event without an argument yields a
    // default MethodArg.
    return {};
}

void AnimationClip::SetLength(float seconds) {
    // A length of -2 becomes 0. NaN becomes 0 too, because std::max keeps its first argument when
    // 0 < NaN is false.
    length_ = std::max(0.0f, seconds);
}

void AnimationClip::AddCurve(AnimationClipCurve curve) {
    curves_.push_back(std::move(curve));
}

void AnimationClip::AddEvent(AnimationClipEvent event) {
    // upper_bound finds the place after events of equal time: with events at 0.2 and 0.5, a new
    // one at 0.5 goes last. The animator walks this list in order, so it has to stay sorted.
    auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                               [](float t, const AnimationClipEvent& e) { return t < e.time; });
    events_.insert(at, std::move(event));
}

// Friend of AnimationClip, so it can fill and tidy the private lists directly after the generic
// field reader has run.
struct AnimationClipLoader {
    static std::unique_ptr<Asset> Load(const detail::Json& doc, const std::string& rel,
                                       std::string& error) {
        if (!doc.is_object()) {
            error = rel + ": an animation clip is a JSON object";
            return nullptr;
        }
        auto clip = std::make_unique<AnimationClip>();
        const TypeInfo& type = TypeRegistry::Get<AnimationClip>();
        // The field reader works on a copy, so doc still shows which keys the author wrote; the
        // checks for the argument keys and for "length" below depend on that.
        detail::Json fields = doc;
        detail::ScratchInstances scratch;
        detail::CompileContext ctx{rel, {}, type.name(), nullptr, &scratch};
        detail::CompileFields(type, *clip, fields, ctx);
        std::vector<detail::PendingRef> none;
        detail::ApplyFields(type, *clip, fields, none);

        // Which argument each event carries, from the keys it was written with.
        const detail::Json* authored =
            doc.contains("events") && doc["events"].is_array() ? &doc["events"] : nullptr;
        float lastTime = 0.0f;
        // Event i is matched with authored entry i, so this loop has to run before the erase and
        // the sort below change the positions.
        for (std::size_t i = 0; i < clip->events_.size(); ++i) {
            AnimationClipEvent& e = clip->events_[i];
            const detail::Json* entry =
                authored && i < authored->size() ? &(*authored)[i] : nullptr;
            static constexpr std::pair<const char*, MethodArgKind> kArgs[] = {
                {"int", MethodArgKind::Int},
                {"float", MethodArgKind::Float},
                {"string", MethodArgKind::String},
                {"object", MethodArgKind::Object}};
            int given = 0;
            for (auto [key, kind] : kArgs) {
                if (entry && entry->is_object() && entry->contains(key)) {
                    e.argKind = kind;
                    ++given;
                }
            }
            // Each key found overwrites argKind in kArgs order, so an event with both "int" and
            // "string" passes the string, whichever was written first.
            if (given > 1) {
                detail::ReportAuthored(LogLevel::Warning,
                                       "an event takes one argument; the last one given is used",
                                       rel, {}, "events");
            }
            if (e.function.empty()) {
                detail::ReportAuthored(LogLevel::Warning,
                                       "an event without \"function\" is skipped", rel, {},
                                       "events");
            }
            lastTime = std::max(lastTime, e.time);
        }
        std::erase_if(clip->events_,
                      [](const AnimationClipEvent& e) { return e.function.empty(); });
        // The animator needs ascending times. The stable sort keeps two events at 0.5 in their
        // authored order, as AddEvent does.
        std::stable_sort(clip->events_.begin(), clip->events_.end(),
                         [](const AnimationClipEvent& a, const AnimationClipEvent& b) {
                             return a.time < b.time;
                         });

        for (const AnimationClipCurve& c : clip->curves_) {
            if (c.type.empty() || c.field.empty()) {
                detail::ReportAuthored(LogLevel::Warning,
                                       "a curve needs \"type\" and \"field\"; it is skipped", rel,
                                       {}, "curves");
            }
            // back() on an empty key list would be undefined, hence the check; the last key stands
            // for the end of the curve.
            if (!c.curve.keys().empty())
                lastTime = std::max(lastTime, c.curve.keys().back().time);
        }
        std::erase_if(clip->curves_, [](const AnimationClipCurve& c) {
            return c.type.empty() || c.field.empty();
        });

        // Only an absent key brings in the default, so an authored length of 0 stays 0. With the
        // last key at 1.0 and the last event at 1.5 the default is 1.5.
        if (!doc.contains("length"))
            clip->length_ = lastTime;
        // Only an authored length can be negative here, since lastTime starts at 0 and only grows.
        if (clip->length_ < 0) {
            detail::ReportAuthored(LogLevel::Warning, "a negative length is taken as 0", rel, {},
                                   "length");
            clip->length_ = 0;
        }
        return clip;
    }
};

namespace {
// The initializer runs during static initialization and ties the file suffix to the loader; the
// bool exists only to give the lambda a place to run.
const bool kRegistered = [] {
    detail::RegisterAssetFileType(".anim.json", &AnimationClipLoader::Load);
    return true;
}();
}  // namespace

}  // namespace engine

ENGINE_REGISTER_ASSET(engine::AnimationClip, engine::Asset);
