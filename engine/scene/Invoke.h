// Calls of registered methods by name (a type's Methods list): at once to
// every component of an object (SendMessage), or later on one component
// (Component::Invoke and its relatives, declared on Component).
//
// Delayed calls run on scaled time in the frame's Timers stage (after the
// Update pass, before routines resume): a call is due in the first frame
// whose time >= scheduling time + delay, and never in the frame it was
// scheduled in (so a delay <= 0 means the next frame). Due calls run by due
// time, then by scheduling order. A repeating call fires at most once a
// frame and its next due time is the previous due time + the interval, so no
// drift builds up (an interval <= 0 fires every frame). A call fires whatever
// the component's enabled state or its object's activity, even before Awake;
// only the removal of the component cancels its calls (a component that
// wants them cancelled when disabled does so itself). The time scale at 0
// holds every call.
//
// A method taking an argument is called with its default value (0, 0.0,
// empty string, null). An unknown method name is reported when scheduling.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/scene/TypeRegistry.h"

namespace engine {

class SceneObject;

// Calls `method` on every component of `object` whose type registers it, in
// component order, each inside the exception guard; a warning when none
// has it.
void SendMessage(SceneObject& object, std::string_view method, const MethodArg& arg = {});

namespace detail {

// Calls still pending, for the end-of-test check.
std::size_t PendingInvokeCount();
// Forgets every pending call (a new application run).
void DropAllInvokes();

}  // namespace detail

}  // namespace engine
