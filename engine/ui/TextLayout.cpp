// Rich-text parsing, line breaking, best fit and alignment of UI texts.
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

#include "engine/math/NumberFormat.h"
#include "engine/render/UiRenderer.h"

namespace engine {
namespace {

// Turns a string and its settings into styled, positioned lines. LayoutText parses tags into
// spans, cuts the spans into word, space and newline tokens, and has Layouter build lines at one
// font size or, for best fit, at several trial sizes; Align then places the lines in the
// rectangle. Pieces name their span by index and Layouter keeps only references, so spans, tokens,
// settings and measurer must outlive it. The installed measurer is shared by the process, with a
// generation number that rises at each Set.
struct MeasurerState {
    std::shared_ptr<const TextMeasurer> installed;
    uint64_t generation = 1;
};

MeasurerState& Measurers() {
    static MeasurerState state;
    return state;
}

// Built on first use, so a process that installs its own measurer before any layout does not
// construct the font one.
const FontTextMeasurer& DefaultMeasurer() {
    static const FontTextMeasurer measurer;
    return measurer;
}

// The byte length of the UTF-8 sequence at `i`; a malformed one counts as a
// single byte so that any input splits into characters.
std::size_t CodePointLength(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    // The top bits of the lead byte give the length: 0xC3 is 110xxxxx, so 2. A continuation byte
    // such as 0xA9 matches no case and gives 0.
    std::size_t n = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    // Also covers a sequence cut off by the end of the string. The result is at least 1, so loops
    // that advance by it come to an end.
    if (n <= 1 || i + n > s.size())
        return 1;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) >> 6) != 0x2)
            return 1;
    }
    return n;
}

std::size_t CodePointCount(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += CodePointLength(s, i))
        ++count;
    return count;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed: where char is signed, UTF-8 bytes above 0x7F are
    // negative, and tolower is undefined for those.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Takes the digits without the '#'. Three or four digits give one per channel, six or eight give
// two; any other length or a non-hex character gives nullopt.
std::optional<Color> ParseHexColor(std::string_view hex) {
    std::array<int, 8> d{};
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        d[i] = HexDigit(hex[i]);
        if (d[i] < 0)
            return std::nullopt;
    }
    // Alpha starts at 1 and stays there unless a fourth channel is given.
    std::array<float, 4> c{0, 0, 0, 1};
    // Multiplying by 17 repeats the digit: 8 becomes 136, which is 0x88, and f becomes 255.
    if (hex.size() <= 4) {
        for (std::size_t i = 0; i < hex.size(); ++i)
            c[i] = static_cast<float>(d[i] * 17) / 255.0f;
    } else {
        for (std::size_t i = 0; i < hex.size() / 2; ++i)
            c[i] = static_cast<float>(d[2 * i] * 16 + d[2 * i + 1]) / 255.0f;
    }
    return Color(c[0], c[1], c[2], c[3]);
}

std::optional<Color> ParseColorValue(std::string_view value) {
    if (!value.empty() && value.front() == '#')
        return ParseHexColor(value.substr(1));
    struct Named {
        const char* name;
        const char* hex;
    };
    // Names must be lower case, since the value is lowered before the comparison, and the hex
    // strings carry no '#', since they go straight to ParseHexColor.
    static constexpr Named kNames[] = {
        {"aqua", "00ffff"},   {"black", "000000"},     {"blue", "0000ff"},    {"brown", "a52a2a"},
        {"cyan", "00ffff"},   {"darkblue", "0000a0"},  {"fuchsia", "ff00ff"}, {"green", "008000"},
        {"grey", "808080"},   {"lightblue", "add8e6"}, {"lime", "00ff00"},    {"magenta", "ff00ff"},
        {"maroon", "800000"}, {"navy", "000080"},      {"olive", "808000"},   {"orange", "ffa500"},
        {"purple", "800080"}, {"red", "ff0000"},       {"silver", "c0c0c0"},  {"teal", "008080"},
        {"white", "ffffff"},  {"yellow", "ffff00"},
    };
    std::string name = Lower(value);
    for (const Named& n : kNames) {
        if (name == n.name)
            return ParseHexColor(n.hex);
    }
    return std::nullopt;
}

