/*
 * Reads a free-form ASCII line as a weight. The cleaned text is first searched for overload and
 * underload words; failing those, one regular expression splits it into labels, mark, sign,
 * number, unit and trailing labels. The labels must then appear in the word lists, so ordinary
 * text with a number in it is turned away, and a tare label before the number makes the line
 * ignored. Parsing and detection share parse_generic_line, and both refuse to treat a bare integer
 * as a valid weight format, though detection still reports its value.
 */
#include "scale/protocol/generic_ascii.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "scale/protocol/regex.hpp"
#include "util/text.hpp"

namespace vost::scale {
namespace {

using Words = std::span<const std::string_view>;

constexpr std::array<std::string_view, 3> kOverloadWords = {"OL", "OVER", "OVERLOAD"};
constexpr std::array<std::string_view, 3> kUnderloadWords = {"UL", "UNDER", "UNDERLOAD"};
// Looked up among the labels before the number only. After the number the same three words are
// accepted by kLabelsAfter and do not make the line ignored.
constexpr std::array<std::string_view, 3> kIgnoredLabels = {"T", "TARE", "PT"};
constexpr std::array<std::string_view, 18> kLabelsBefore = {
    "ST", "US", "GS", "NT", "NET", "GROSS",  "N",  "G",  "B",
    "WT", "W",  "S",  "U",  "D",   "WEIGHT", "SI", "SU", "SUI"};
constexpr std::array<std::string_view, 18> kLabelsAfter = {
    "ST", "US", "GS", "NT", "PT", "NET", "GROSS", "TARE", "WET",
    "WT", "S",  "U",  "N",  "G",  "T",   "B",     "?",    "*"};
constexpr std::array<std::string_view, 3> kStatusCommands = {"SI", "SU", "SUI"};

// The leading labels match lazily, so a "v " before the number lands in the mark and not among the
// labels. A number of several characters must end in a digit, which leaves a trailing comma to the
// optional separator: "ST,GS,+12.50,kg" gives the labels "ST,GS,", the sign "+", the number
// "12.50" and the unit "kg". The unit is tried before the trailing labels, so "5 g" reads g as a
// unit.
constexpr std::string_view kWeightExpression =
    R"((?i)^(?P<pre>[A-Z ,:=]*?)\s*(?P<mark>[?^]|v\s)?\s*(?P<sign>[+-])?\s*(?P<num>\d[\d.,]*\d|\d|[.,]\d+)\s*[,;]?\s*(?P<unit>ozt|dwt|lbs|kg|mg|ct|oz|lb|g)?(?P<post>(?:\s*[?*]|\s+[A-Z]{1,5})*)\s*$)";

struct WeightGroups {
    Regex regex;
    std::size_t pre, mark, sign, num, unit, post;
};

// Compiled on the first call and shared afterwards; group numbers are looked up once, so later
// matches need no search by name.
const WeightGroups& weight_expression() {
    static const WeightGroups groups = [] {
        Regex regex = Regex::compile_builtin(kWeightExpression);
        // Dereferenced without a check: each name asked for here must exist as a group in the
        // expression.
        auto index = [&](std::string_view name) { return *regex.group_index(name); };
        return WeightGroups{regex,        index("pre"),  index("mark"), index("sign"),
                            index("num"), index("unit"), index("post")};
    }();
    return groups;
}

bool contains(Words words, std::string_view token) {
    return std::find(words.begin(), words.end(), token) != words.end();
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Pieces between white space, commas, colons and equals signs, upper-cased.
std::vector<std::string> label_tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    // Runs one step past the end so that the last token is stored by the same branch. Adjacent
    // separators add nothing: "ST, GS" gives ST and GS.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || is_space(text[i]) || text[i] == ',' || text[i] == ':' ||
            text[i] == '=') {
            if (i > start)
                tokens.push_back(upper(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    return tokens;
}

// Labels after the number: split at white space, with "*" and "?" tokens of their own.
std::vector<std::string> post_tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const bool mark = !end && (text[i] == '*' || text[i] == '?');
        if (end || mark || is_space(text[i])) {
            if (i > start)
                tokens.push_back(upper(text.substr(start, i - start)));
            // A mark both ends the token before it and becomes a token itself, so "ST*" gives ST
            // and *.
            if (mark)
                tokens.emplace_back(1, text[i]);
            start = i + 1;
        }
    }
    return tokens;
}

// Lets "--OL--" match the word OL; a token made of dashes alone becomes empty and matches no word.
std::string_view strip_dashes(std::string_view token) {
    while (!token.empty() && token.front() == '-')
        token.remove_prefix(1);
    while (!token.empty() && token.back() == '-')
        token.remove_suffix(1);
    return token;
}

LineStability token_stability(const std::vector<std::string>& tokens) {
    if (tokens.empty())
        return LineStability::Undetermined;
    // The pair must be tested before the loop, where S alone would already count as stable.
    if (tokens.size() >= 2 && tokens[0] == "S" && tokens[1] == "D")
        return LineStability::Unstable;
    // The first token with a meaning decides, so the order of the labels matters: ST followed by ?
    // is stable. Other labels, such as NET, are passed over.
    for (const auto& t : tokens) {
        if (t == "*" || t == "?" || t == "U" || t == "US")
            return LineStability::Unstable;
        if (t == "S" || t == "ST")
            return LineStability::Stable;
    }
    return LineStability::Undetermined;
}

// 1.234,5 and 1,234.5 → 1234.5; a single separator is the decimal point.
std::optional<std::string> normalise_number(std::string_view num) {
    std::vector<std::size_t> separators;
    for (std::size_t i = 0; i < num.size(); ++i)
        if (num[i] == '.' || num[i] == ',')
            separators.push_back(i);
    std::string out(num);
    switch (separators.size()) {
        case 0:
            return out;
        case 1:
            out[separators[0]] = '.';
            // ",5" becomes "0.5".
            if (separators[0] == 0)
                out.insert(out.begin(), '0');
            return out;
        case 2: {
            const auto first = separators[0];
            const auto second = separators[1];
            // Two separators count as thousands and decimal only if they differ and enclose
            // exactly three digits. "1.234,5" has them at 1 and 5, and 5 - 1 - 1 = 3; "1.23,4" and
            // "1.234.567" are refused.
            if (num[first] == num[second] || second - first - 1 != 3)
                return std::nullopt;
            // The later position is written first, because erasing the earlier separator shifts
            // everything behind it.
            out[second] = '.';
            out.erase(first, 1);
            return out;
        }
        default:
            return std::nullopt;
    }
}

// The first digit in square brackets loses its brackets: 12.34[5] → 12.345.
std::string unbracket_first_digit(std::string_view text) {
    std::string out(text);
    // Adding to i avoids the wrap-around that size() - 2 would give on a text shorter than two
    // characters.
    for (std::size_t i = 0; i + 2 < out.size(); ++i) {
        if (out[i] == '[' && is_digit(out[i + 1]) && out[i + 2] == ']') {
            // The closing bracket goes first so that i still points at the opening one.
            out.erase(i + 2, 1);
            out.erase(i, 1);
            break;
        }
    }
    return out;
}

}  // namespace

// Builds the mantissa from the digits on both sides of the separator. The integer part may be
// missing but the fraction may not: ".5" gives 5 with 1 decimal, while "5." and a lone sign are
// refused.
std::optional<Decimal> parse_decimal(std::string_view text) {
    text = trim_whitespace(text);
    if (text.empty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto separator = text.find_first_of(".,");
    std::string_view integer = text;
    std::string_view fraction;
    if (separator != std::string_view::npos) {
        integer = text.substr(0, separator);
        fraction = text.substr(separator + 1);
        if (fraction.find_first_of(".,") != std::string_view::npos)
            return std::nullopt;
        if (fraction.empty())
            return std::nullopt;
    } else if (integer.empty()) {
        return std::nullopt;
    }
    // Leading zeros count as digits too. Checking before the loop keeps the mantissa below 10^15,
    // so the multiplication cannot overflow.
    if (integer.size() + fraction.size() > 15)
        return std::nullopt;
    std::int64_t mantissa = 0;
    for (std::string_view part : {integer, fraction}) {
        for (char c : part) {
            if (!is_digit(c))
                return std::nullopt;
            mantissa = mantissa * 10 + (c - '0');
        }
    }
    return Decimal{negative ? -mantissa : mantissa, static_cast<std::uint8_t>(fraction.size()),
                   separator != std::string_view::npos};
}

GenericLineOutcome parse_generic_line(std::span<const std::uint8_t> frame,
                                      WeightUnit default_unit) {
    std::string cleaned;
    cleaned.reserve(frame.size());
    for (std::uint8_t b : frame) {
        // One byte outside ASCII rejects the whole line. Control bytes are removed without a space
        // in their place, TAB included, so text on both sides of one is joined.
        if (b >= 0x80)
            return NotAFrame{};
        if (b >= 0x20 && b != 0x7F)
            cleaned.push_back(static_cast<char>(b));
    }
    const std::string_view text = trim_whitespace(cleaned);
    if (text.empty())
        return NotAFrame{};

    GenericLine line;
    line.raw = std::string(text);
    line.unit = default_unit;

    const auto tokens = label_tokens(text);
    const bool has_digit = std::any_of(text.begin(), text.end(), is_digit);
    // Tested before the number is matched, since such a line often has no number. Overload wins
    // when words of both kinds occur.
    const bool overload =
        std::any_of(tokens.begin(), tokens.end(),
                    [](const auto& t) { return contains(kOverloadWords, strip_dashes(t)); }) ||
        text.find("+++") != std::string_view::npos;
    // Dashes count as underload only on a line without digits; "+++" has no such condition.
    const bool underload =
        !overload &&
        (std::any_of(tokens.begin(), tokens.end(),
                     [](const auto& t) { return contains(kUnderloadWords, strip_dashes(t)); }) ||
         (!has_digit && text.find("---") != std::string_view::npos));
    if (overload || underload) {
        line.status = overload ? WeightStatus::Overload : WeightStatus::Underload;
        // Searched from the end, so the last token that names a unit is used; without one the
        // default unit stays.
        for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
            if (auto unit = WeightUnit::parse(*it)) {
                line.unit = *unit;
                break;
            }
        }
        line.stability = token_stability(tokens);
        return line;
    }

    // Only the matching works on the unbracketed copy; the raw text keeps its brackets.
    const std::string unbracketed = unbracket_first_digit(text);
    const auto& expression = weight_expression();
    auto match = expression.regex.search(unbracketed);
    if (!match)
        return NotAFrame{};

    const auto pre = label_tokens(match->group(expression.pre).value_or(""));
    // A separate pass ahead of the next one: an ignored label anywhere wins over an unknown word,
    // whatever their order.
    for (const auto& t : pre)
        if (contains(kIgnoredLabels, t))
            return Ignored{};
    for (const auto& t : pre)
        if (!contains(kLabelsBefore, t))
            return NotAFrame{};

    auto number = normalise_number(match->group(expression.num).value_or(""));
    if (!number)
        return NotAFrame{};
    // The sign goes back in front after the separators are normalised, because parse_decimal
    // applies it to the mantissa. Numbers above its digit limit end here.
    auto value = parse_decimal(std::string(match->group(expression.sign).value_or("")) + *number);
    if (!value)
        return NotAFrame{};
    line.mantissa = value->mantissa;
    line.decimals = value->decimals;
    line.had_separator = value->had_separator;

    // Without a unit in the text the default stays and unit_present remains false, which later
    // separates "125 g" from a bare "125".
    if (auto unit_text = match->group(expression.unit)) {
        auto unit = WeightUnit::parse(*unit_text);
        if (!unit)
            return NotAFrame{};
        line.unit = *unit;
        line.unit_present = true;
    }

    const auto post = post_tokens(match->group(expression.post).value_or(""));
    for (const auto& t : post)
        if (!contains(kLabelsAfter, t))
            return NotAFrame{};

    // The mark "v" is captured with the white space behind it and, as the expression ignores case,
    // possibly as "V"; trimming and lowering leave one form to compare.
    std::string mark(trim_whitespace(match->group(expression.mark).value_or("")));
    for (char& c : mark)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (mark == "^")
        line.status = WeightStatus::Overload;
    if (mark == "v")
        line.status = WeightStatus::Underload;
    // A "?" before the number outranks the labels. Otherwise the leading labels are asked first,
    // then the trailing ones, and last a status command counts as stable: "SI 12.5 g" is stable,
    // "SI 12.5 g ?" is not.
    if (mark == "?") {
        line.stability = LineStability::Unstable;
    } else {
        line.stability = token_stability(pre);
        if (line.stability == LineStability::Undetermined)
            line.stability = token_stability(post);
        if (line.stability == LineStability::Undetermined &&
            std::any_of(pre.begin(), pre.end(),
                        [](const auto& t) { return contains(kStatusCommands, t); }))
            line.stability = LineStability::Stable;
    }
    return line;
}

namespace {

Weight line_weight(const GenericLine& line, std::string_view at) {
    // Outside the range the number is left out, even where the line had one next to a "^" or "v"
    // mark.
    if (line.status != WeightStatus::Ok)
        return Weight::out_of_range(line.status, line.unit, line.raw, std::string(at));
    // An undetermined line is passed on as not stable; parse_frame reports separately whether the
    // stability was known.
    return Weight::from_decimal(line.mantissa, line.decimals, line.unit,
                                line.stability == LineStability::Stable, WeightStatus::Ok, line.raw,
                                std::string(at));
}

// Accepts "12.5" and "125 g" but not "125".
bool is_weight_line(const GenericLine& line) {
    return line.status != WeightStatus::Ok || line.had_separator || line.unit_present;
}

}  // namespace

ParseOutcome GenericAscii::parse_frame(std::span<const std::uint8_t> frame,
                                       std::string_view at) const {
    auto outcome = parse_generic_line(frame, default_unit_);
    if (std::holds_alternative<Ignored>(outcome))
        return Ignored{};
    if (std::holds_alternative<NotAFrame>(outcome))
        return NotAFrame{};
    const auto& line = std::get<GenericLine>(outcome);
    // A bare integer could be anything (a counter, an id); it is not taken as a weight.
    if (!is_weight_line(line))
        return NotAFrame{};
    return Reading{line_weight(line, at), line.stability != LineStability::Undetermined};
}

DetectResult GenericAscii::detect(std::span<const std::uint8_t> frame) const {
    auto outcome = parse_generic_line(frame, default_unit_);
    const auto* line = std::get_if<GenericLine>(&outcome);
    if (!line)
        return {};
    DetectResult result;
    // The weight is given even for a bare integer; valid_format then tells that it is no proper
    // weight line.
    result.weight = line_weight(*line, "");
    result.recognized = false;
    result.valid_format = line->status == WeightStatus::Ok && is_weight_line(*line);
    result.unit = line->unit_present;
    return result;
}

}  // namespace vost::scale
