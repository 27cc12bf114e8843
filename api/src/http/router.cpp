#include "http/router.hpp"

#include <algorithm>

#include "text.hpp"

namespace brenvika::http {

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

void Router::add(std::string method, std::string_view pattern, std::string operation,
                 Handler handler) {
    Route route{
        std::move(method), std::string(pattern), {}, std::move(operation), std::move(handler)};
    // Patterns are ours, never outside input: split them without decoding.
    std::string_view rest = pattern;
    if (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const auto seg = rest.substr(0, slash);
        if (seg.size() > 2 && seg.front() == '{' && seg.back() == '}') {
            route.segments.push_back({std::string(seg.substr(1, seg.size() - 2)), true});
        } else {
            route.segments.push_back({std::string(seg), false});
        }
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    routes_.push_back(std::move(route));
}

bool Router::implement(std::string_view operation, Handler handler) {
    bool found = false;
    for (auto& route : routes_) {
        if (route.operation == operation) {
            route.handler = handler;
            found = true;
        }
    }
    return found;
}

MatchResult Router::match(std::string_view method, std::string_view raw_path) const {
    const auto segments = split_path(raw_path);
    if (!segments)
        return NoRoute{};
    const std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;

    const Route* best = nullptr;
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
                fits = !(*segments)[i].empty();
            } else {
                fits = seg.text == (*segments)[i];
                shape[i] = true;
            }
        }
        if (!fits)
            continue;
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
        std::sort(methods_on_path.begin(), methods_on_path.end());
        methods_on_path.erase(std::unique(methods_on_path.begin(), methods_on_path.end()),
                              methods_on_path.end());
        std::string allow;
        for (const auto& m : methods_on_path)
            allow += m + ", ";
        return WrongMethod{allow + "OPTIONS"};
    }

    RouteMatch found{best, {}};
    for (std::size_t i = 0; i < segments->size(); ++i) {
        if (best->segments[i].is_param)
            found.params[best->segments[i].text] = (*segments)[i];
    }
    return found;
}

}  // namespace brenvika::http