enum class TagKind { Bold, Color, Size };

// An opened tag not yet closed. `color` is read only for the Color kind and `size` only for Size.
struct OpenTag {
    TagKind kind;
    Color color;
    float size = 0;
};

// Understands one tag's inside (between '<' and '>'); false leaves it literal.
bool ApplyTag(std::string_view inside, std::vector<OpenTag>& open) {
    inside = Trim(inside);
    if (!inside.empty() && inside.front() == '/') {
        std::string name = Lower(Trim(inside.substr(1)));
        TagKind kind;
        if (name == "b")
            kind = TagKind::Bold;
        else if (name == "color")
            kind = TagKind::Color;
        else if (name == "size")
            kind = TagKind::Size;
        else
            return false;
        // Closes the innermost open tag of this kind even when others were opened after it: in
        // "<b><color=red>x</b>y" bold ends before y and the colour goes on.
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (it->kind == kind) {
                // The base of a reverse iterator points one past its element, so the iterator is
                // advanced first to erase the matched tag itself.
                open.erase(std::next(it).base());
                return true;
            }
        }
        return false;
    }
    std::size_t eq = inside.find('=');
    // Without '=' `eq` is npos and substr yields the whole inside.
    std::string name = Lower(Trim(inside.substr(0, eq)));
    if (eq == std::string_view::npos) {
        if (name != "b")
            return false;
        open.push_back({TagKind::Bold, {}, 0});
        return true;
    }
    std::string_view value = Trim(inside.substr(eq + 1));
    // Strips one pair of matching quotes. The length check keeps a lone quote from counting as
    // both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (name == "color") {
        std::optional<Color> c = ParseColorValue(value);
        if (!c)
            return false;
        open.push_back({TagKind::Color, *c, 0});
        return true;
    }
    if (name == "size") {
        float size = 0;
        // Written as !(size > 0) so that NaN is refused along with zero and negative sizes.
        if (!ParseFloat(value, size) || !(size > 0))
            return false;
        open.push_back({TagKind::Size, {}, size});
        return true;
    }
    // Unknown names end here, and so does a bold tag with a value, such as "<b=1>".
    return false;
}

// One styled piece of a line or token: text within a single span.
struct Piece {
    std::string text;
    std::size_t span;
};

enum class TokenKind { Word, Space, Newline };

// A token can cross style changes: "wo<b>rd</b>" is a single Word with two pieces, so it is
// wrapped as a whole.
struct Token {
    TokenKind kind;
    std::vector<Piece> pieces;
};

std::vector<Token> Tokenize(const std::vector<TextSpan>& spans) {
    std::vector<Token> tokens;
    for (std::size_t s = 0; s < spans.size(); ++s) {
        std::string_view text = spans[s].text;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = CodePointLength(text, i);
            char c = text[i];
            TokenKind kind = c == '\n'                 ? TokenKind::Newline
                             : (c == ' ' || c == '\t') ? TokenKind::Space
                                                       : TokenKind::Word;
            // Skipped before a token is chosen, so a stray one inside a word does not split it.
            if (c == '\r') {  // part of a "\r\n" pair, or a stray one: no glyph
                i += n;
                continue;
            }
            // Words and spaces gather into runs, but each newline gets a token of its own, so
            // "\n\n" makes two breaks.
            if (tokens.empty() || kind == TokenKind::Newline || tokens.back().kind != kind)
                tokens.push_back({kind, {}});
            std::vector<Piece>& pieces = tokens.back().pieces;
            if (pieces.empty() || pieces.back().span != s)
                pieces.push_back({{}, s});
            if (kind != TokenKind::Newline)
                pieces.back().text.append(text.substr(i, n));
            i += n;
        }
    }
    return tokens;
}

// Lays the same tokens out at any font size without parsing again, which lets best fit try several
// sizes cheaply.
class Layouter {
public:
    Layouter(const std::vector<TextSpan>& spans, const std::vector<Token>& tokens,
             const TextSettings& settings, const TextMeasurer& measurer)
        : spans_(spans), tokens_(tokens), settings_(settings), measurer_(measurer) {}

