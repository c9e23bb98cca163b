// Layout rebuilds: components that size rectangles (layout controllers) and
// components that report a preferred size (layout elements).
//
// A rebuild of a rectangle calls, on every active and enabled layout
// controller on it and below it (hierarchy pre-order), first every
// SetLayoutHorizontal, then every SetLayoutVertical, and then lays out the
// rectangle's tree so Transforms follow at once. ForceRebuildLayoutImmediate
// does that inside the call; MarkLayoutForRebuild queues it for the next UI
// pass (the one before the UI events, or the one building the draw list).
// Rebuilds marked while the queue is being worked through wait for the next
// pass.
#pragma once

#include "engine/ui/RectTransform.h"

namespace engine {

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual float preferredWidth() const = 0;
    virtual float preferredHeight() const = 0;
};

class LayoutUtility {
public:
    // The largest preferred size along `axis` of the active and enabled
    // layout elements on the rectangle's object; 0 when there are none.
    static float GetPreferredSize(const RectTransform& rect, RectTransform::Axis axis);
    static float GetPreferredWidth(const RectTransform& rect) {
        return GetPreferredSize(rect, RectTransform::Axis::Horizontal);
    }
    static float GetPreferredHeight(const RectTransform& rect) {
        return GetPreferredSize(rect, RectTransform::Axis::Vertical);
    }
};

class LayoutRebuilder {
public:
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
    static void MarkLayoutForRebuild(RectTransform& rect);
    // Carries out the queued rebuilds (the UI pass calls it).
    static void RebuildPending();
};

}  // namespace engine
