#pragma once
// Named commands with typed arguments taken from the page's JSON object by camelCase key.
//
// A command body is a callable whose parameters are, in any order:
//   - `AppHandle` (injected),
//   - `State<T>` (a managed-state value, injected; the call is refused when it is absent),
//   - argument types, taken in order from the keys given at registration.
// It returns `CommandResult`, `std::expected<Json, std::string>`, `Json` or nothing. Arguments
// are checked before the body runs; the body never sees a missing or mistyped argument.

#include <fmt/format.h>

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/app.hpp"
#include "platform/invoke.hpp"

namespace vost::platform {

// Where a body runs: on the main thread, on the async task pool, or on the blocking pool.
enum class CommandMode { Sync, Async, Blocking };

// A value, or the error the page's promise is rejected with (a text, or an object).
using CommandResult = std::expected<Json, Json>;

// A command as the page sees it, for checking the page's own table against this one.
struct CommandArgument {
    std::string key;
    bool optional = false;  // an absent or null value is accepted
};
struct CommandDescription {
    std::string name;
    CommandMode mode;
    std::vector<CommandArgument> arguments;  // in registration order
};

// An injected managed-state value.
template <class T>
struct State {
    std::shared_ptr<T> value;
    T* operator->() const { return value.get(); }
    T& operator*() const { return *value; }
};

// An argument that must be a JSON object, handed over as it is.
struct JsonObject {
    Json value;
};

// An argument that must be given but may be null: null means "none", an absent key is a fault
// of the page like any missing argument.
template <class T>
struct Nullable {
    std::optional<T> value;
};

// An integer argument restricted to a TCP port number.
struct PortNumber {
    std::uint16_t value;
};

// --- argument conversion ------------------------------------------------------------------
// Types outside this header provide `std::expected<T, std::string>
// parse_command_arg(const Json&, std::type_identity<T>)` in their own namespace.

namespace detail {

inline std::string json_kind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a text";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        default:
            return "an unknown value";
    }
}

}  // namespace detail

inline std::expected<std::string, std::string> parse_command_arg(const Json& value,
                                                                 std::type_identity<std::string>) {
    if (!value.is_string())
        return std::unexpected("expected a text, got " + detail::json_kind(value));
    return value.get<std::string>();
}

inline std::expected<bool, std::string> parse_command_arg(const Json& value,
                                                          std::type_identity<bool>) {
    if (!value.is_boolean())
        return std::unexpected("expected a boolean, got " + detail::json_kind(value));
    return value.get<bool>();
}

inline std::expected<PortNumber, std::string> parse_command_arg(const Json& value,
                                                                std::type_identity<PortNumber>) {
    // Integers only: 80.5 or 1e3 written as a float are refused, as is anything out of range.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 65535)
        return PortNumber{static_cast<std::uint16_t>(value.get<std::uint64_t>())};
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
        value.get<std::int64_t>() <= 65535)
        return PortNumber{static_cast<std::uint16_t>(value.get<std::int64_t>())};
    if (value.is_number())
        return std::unexpected(
            fmt::format("expected an integer from 0 to 65535, got {}", value.dump()));
    return std::unexpected("expected an integer from 0 to 65535, got " + detail::json_kind(value));
}

inline std::expected<JsonObject, std::string> parse_command_arg(const Json& value,
                                                                std::type_identity<JsonObject>) {
    if (!value.is_object())
        return std::unexpected("expected an object, got " + detail::json_kind(value));
    return JsonObject{value};
}

template <class T>
concept CommandArg = requires(const Json& value) {
    {
        parse_command_arg(value, std::type_identity<T>{})
        } -> std::same_as<std::expected<T, std::string>>;
};

template <CommandArg T>
std::expected<Nullable<T>, std::string> parse_command_arg(const Json& value,
                                                          std::type_identity<Nullable<T>>) {
    if (value.is_null())
        return Nullable<T>{};
    auto parsed = parse_command_arg(value, std::type_identity<T>{});
    if (!parsed)
        return std::unexpected(parsed.error());
    return Nullable<T>{std::move(*parsed)};
}

