// Command-line parsing with the engine's locale-independent number parser.
#include "engine/app/CommandLine.h"

#include <cmath>

#include "engine/base/QuoteInput.h"
#include "engine/math/NumberFormat.h"
#include "engine/time/Clock.h"

namespace engine {

// Turns the argument list into a CommandLine of optional settings, or into one error message at
// the first argument it cannot accept. Parse walks the list once, matching each option by name and
// pulling its value from the following argument, with the number and date parsers deciding what is
// well formed. Rules that involve two options are checked after the walk, so the order of options
// does not matter. An option that was not given stays empty, which leaves the default to the
// caller; the defaults printed by Usage are plain text and must be kept in step by hand.
std::string CommandLine::Usage() {
    return "usage: getaway [options]\n"
           "  --headless             no visible window, simulated clocks, frames of 1/60 s\n"
           "  --data-dir DIR         where progress is saved, one game at a time\n"
           "                         (default $XDG_DATA_HOME/getaway/); the log goes to\n"
           "                         standard error\n"
           "  --game-dir DIR         the authored data (default: the source tree's game/)\n"
           "  --scene NAME           start this scene instead of the first one\n"
           "  --seed N               random seed (default 0 when headless)\n"
           "  --epoch ISO-DATE       start of the simulated clock (headless)\n"
           "  --width W --height H   screen size in pixels (default 540x960)\n"
           "  --dpi N                screen density in dots per inch\n"
           "  --seconds S            quit after S seconds on the run's clock\n"
           "  --frames N             quit after N frames\n"
           "  --input FILE           play recorded input (the device's input is ignored)\n"
           "  --screenshot FILE[@S]  write a PNG of the frame at S seconds (default: last)\n"
           "  --help                 this text\n";
}

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args,
                                              std::string& error) {
    CommandLine c;
    // Sets the caller's error and yields the empty result in one expression, so each check below
    // can return it directly. A partly filled c is never handed out.
    auto fail = [&](std::string message) -> std::optional<CommandLine> {
        error = std::move(message);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A value never starts with "--": that is the next option, and
        // taking it as a folder or a name would hide the mistake.
        auto value = [&](std::string& out) {
            // Only a double dash marks the next option, so a negative number such as -5 after
            // --seed still reaches the number parser. On failure neither i nor out changes.
            if (i + 1 >= args.size() || args[i + 1].starts_with("--"))
                return false;
            // Moving i here makes the loop skip the value. The reference a was bound earlier and
            // still names the option, so messages built from it stay right.
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            c.headless = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a faulty argument later in the list still fails the
            // whole parse.
            c.help = true;
        } else if (a == "--data-dir" || a == "--game-dir" || a == "--scene" || a == "--input") {
            if (!value(v) || v.empty())
                return fail(a + " needs a value");
            (a == "--data-dir"   ? c.dataDir
             : a == "--game-dir" ? c.gameDir
             : a == "--scene"    ? c.scene
                                 : c.input) = v;
        } else if (a == "--seed") {
            int32_t n = 0;
            if (!value(v) || !ParseInt(v, n))
                return fail("--seed needs a whole number");
            c.seed = n;
        } else if (a == "--epoch") {
            // Only the text is kept, although it is parsed here: RunGame parses it again and
            // dereferences the result without a test, so it relies on this check.
            if (!value(v) || !DateTime::ParseIso8601(v)) {
                return fail("--epoch needs an ISO 8601 date such as 2024-05-01T10:00:00Z");
            }
            c.epoch = v;
        } else if (a == "--width" || a == "--height") {
            int32_t n = 0;
            if (!value(v) || !ParseInt(v, n) || n <= 0 || n > 16384) {
                return fail(a + " needs a size in pixels between 1 and 16384");
            }
            (a == "--width" ? c.width : c.height) = n;
        } else if (a == "--dpi") {
            float f = 0;
            // Written as a negated comparison so that NaN, for which every comparison is false, is
            // refused along with zero and negative numbers.
            if (!value(v) || !ParseFloat(v, f) || !(f > 0))
                return fail("--dpi needs a positive number");
            c.dpi = f;
        } else if (a == "--seconds") {
            float f = 0;
            if (!value(v) || !ParseFloat(v, f) || !(f >= 0)) {
                return fail("--seconds needs a number of seconds, 0 or more");
            }
            c.seconds = f;
        } else if (a == "--frames") {
            int64_t n = 0;
            if (!value(v) || !ParseInt(v, n) || n < 0)
                return fail("--frames needs a whole number, 0 or more");
            c.frames = n;
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty())
                return fail("--screenshot needs a file name");
            std::size_t at = v.rfind('@');
            if (at != std::string::npos) {
                float f = 0;
                if (!ParseFloat(std::string_view(v).substr(at + 1), f) || !(f >= 0)) {
                    return fail("--screenshot FILE@SECONDS needs a number of seconds after @");
                }
                c.screenshotSeconds = f;
                v = v.substr(0, at);
            }
            // Checked again because cutting at the @ can leave nothing, as with "@3".
            if (v.empty())
                return fail("--screenshot needs a file name");
            c.screenshot = v;
        } else {
            return fail("unknown option: " + QuoteInput(a));
        }
    }
    // Compares presence, not values: a lone width or height fails, while both or neither pass.
    if ((c.width.has_value()) != (c.height.has_value())) {
        return fail("--width and --height go together");
    }
    if (c.seconds && c.frames)
        return fail("--seconds and --frames cannot be used together");
    return c;
}

}  // namespace engine
