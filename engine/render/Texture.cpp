// Texture pixels. Colours are stored rounded to 8 bits, clamped to [0, 1].
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Keeps an image as one flat byte array, four bytes per pixel and row after row, whose length is
// fixed by the constructor. Colours are rounded to bytes on the way in and divided by 255 on the
// way out, so a colour read back can differ slightly from the one written. A setter raises
// version_ only when it takes effect. The uid comes from an atomic counter shared by the whole
// process.
std::uint64_t NextUid() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

std::uint8_t ToByte(float v) {
    // Written as a negated test so that NaN also gives 0 instead of reaching lround.
    if (!(v > 0.0f))
        return 0;
    // 0.5 becomes 127.5, which lround takes up to 128; GetPixel then returns about 0.502.
    return static_cast<std::uint8_t>(std::lround(std::min(v, 1.0f) * 255.0f));
}

}  // namespace

Texture2D::Texture2D(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 255),
      uid_(NextUid()) {}

void Texture2D::SetPixel(int x, int y, Color color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    // In a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                      static_cast<std::size_t>(x)) *
                     4;
    pixels_[at] = ToByte(color.r);
    pixels_[at + 1] = ToByte(color.g);
    pixels_[at + 2] = ToByte(color.b);
    pixels_[at + 3] = ToByte(color.a);
    ++version_;
}

Color Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                      static_cast<std::size_t>(x)) *
                     4;
    return {pixels_[at] / 255.0f, pixels_[at + 1] / 255.0f, pixels_[at + 2] / 255.0f,
            pixels_[at + 3] / 255.0f};
}

void Texture2D::Fill(Color color) {
    std::uint8_t rgba[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    for (std::size_t i = 0; i < pixels_.size(); ++i)
        pixels_[i] = rgba[i % 4];
    ++version_;
}

void Texture2D::SetPixels(std::vector<std::uint8_t> rgba) {
    // SetPixel and GetPixel index by width and height alone, so the length must never change: a 2
    // x 2 texture takes exactly 16 bytes.
    if (rgba.size() != pixels_.size()) {
        Log::Error("Texture2D.SetPixels : " + std::to_string(rgba.size()) + " bytes for a " +
                   std::to_string(width_) + " x " + std::to_string(height_) + " texture; ignored");
        return;
    }
    pixels_ = std::move(rgba);
    ++version_;
}

void Texture2D::SetFilterMode(FilterMode mode) {
    filterMode_ = mode;
    ++version_;
}

void Texture2D::SetWrapMode(TextureWrapMode mode) {
    wrapMode_ = mode;
    ++version_;
}

}  // namespace engine
