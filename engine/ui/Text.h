// UI text: a string laid out in its rectangle (see TextLayout.h for the
// rich-text subset, line breaking and measuring).
//
// With `resizeTextForBestFit` the text is drawn at the largest whole size in
// [resizeTextMinSize, resizeTextMaxSize] at which it fits its rectangle with
// no word broken across lines (the minimum when none does), and `fontSize`
// only scales the sizes given by rich-text tags. The preferred width is that of the unwrapped text,
// the preferred height that of the text wrapped to the rectangle's width, both at `fontSize`,
// without best fit.
//
// The layout is cached and redone when the text, a setting, the rectangle's
// size or the measurer changes.
#pragma once

#include <optional>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class Text : public Graphic, public ILayoutElement {
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    float lineSpacing = 1.0f;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    template <class V>
    void Fields(V& v) {
        Graphic::Fields(v);
        v("text", text);
        v("fontSize", fontSize);
        v("alignment", alignment);
        v("supportRichText", supportRichText);
        v("lineSpacing", lineSpacing);
        v("horizontalOverflow", horizontalOverflow);
        v("resizeTextForBestFit", resizeTextForBestFit);
        v("resizeTextMinSize", resizeTextMinSize);
        v("resizeTextMaxSize", resizeTextMaxSize);
    }

    // The settings the text is laid out with for a rectangle of `extents`.
    TextSettings GetGenerationSettings(Vector2 extents) const;
    // The layout in the current rectangle.
    const TextLayoutResult& layout() const;
    // The size drawn at: the best-fit size, else `fontSize`.
    int fontSizeUsedForBestFit() const { return layout().fontSizeUsed; }

    float preferredWidth() const override;
    float preferredHeight() const override;

    void PopulateDrawItem(UIDrawItem& item) const override;

private:
    struct CacheKey {
        std::string text;
        TextSettings settings;
        uint64_t measurer = 0;
        bool operator==(const CacheKey&) const = default;
    };
    mutable std::optional<CacheKey> cacheKey_;
    mutable TextLayoutResult cache_;
};

}  // namespace engine
