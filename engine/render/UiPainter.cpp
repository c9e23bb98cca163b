// The UI pass's source: a registered one, else the UI toolkit's draw list.
#include "engine/render/UiPainter.h"

#include <utility>

#include "engine/render/UiRenderer.h"
#include "engine/ui/DrawList.h"

namespace engine {
namespace {

std::function<void(UiPainter&)>& Source() {
    static std::function<void(UiPainter&)> source;
    return source;
}

}  // namespace

void SetUiDrawSource(std::function<void(UiPainter&)> source) {
    Source() = std::move(source);
}

void PaintUi(UiPainter& painter) {
    if (Source()) {
        Source()(painter);
    } else {
        PaintDrawList(UIDrawList::Build(), painter);
    }
}

}  // namespace engine