    // `brokeWord` tells whether a word had to be broken between characters.
    TextLayoutResult At(int size, bool* brokeWord = nullptr) const {
        TextLayoutResult result;
        if (brokeWord)
            *brokeWord = false;
        result.fontSizeUsed = size;
        if (size <= 0)
            return result;
        // Tag sizes are relative to `fontSize`: with fontSize 14 and a trial size of 28 the scale
        // is 2, and a tag size of 10 is laid out at 20. The check avoids dividing by zero.
        float scale = settings_.fontSize > 0
                          ? static_cast<float>(size) / static_cast<float>(settings_.fontSize)
                          : 1.0f;
        auto sizeOf = [&](std::size_t span) {
            return spans_[span].size ? *spans_[span].size * scale : static_cast<float>(size);
        };
        auto width = [&](const Piece& p) {
            return measurer_.Width(p.text, sizeOf(p.span), spans_[p.span].bold);
        };

        bool wrap = settings_.horizontalOverflow == HorizontalWrapMode::Wrap;
        // The small slack keeps rounding from wrapping text whose rectangle is exactly as wide as
        // the text.
        float maxWidth = settings_.extents.x + Tolerance(settings_.extents.x);
        std::vector<std::vector<Piece>> lines;
        std::vector<Piece> line;
        float lineWidth = 0;
        // Spaces are held back until the next word shows whether they stay on the line or vanish
        // at a wrap.
        std::vector<Piece> spaces;
        float spacesWidth = 0;
        bool wrapped = false;
        // Closes the current line. Spaces still held are dropped, so blanks before a wrap, a
        // newline or the end of the text add nothing to the line's width.
        auto finish = [&](bool byWrap) {
            lines.push_back(std::move(line));
            line.clear();
            lineWidth = 0;
            spaces.clear();
            spacesWidth = 0;
            wrapped = byWrap;
        };
        auto append = [&](const Piece& p, float w) {
            // Neighbouring pieces of one span are joined, so a line gets one run per stretch of
            // style rather than one per word.
            if (!line.empty() && line.back().span == p.span)
                line.back().text += p.text;
            else
                line.push_back(p);
            lineWidth += w;
        };
        auto flushSpaces = [&] {
            // Appended with width 0 because their total, `spacesWidth`, is added once afterwards.
            for (const Piece& p : spaces)
                append(p, 0);
            lineWidth += spacesWidth;
            spaces.clear();
            spacesWidth = 0;
        };

        for (const Token& token : tokens_) {
            if (token.kind == TokenKind::Newline) {
                finish(false);
                continue;
            }
            if (token.kind == TokenKind::Space) {
                if (line.empty() && wrapped)
                    continue;
                for (const Piece& p : token.pieces) {
                    spaces.push_back(p);
                    spacesWidth += width(p);
                }
                continue;
            }
            float w = 0;
            for (const Piece& p : token.pieces)
                w += width(p);
            // With 6 units per character and a width of 30, "abc def" needs 18 + 6 + 18 = 42, so
            // "def" starts a new line and the held space is dropped.
            if (wrap && !line.empty() && lineWidth + spacesWidth + w > maxWidth)
                finish(true);
            // Tested again because finish() may just have reset both widths. Spaces that start a
            // line count here, so an indented word can be broken although it would fit alone.
            if (wrap && lineWidth + spacesWidth + w > maxWidth) {
                // Too long for a line of its own: break between characters,
                // at least one per line.
                if (brokeWord)
                    *brokeWord = true;
                flushSpaces();
                for (const Piece& p : token.pieces) {
                    for (std::size_t i = 0; i < p.text.size();) {
                        std::size_t n = CodePointLength(p.text, i);
                        Piece c{p.text.substr(i, n), p.span};
                        float cw = width(c);
                        // With 6 units per character and a width of 20, "abcde" becomes "abc" and
                        // "de". The emptiness check puts a character on a fresh line even if it is
                        // wider than the rectangle.
                        if (!line.empty() && lineWidth + cw > maxWidth)
                            finish(true);
                        append(c, cw);
                        i += n;
                    }
                }
            } else {
                flushSpaces();
                for (const Piece& p : token.pieces)
                    append(p, width(p));
            }
        }
        // The last line has no newline to close it. Text ending in "\n" therefore gets an empty
        // final line, while empty text, having no tokens, gets no lines at all.
        if (!tokens_.empty())
            finish(false);

        for (std::vector<Piece>& pieces : lines) {
            TextLine out;
            float tallest = 0;
            for (const Piece& p : pieces) {
                const TextSpan& span = spans_[p.span];
                TextRun run;
                run.text = p.text;
                run.fontSize = sizeOf(p.span);
                run.bold = span.bold;
                run.color = span.color ? *span.color : settings_.color;
                run.x = out.width;
                // Measured again on the joined run, since the summed widths of its parts can
                // differ from it, for example through kerning.
                run.width = measurer_.Width(run.text, run.fontSize, run.bold);
                out.width += run.width;
                tallest = std::max(tallest, run.fontSize);
                out.runs.push_back(std::move(run));
            }
            // An empty line has no run to take a height from, so it gets that of the base size and
            // blank lines keep their room.
            if (out.runs.empty())
                tallest = static_cast<float>(size);
            out.height = measurer_.LineHeight(tallest) * settings_.lineSpacing;
            result.width = std::max(result.width, out.width);
            result.height += out.height;
            result.lines.push_back(std::move(out));
        }
        return result;
    }

