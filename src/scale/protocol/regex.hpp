#pragma once
// Regular expressions for scale frames (RE2: linear time, named groups written (?P<name>…),
// inline flags such as (?i), and a memory budget that bounds the compiled program).

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace vost::scale {

class Regex {
  public:
    class Match {
      public:
        // The group's text, or nullopt when the group did not take part in the match.
        std::optional<std::string_view> group(std::string_view name) const;
        std::optional<std::string_view> group(std::size_t index) const;

      private:
        friend class Regex;
        std::vector<std::optional<std::string_view>> groups_;
        const std::map<std::string, int>* names_ = nullptr;
    };

    // `max_mem` 0 keeps the engine's default budget. Errors carry the engine's text.
    static std::expected<Regex, std::string> compile(std::string_view pattern,
                                                     std::int64_t max_mem = 0);
    // For the expressions built into the program: a failure is a programming error and ends it.
    static Regex compile_builtin(std::string_view pattern);

    bool has_group(std::string_view name) const;
    // Index of a named group, for looking groups up by number on every frame.
    std::optional<std::size_t> group_index(std::string_view name) const;
    // Searches anywhere in `text` unless the pattern anchors itself. The match's views point
    // into `text`.
    std::optional<Match> search(std::string_view text) const;
    bool found_in(std::string_view text) const;
    const std::string& pattern() const { return pattern_; }

  private:
    std::shared_ptr<const re2::RE2> re_;
    std::string pattern_;
};

}  // namespace vost::scale
