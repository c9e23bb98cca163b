// The advertising-id stand-in: a kept random UUID.
#include "platform/advertising_id/AdvertisingIdService.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Application.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Supplies one advertising id per run. The first request that finds no id takes it from the kept
// file, or draws a new one and tries to write it there; later requests answer from the cached id_.
// While the service is set to fail, both the id and the tracking switch answer nullopt, and a
// cached id stays for afterwards. A draw stamps version and variant bits onto 16 random bytes and
// prints them as lower-case hex.
std::string DrawUuid() {
    std::random_device device;
    std::array<uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t word = device();
        for (std::size_t k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, the places
        // IsWellFormed checks.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace

AdvertisingIdService& AdvertisingIdService::Instance() {
    static engine::AppStatic<AdvertisingIdService> instance;
    return *instance;
}

std::optional<bool> AdvertisingIdService::LimitAdTrackingEnabled() const {
    if (failing_)
        return std::nullopt;
    return limitAdTracking_;
}

std::optional<std::string> AdvertisingIdService::AdvertisingId() {
    // Counted before the failure test, so a request answered with nullopt counts too.
    ++idRequests_;
    if (failing_)
        return std::nullopt;
    if (!id_)
        id_ = LoadOrDraw();
    return id_;
}

bool AdvertisingIdService::IsWellFormed(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex)
            return false;
    }
    return true;
}

std::string AdvertisingIdService::LoadOrDraw() {
    const fs::path& folder = engine::Application::DataDirectory();
    if (folder.empty())
        return DrawUuid();
    fs::path file = folder / kFileName;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        std::ifstream in(file);
        std::string kept;
        std::getline(in, kept);
        // An empty file fails the getline, while a last line without a newline still reads. One
        // trailing space makes 37 characters, so the id is replaced.
        if (in && IsWellFormed(kept))
            return kept;
        engine::Log::Warning("AdvertisingIdService : " + file.string() +
                             " holds no advertising id : a new one replaces it");
    }
    std::string drawn = DrawUuid();
    std::ofstream out(file, std::ios::trunc);
    out << drawn << '\n';
    // Flushing first makes a buffered write error show in the stream state tested next.
    out.flush();
    if (!out) {
        engine::Log::Warning("AdvertisingIdService : cannot write " + file.string() +
                             " : the advertising id is kept for this run only");
    }
    return drawn;
}

}  // namespace platform
