// UI text: settings, cached layout, preferred sizes and drawing.
#include "engine/ui/Text.h"

#include "engine/scene/TypeRegistry.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/RectTransform.h"

// Gathers the component's fields into a TextSettings, passes it to the layout functions and fills
// a draw item from the result. Drawing goes through layout(), which keeps its result until its key
// differs, while the preferred sizes are worked out anew on each call.
ENGINE_REGISTER_COMPONENT(engine::Text, engine::Graphic);

namespace engine {

TextSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextSettings s;
    s.fontSize = fontSize;
    s.color = color;
    s.richText = supportRichText;
    s.lineSpacing = lineSpacing;
    s.alignment = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.bestFit = resizeTextForBestFit;
    s.minSize = resizeTextMinSize;
    s.maxSize = resizeTextMaxSize;
    s.extents = extents;
    return s;
}

const TextLayoutResult& Text::layout() const {
    RectTransform* r = rectTransform();
    Vector2 extents = r ? r->rect().size() : Vector2::zero();
    CacheKey key{text, GetGenerationSettings(extents), TextMeasurer::generation()};
    // The fields are public and can change without a call, so the whole key is compared here
    // instead of being invalidated by setters.
    if (!cacheKey_ || !(*cacheKey_ == key)) {
        cache_ = LayoutText(text, key.settings);
        cacheKey_ = std::move(key);
    }
    return cache_;
}

float Text::preferredWidth() const {
    RectTransform* r = rectTransform();
    return PreferredTextWidth(text, GetGenerationSettings(r ? r->rect().size() : Vector2::zero()));
}

float Text::preferredHeight() const {
    RectTransform* r = rectTransform();
    return PreferredTextHeight(text, GetGenerationSettings(r ? r->rect().size() : Vector2::zero()));
}

void Text::PopulateDrawItem(UIDrawItem& item) const {
    const TextLayoutResult& laidOut = layout();
    item.kind = UIDrawItem::Kind::Text;
    item.fontSize = laidOut.fontSizeUsed;
    item.alignment = alignment;
    // Copied because the loop multiplies the group alpha into the runs; the cached layout must
    // keep its colours for the next draw.
    item.lines = laidOut.lines;
    for (TextLine& line : item.lines) {
        for (TextRun& run : line.runs)
            run.color.a *= item.groupAlpha;
    }
}

}  // namespace engine