namespace detail {

template <class T>
struct is_state : std::false_type {};
template <class T>
struct is_state<State<T>> : std::true_type {};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
constexpr bool is_injected = std::is_same_v<T, AppHandle> || is_state<T>::value;

template <class F>
struct callable_traits : callable_traits<decltype(&std::decay_t<F>::operator())> {};
template <class C, class R, class... A>
struct callable_traits<R (C::*)(A...) const> {
    using args = std::tuple<std::decay_t<A>...>;
};
template <class C, class R, class... A>
struct callable_traits<R (C::*)(A...)> {
    using args = std::tuple<std::decay_t<A>...>;
};
template <class R, class... A>
struct callable_traits<R (*)(A...)> {
    using args = std::tuple<std::decay_t<A>...>;
};

template <class Tuple>
constexpr std::size_t count_arguments() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return (std::size_t{0} + ... + (is_injected<std::tuple_element_t<I, Tuple>> ? 0 : 1));
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// The position among the page's arguments of parameter I.
template <class Tuple, std::size_t I>
constexpr std::size_t argument_index() {
    return []<std::size_t... J>(std::index_sequence<J...>) {
        return (std::size_t{0} + ... + (is_injected<std::tuple_element_t<J, Tuple>> ? 0 : 1));
    }
    (std::make_index_sequence<I>{});
}

template <class T>
std::string state_name() {
    if constexpr (requires { T::kStateName; })
        return std::string(T::kStateName);
    else
        return typeid(T).name();
}

struct ExtractError {
    std::string text;
};

template <class P>
std::expected<P, ExtractError> extract(const Invocation& inv, std::string_view key) {
    if constexpr (std::is_same_v<P, AppHandle>) {
        return inv.app;
    } else if constexpr (is_state<P>::value) {
        using T = typename decltype(P::value)::element_type;
        auto value = inv.app.template state<T>();
        if (!value)
            return std::unexpected(ExtractError{fmt::format(
                "command {}: the state {} is not available", inv.command, state_name<T>())});
        return P{std::move(value)};
    } else if constexpr (is_optional<P>::value) {
        using T = typename P::value_type;
        auto it = inv.args.find(key);
        if (it == inv.args.end() || it->is_null())
            return P{};
        auto parsed = parse_command_arg(*it, std::type_identity<T>{});
        if (!parsed)
            return std::unexpected(ExtractError{fmt::format("command {}: invalid argument {}: {}",
                                                            inv.command, key, parsed.error())});
        return P{std::move(*parsed)};
    } else {
        static_assert(CommandArg<P>, "no parse_command_arg for this argument type");
        auto it = inv.args.find(key);
        if (it == inv.args.end())
            return std::unexpected(
                ExtractError{fmt::format("command {}: missing argument {}", inv.command, key)});
        auto parsed = parse_command_arg(*it, std::type_identity<P>{});
        if (!parsed)
            return std::unexpected(ExtractError{fmt::format("command {}: invalid argument {}: {}",
                                                            inv.command, key, parsed.error())});
        return std::move(*parsed);
    }
}

template <class R>
CommandResult to_result(R&& value) {
    using V = std::decay_t<R>;
    if constexpr (std::is_same_v<V, CommandResult>) {
        return std::forward<R>(value);
    } else if constexpr (requires { typename V::error_type; }) {
        if (!value)
            return std::unexpected(Json(std::move(value.error())));
        if constexpr (std::is_void_v<typename V::value_type>)
            return Json(nullptr);
        else
            return Json(std::move(*value));
    } else {
        return Json(std::forward<R>(value));
    }
}

}  // namespace detail

// GCC 12 reports the optionals of a fully built argument tuple as maybe-uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The argument keys of a command, in the order of the body's argument parameters.
template <class... K>
constexpr std::array<std::string_view, sizeof...(K)> keys(K... k) {
    return {k...};
}
inline constexpr std::array<std::string_view, 0> kNoArgs{};

class CommandTable {
  public:
    using Handler = std::function<void(Invocation&)>;

