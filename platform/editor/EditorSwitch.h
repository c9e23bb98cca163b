// The one switch between the authoring-tool paths and the device paths of
// the SDK: several SDK components behave differently "in the editor"
// (emulated back-ends, no launch log, limit-ad-tracking assumed). The game
// executable always runs the device paths over the platform stand-ins; tests
// turn the switch on to cover the editor paths.
//
// The switch is a per-run static: every new application run starts with it
// off. Main thread only.
#pragma once

namespace platform {

class EditorSwitch {
public:
    static bool IsEditor();
    static void SetEditor(bool inEditor);
};

}  // namespace platform
