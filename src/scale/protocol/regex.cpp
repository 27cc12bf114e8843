/*
 * Wraps RE2 in a small type that compiles a pattern once and then matches many frames. compile
 * returns an error to its caller, while compile_builtin logs it and aborts. Copies of a Regex
 * share one immutable compiled program, so concurrent matching needs no lock. A
 * default-constructed Regex holds no program, so matching and group lookups need one that came
 * from compile or compile_builtin.
 */
#include "scale/protocol/regex.hpp"

#include <re2/re2.h>

#include <cstdlib>

#include "platform/log.hpp"

namespace vost::scale {

std::optional<std::string_view> Regex::Match::group(std::string_view name) const {
    if (!names_)
        return std::nullopt;
    auto it = names_->find(std::string(name));
    if (it == names_->end())
        return std::nullopt;
    return group(static_cast<std::size_t>(it->second));
}

std::optional<std::string_view> Regex::Match::group(std::size_t index) const {
    if (index >= groups_.size())
        return std::nullopt;
    return groups_[index];
}

std::expected<Regex, std::string> Regex::compile(std::string_view pattern, std::int64_t max_mem) {
    RE2::Options options;
    options.set_log_errors(false);
    if (max_mem > 0)
        options.set_max_mem(max_mem);
    auto re =
        std::make_shared<const RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    if (!re->ok())
        return std::unexpected(re->error());
    Regex regex;
    regex.re_ = std::move(re);
    regex.pattern_ = std::string(pattern);
    return regex;
}

Regex Regex::compile_builtin(std::string_view pattern) {
    auto regex = compile(pattern);
    if (!regex) {
        platform::log_error("scale.protocol", "built-in expression does not compile: {}: {}",
                            pattern, regex.error());
        std::abort();
    }
    return std::move(*regex);
}

bool Regex::has_group(std::string_view name) const {
    return re_->NamedCapturingGroups().contains(std::string(name));
}

std::optional<std::size_t> Regex::group_index(std::string_view name) const {
    const auto& names = re_->NamedCapturingGroups();
    auto it = names.find(std::string(name));
    if (it == names.end())
        return std::nullopt;
    return static_cast<std::size_t>(it->second);
}

std::optional<Regex::Match> Regex::search(std::string_view text) const {
    // A null data pointer would make a group that matched empty look absent.
    if (text.data() == nullptr)
        text = std::string_view("", 0);
    // Slot 0 is the whole match, so the number RE2 gives a named group is also its position in
    // groups_.
    const int count = 1 + re_->NumberOfCapturingGroups();
    std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(count));
    if (!re_->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                    pieces.data(), count))
        return std::nullopt;
    Match match;
    // This points into the compiled program, so a Match looked up by name must not outlive the
    // last Regex copy that holds it.
    match.names_ = &re_->NamedCapturingGroups();
    match.groups_.reserve(pieces.size());
    for (const auto& piece : pieces) {
        // RE2 leaves a null pointer for a group that took no part; one that matched empty text
        // points into the input.
        if (piece.data() == nullptr)
            match.groups_.emplace_back(std::nullopt);
        else
            match.groups_.emplace_back(std::string_view(piece.data(), piece.size()));
    }
    return match;
}

bool Regex::found_in(std::string_view text) const {
    if (text.data() == nullptr)
        text = std::string_view("", 0);
    // Asking for no groups spares RE2 the work of locating them.
    return re_->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                      nullptr, 0);
}

}  // namespace vost::scale
