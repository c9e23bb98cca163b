// The editor switch, off until a test sets it.
#include "platform/editor/EditorSwitch.h"

#include "engine/scene/AppStatic.h"

namespace platform {
namespace {

bool& Switch() {
    static engine::AppStatic<bool> inEditor;
    return *inEditor;
}

}  // namespace

bool EditorSwitch::IsEditor() {
    return Switch();
}

void EditorSwitch::SetEditor(bool inEditor) {
    Switch() = inEditor;
}

}  // namespace platform