    // Best fit wants every word whole on a line and the block inside the
    // rectangle.
    bool FitsAt(int size, TextLayoutResult& out) const {
        bool broke = false;
        // `out` is overwritten whether or not the size fits, so the caller must not use it as a
        // result after false.
        out = At(size, &broke);
        return !broke && out.width <= settings_.extents.x + Tolerance(settings_.extents.x) &&
               out.height <= settings_.extents.y + Tolerance(settings_.extents.y);
    }

    // One part in ten thousand of the extent, and at least 0.0001: an extent of 200 allows 0.02.
    static float Tolerance(float extent) { return 1e-4f * std::max(1.0f, std::fabs(extent)); }

private:
    const std::vector<TextSpan>& spans_;
    const std::vector<Token>& tokens_;
    const TextSettings& settings_;
    const TextMeasurer& measurer_;
};

void Align(TextLayoutResult& r, const TextSettings& s) {
    // Relies on the order of TextAnchor, three columns to a row from the top: MiddleRight is 5,
    // giving row 1 and column 2.
    int row = static_cast<int>(s.alignment) / 3;
    int column = static_cast<int>(s.alignment) % 3;
    // The top edge of the block, with y pointing up. For the middle row, an extent of 100 and a
    // block of 40 give 70, so the block spans 30 to 70.
    float y = row == 0 ? s.extents.y : row == 1 ? (s.extents.y + r.height) * 0.5f : r.height;
    for (TextLine& line : r.lines) {
        // Subtracted first because a line's y is its bottom edge. Lines wider than the rectangle
        // get a negative x when centred or right-aligned.
        y -= line.height;
        line.y = y;
        line.x = column == 0   ? 0.0f
                 : column == 1 ? (s.extents.x - line.width) * 0.5f
                               : s.extents.x - line.width;
    }
}

}  // namespace

// Counts characters, not bytes: "héy" at size 10 is 0.6 * 10 * 3 = 18 wide.
float ApproximateTextMeasurer::Width(std::string_view text, float fontSize, bool) const {
    return 0.6f * fontSize * static_cast<float>(CodePointCount(text));
}

// A reference to an installed measurer may dangle after the next Set, which releases this holder's
// share of it; do not keep it.
const TextMeasurer& TextMeasurer::Current() {
    const auto& installed = Measurers().installed;
    return installed ? *installed : static_cast<const TextMeasurer&>(DefaultMeasurer());
}

void TextMeasurer::Set(std::shared_ptr<const TextMeasurer> measurer) {
    Measurers().installed = std::move(measurer);
    // Raised even when the same measurer or null is set, so cached layouts are redone in those
    // cases too.
    ++Measurers().generation;
}

uint64_t TextMeasurer::generation() {
    return Measurers().generation;
}

