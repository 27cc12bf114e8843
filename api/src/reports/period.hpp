#pragma once
// The bounds of a report's period as the query gives them: a calendar day of the company zone
// ("2025-03-01", the whole day) or an instant ("2025-03-01T21:00:00.000Z", the screen's local
// midnight in UTC). Both bounds are inclusive; either may be absent.

#include <optional>
#include <string>
#include <string_view>

namespace brenvika::reports {

struct Bound {
    std::optional<std::string> day;      // YYYY-MM-DD
    std::optional<std::string> instant;  // as given; PostgreSQL reads the offset
};

struct Range {
    Bound from, to;
};

// nullopt when the text is neither a real calendar day nor an instant with a zone.
std::optional<Bound> parse_bound(std::string_view text);

}  // namespace brenvika::reports
