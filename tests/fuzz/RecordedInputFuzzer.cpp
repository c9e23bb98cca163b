// Fuzzes the recorded-input parser, then plays what it accepted into the
// input snapshot frame by frame: a recording that parses must play without
// a fault, whatever order of touches, keys and app lines it holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/input/RecordedInput.h"
#include "engine/scene/TestWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::unique_ptr<engine::RecordedInput> recording = engine::RecordedInput::Parse(text, error);
    if (!recording)
        return 0;
    engine::LogCapture quiet;
    engine::TestWorld world;
    // One frame per distinct time, so every line reaches a snapshot however
    // far apart the times are; the pump hook feeds nothing more at them.
    double last = -1;
    for (const auto& line : recording->lines()) {
        if (line.time == last)
            continue;
        last = line.time;
        recording->Pump(line.time);
        world.Step();
    }
    world.Step();
    return 0;
}