std::vector<TextSpan> ParseRichText(std::string_view text, bool richText) {
    std::vector<TextSpan> spans;
    std::vector<OpenTag> open;
    auto append = [&](std::string_view piece) {
        TextSpan style;
        // Tags are applied from the outermost in, so the innermost of each kind wins and closing
        // it brings back the one around it.
        for (const OpenTag& tag : open) {
            if (tag.kind == TagKind::Bold)
                style.bold = true;
            else if (tag.kind == TagKind::Color)
                style.color = tag.color;
            else
                style.size = tag.size;
        }
        // Joins text of equal style. Without this, the literal '<' in "a < b", which is appended
        // by itself, would split the text into three spans.
        if (!spans.empty() && spans.back().bold == style.bold &&
            spans.back().color == style.color && spans.back().size == style.size) {
            spans.back().text.append(piece);
            return;
        }
        style.text = std::string(piece);
        spans.push_back(std::move(style));
    };
    std::size_t i = 0;
    while (i < text.size()) {
        // With rich text off no '<' is looked for and the whole string becomes one span. Empty
        // text gives no spans.
        std::size_t lt = richText ? text.find('<', i) : std::string_view::npos;
        if (lt == std::string_view::npos) {
            append(text.substr(i));
            break;
        }
        if (lt > i)
            append(text.substr(i, lt - i));
        std::size_t gt = text.find('>', lt + 1);
        // A '<' inside the candidate starts a new candidate: keep this one literal.
        std::size_t nextLt = text.find('<', lt + 1);
        if (gt != std::string_view::npos && (nextLt == std::string_view::npos || gt < nextLt) &&
            ApplyTag(text.substr(lt + 1, gt - lt - 1), open)) {
            i = gt + 1;
        } else {
            append(text.substr(lt, 1));
            // Moves past the '<' alone, so the rest is scanned again: in "<<b>x" the first '<' is
            // literal and the second opens bold.
            i = lt + 1;
        }
    }
    return spans;
}

TextLayoutResult LayoutText(std::string_view text, const TextSettings& settings) {
    return LayoutText(text, settings, TextMeasurer::Current());
}

TextLayoutResult LayoutText(std::string_view text, const TextSettings& settings,
                            const TextMeasurer& measurer) {
    std::vector<TextSpan> spans = ParseRichText(text, settings.richText);
    std::vector<Token> tokens = Tokenize(spans);
    Layouter layouter(spans, tokens, settings, measurer);
    TextLayoutResult result;
    if (!settings.bestFit) {
        result = layouter.At(settings.fontSize);
    } else {
        // Forces 1 <= lo <= hi, whatever the settings hold.
        int lo = std::max(1, settings.minSize);
        int hi = std::max(lo, settings.maxSize);
        // The largest size is tried first; if it fits, no search is needed.
        if (!layouter.FitsAt(hi, result)) {
            // The largest size that fits, by bisection; the minimum when none does.
            TextLayoutResult best = layouter.At(lo);
            int good = lo;
            int bad = hi;
            // `bad` is known not to fit, and `good` fits or is the untested minimum. If 17 is the
            // largest fit in 10 to 40, the trials are 25, 17, 21, 19 and 18. This relies on
            // smaller sizes fitting whenever a larger one does.
            while (bad - good > 1) {
                int mid = good + (bad - good) / 2;
                TextLayoutResult r;
                if (layouter.FitsAt(mid, r)) {
                    good = mid;
                    best = std::move(r);
                } else {
                    bad = mid;
                }
            }
            result = std::move(best);
        }
    }
    // Done once, after the size is settled, because the vertical start depends on the final block
    // height.
    Align(result, settings);
    return result;
}

float PreferredTextWidth(std::string_view text, const TextSettings& settings) {
    TextSettings s = settings;
    s.bestFit = false;
    // Without wrapping only newlines end a line, so the result is the widest line as written,
    // whatever the extents.
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    return LayoutText(text, s).width;
}

float PreferredTextHeight(std::string_view text, const TextSettings& settings) {
    // The overflow mode is kept: with Wrap the height counts the lines wrapped to extents.x, with
    // Overflow only those made by newlines.
    TextSettings s = settings;
    s.bestFit = false;
    return LayoutText(text, s).height;
}

}  // namespace engine
