// Textures: RGBA images with 8 bits per channel, shared by reference
// (std::shared_ptr<Texture2D>) between materials, UI images and the code
// that fills them. Row 0 is the bottom row, so texture coordinates (0, 0)
// are the bottom left like screen positions. Every change bumps version(),
// so a renderer knows when to upload again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Clamp, Repeat };

class Texture2D {
public:
    // Sizes below 1 are raised to 1. The pixels start white.
    Texture2D(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // width x height x 4 bytes, rows from the bottom.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // Coordinates outside the image are ignored (Set) or clamped (Get).
    void SetPixel(int x, int y, Color color);
    Color GetPixel(int x, int y) const;
    // Fills the whole image with one colour.
    void Fill(Color color);
    // Replaces every pixel; ignored (with an error) unless the size is
    // width x height x 4.
    void SetPixels(std::vector<std::uint8_t> rgba);

    FilterMode filterMode() const { return filterMode_; }
    void SetFilterMode(FilterMode mode);
    TextureWrapMode wrapMode() const { return wrapMode_; }
    void SetWrapMode(TextureWrapMode mode);

    std::uint64_t uid() const { return uid_; }
    std::uint64_t version() const { return version_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    FilterMode filterMode_ = FilterMode::Bilinear;
    TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
    std::uint64_t uid_;
    std::uint64_t version_ = 1;
};

}  // namespace engine