    // Registers `name`; `keys` name the page's arguments in the order of the body's argument
    // parameters.
    template <class Body, std::size_t N = 0>
    void add(std::string name, CommandMode mode, std::array<std::string_view, N> keys, Body body) {
        using Params = typename detail::callable_traits<Body>::args;
        static_assert(detail::count_arguments<Params>() == N,
                      "one key for each argument parameter of the body");
        Entry entry{.mode = mode, .arguments = describe_arguments<Params>(keys)};
        entry.handler = [mode, keys, body = std::move(body)](Invocation& inv) {
            dispatch<Params>(mode, keys, body, inv,
                             std::make_index_sequence<std::tuple_size_v<Params>>{});
        };
        entries_[std::move(name)] = std::move(entry);
    }

    // False when `invocation.command` is not in the table (the caller rejects the call).
    bool handle(Invocation& invocation) const {
        auto it = entries_.find(invocation.command);
        if (it == entries_.end())
            return false;
        it->second.handler(invocation);
        return true;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& [name, entry] : entries_)
            out.push_back(name);
        return out;
    }

    // Every command by name.
    std::vector<CommandDescription> describe() const {
        std::vector<CommandDescription> out;
        for (const auto& [name, entry] : entries_)
            out.push_back({.name = name, .mode = entry.mode, .arguments = entry.arguments});
        return out;
    }

  private:
    struct Entry {
        Handler handler;
        CommandMode mode = CommandMode::Sync;
        std::vector<CommandArgument> arguments;
    };

    template <class Params, std::size_t N>
    static std::vector<CommandArgument> describe_arguments(
        const std::array<std::string_view, N>& keys) {
        std::vector<CommandArgument> out;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            [[maybe_unused]] auto one = [&]<std::size_t Index>() {
                using P = std::tuple_element_t<Index, Params>;
                if constexpr (!detail::is_injected<P>)
                    out.push_back({std::string(keys[detail::argument_index<Params, Index>()]),
                                   detail::is_optional<P>::value});
            };
            (one.template operator()<I>(), ...);
        }
        (std::make_index_sequence<std::tuple_size_v<Params>>{});
        return out;
    }

    template <class Params, class Body, std::size_t N, std::size_t... I>
    static void dispatch(CommandMode mode, const std::array<std::string_view, N>& keys,
                         const Body& body, Invocation& inv, std::index_sequence<I...>) {
        std::optional<detail::ExtractError> failure;
        [[maybe_unused]] auto take =
            [&]<std::size_t Index>() -> std::optional<std::tuple_element_t<Index, Params>> {
            using P = std::tuple_element_t<Index, Params>;
            if (failure)
                return std::nullopt;
            std::string_view key;
            if constexpr (!detail::is_injected<P>)
                key = keys[detail::argument_index<Params, Index>()];
            auto value = detail::extract<P>(inv, key);
            if (!value) {
                failure = value.error();
                return std::nullopt;
            }
            return std::move(*value);
        };
        // Left to right, stopping at the first bad argument.
        std::tuple<std::optional<std::tuple_element_t<I, Params>>...> taken{
            take.template operator()<I>()...};
        if (failure) {
            inv.responder.reject(failure->text);
            return;
        }
        auto run = [body, responder = inv.responder,
                    args = std::make_tuple(std::move(*std::get<I>(taken))...)]() mutable {
            if constexpr (std::is_void_v<decltype(std::apply(body, args))>) {
                std::apply(body, std::move(args));
                responder.resolve(nullptr);
            } else {
                CommandResult result = detail::to_result(std::apply(body, std::move(args)));
                if (result)
                    responder.resolve(std::move(*result));
                else
                    responder.reject(std::move(result.error()));
            }
        };
        switch (mode) {
            case CommandMode::Sync:
                run();
                break;
            case CommandMode::Async:
                inv.app.spawn(std::move(run));
                break;
            case CommandMode::Blocking:
                inv.app.spawn_blocking(std::move(run));
                break;
        }
    }

    std::map<std::string, Entry, std::less<>> entries_;
};

#pragma GCC diagnostic pop

}  // namespace vost::platform
