// Fuzzes the executable's command line: the input is the argument list, one
// argument per NUL-separated piece. Parsing either gives options or a short
// error; it never crashes, whatever bytes the arguments hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    std::string error;
    auto parsed = engine::CommandLine::Parse(args, error);
    // A refusal names what is wrong in a few lines (the caller adds the
    // usage), however long the offending argument is.
    if (!parsed && (error.empty() || error.size() > 2000))
        std::abort();
    return 0;
}
