/*
 * Keeps the table of routes and finds the one for a request. Routes enter through add, with or
 * without a handler, and implement can supply the handler later by operation name. Mistakes in the
 * table don't stop registration: they gather in faults_ and check reports them together, so it
 * belongs after the last add or implement. match decodes the path, compares it with the routes of
 * the same length and gives a route with its parameters, a wrong method or no route.
 */
#include "http/router.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "text.hpp"

namespace brenvika::http {

// Splits before decoding, so an encoded slash stays inside its segment: "/a%2Fb/c/" gives "a/b"
// and "c". One slash is dropped at each end, "/" gives an empty list and an inner "//" an empty
// segment. One segment that can't be decoded fails the whole path.
std::optional<std::vector<std::string>> split_path(std::string_view raw_path) {
    std::vector<std::string> out;
    if (!raw_path.empty() && raw_path.front() == '/')
        raw_path.remove_prefix(1);
    if (!raw_path.empty() && raw_path.back() == '/')
        raw_path.remove_suffix(1);
    if (raw_path.empty())
        return out;
    while (true) {
        const auto slash = raw_path.find('/');
        auto decoded = text::percent_decode(raw_path.substr(0, slash));
        if (!decoded)
            return std::nullopt;
        out.push_back(std::move(*decoded));
        if (slash == std::string_view::npos)
            break;
        raw_path.remove_prefix(slash + 1);
    }
    return out;
}

bool Route::serves(std::string_view operation) const {
    return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

std::string Route::label() const {
    std::string out;
    for (const auto& op : operations)
        out += (out.empty() ? "" : "/") + op;
    return out;
}

namespace {

// Patterns are ours, never outside input: split them without decoding.
std::vector<Route::Segment> pattern_segments(std::string_view rest) {
    std::vector<Route::Segment> segments;
    if (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const auto seg = rest.substr(0, slash);
        // The braces need a name between them: "{id}" is a parameter named id, while "{}" stays a
        // literal.
        if (seg.size() > 2 && seg.front() == '{' && seg.back() == '}') {
            segments.push_back({std::string(seg.substr(1, seg.size() - 2)), true});
        } else {
            segments.push_back({std::string(seg), false});
        }
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return segments;
}

// The same paths match both: the same literals at the same places, parameters anywhere else.
bool same_shape(const std::vector<Route::Segment>& a, const std::vector<Route::Segment>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].is_param != b[i].is_param || (!a[i].is_param && a[i].text != b[i].text))
            return false;
    }
    return true;
}

}  // namespace

void Router::add(std::string method, std::string_view pattern, std::string operation, Access access,
                 Handler handler) {
    auto segments = pattern_segments(pattern);
    for (auto& route : routes_) {
        if (route.method != method || !same_shape(route.segments, segments))
            continue;
        // The shape is the same but the names differ, as in "/a/{id}" and "/a/{key}". The route is
        // still added below, but check will fail.
        if (route.segments != segments) {
            faults_.push_back(
                fmt::format("{} {} and {} match the same paths", method, route.pattern, pattern));
            break;
        }
        // Several operations can share one route; without a handler here, the route's access and
        // handler stay as they are.
        route.operations.push_back(std::move(operation));
        if (handler)
            implement(route.operations.back(), access, std::move(handler));
        return;
    }
    routes_.push_back(Route{std::move(method),
                            std::string(pattern),
                            std::move(segments),
                            {std::move(operation)},
                            access,
                            std::move(handler)});
}

void Router::implement(std::string_view operation, Access access, Handler handler) {
    for (auto& route : routes_) {
        if (!route.serves(operation))
            continue;
        // A second handler is refused before either assignment, so the first one keeps the access
        // it was given with.
        if (route.handler) {
            faults_.push_back(fmt::format("{} {} ({}) is implemented twice", route.method,
                                          route.pattern, route.label()));
            return;
        }
        route.access = access;
        route.handler = std::move(handler);
        return;
    }
    faults_.push_back(fmt::format("no route for the operation \"{}\"", operation));
}

std::expected<void, std::string> Router::check() const {
    if (faults_.empty())
        return {};
    std::string all;
    for (const auto& f : faults_)
        all += (all.empty() ? "" : "; ") + f;
    return std::unexpected(all);
}

MatchResult Router::match(std::string_view method, std::string_view raw_path) const {
    const auto segments = split_path(raw_path);
    if (!segments)
        return NoRoute{};
    // HEAD is matched against the GET routes.
    const std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;

    // The null test below lets the route for "/" win: its empty shape is not greater than the
    // empty best_shape.
    const Route* best = nullptr;
    // Shapes compare place by place, true above false: for "/a/b", the pattern "/a/{x}" has {true,
    // false} and beats "/{y}/b" with {false, true}.
    std::vector<bool> best_shape;  // true where the route has a literal
    std::vector<std::string> methods_on_path;

    for (const auto& route : routes_) {
        if (route.segments.size() != segments->size())
            continue;
        std::vector<bool> shape(segments->size());
        bool fits = true;
        for (std::size_t i = 0; i < segments->size() && fits; ++i) {
            const auto& seg = route.segments[i];
            if (seg.is_param) {
                // An empty segment can't fill a parameter, so "/a//" doesn't match "/a/{id}".
                fits = !(*segments)[i].empty();
            } else {
                fits = seg.text == (*segments)[i];
                shape[i] = true;
            }
        }
        if (!fits)
            continue;
        // The path fits but the method doesn't; it is kept for the Allow list in case no route
        // wins.
        if (route.method != wanted) {
            methods_on_path.push_back(route.method);
            continue;
        }
        // Literal segments win, earlier places first.
        if (best == nullptr || shape > best_shape) {
            best = &route;
            best_shape = std::move(shape);
        }
    }

    if (best == nullptr) {
        if (methods_on_path.empty())
            return NoRoute{};
        // Two patterns with one method can fit the same path, so duplicates go, and unique needs
        // them sorted. PUT and DELETE end as "DELETE, PUT, OPTIONS".
        std::sort(methods_on_path.begin(), methods_on_path.end());
        methods_on_path.erase(std::unique(methods_on_path.begin(), methods_on_path.end()),
                              methods_on_path.end());
        std::string allow;
        for (const auto& m : methods_on_path)
            allow += m + ", ";
        return WrongMethod{allow + "OPTIONS"};
    }

    // The result points into routes_, so the table must not change while it is in use.
    RouteMatch found{best, {}};
    for (std::size_t i = 0; i < segments->size(); ++i) {
        if (best->segments[i].is_param)
            found.params[best->segments[i].text] = (*segments)[i];
    }
    return found;
}

}  // namespace brenvika::http
