#pragma once
// The read-order test's replies of every type: for each message struct a refused reply and a good
// one, built around blank values where it has a result. Built in three files of a few groups
// each (read_order_types_*.cpp): every struct built in one file took gigabytes to compile.

#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "api/api_error.hpp"
#include "app/message/message.hpp"
#include "util/result.hpp"

namespace melvora::app {
namespace read_order_test {

// The replies are built with their members before the result left blank.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

/// Converts to any member a reply can leave at its default (its key, its record id).
struct Blank {
    template <class T>
        requires std::is_default_constructible_v<T>
    operator T() const {
        return T{};
    }
};

template <class M>
using result_of = std::remove_cvref_t<decltype(M::result)>;

template <class R>
struct value_of;
template <class T, class E>
struct value_of<Result<T, E>> {
    using type = T;
};

/// M around the result `make()` gives (its members before the result blank).
template <class M, class Make>
std::optional<M> around(Make make) {
    if constexpr (requires { M{make()}; }) return M{make()};
    else if constexpr (requires { M{Blank{}, make()}; }) return M{Blank{}, make()};
    else if constexpr (requires { M{Blank{}, Blank{}, make()}; }) return M{Blank{}, Blank{}, make()};
    else return std::nullopt;
}

/// M around a refused result, or nothing when M has none.
template <class M>
std::optional<M> refused() {
    if constexpr (requires { M::result; }) {
        using R = result_of<M>;
        if constexpr (requires { R(failure(api::ApiError{})); })
            return around<M>([] {
                api::ApiError e;
                e.message = "refusé";
                return R(failure(std::move(e)));
            });
    }
    return std::nullopt;
}

/// Converts to any member a value can leave blank, a result among them (a success holding a
/// blank value).
struct Good {
    template <class T>
        requires std::is_default_constructible_v<T>
    operator T() const {
        return T{};
    }
    template <class T, class E>
        requires std::is_default_constructible_v<T>
    operator Result<T, E>() const {
        return Result<T, E>(T{});
    }
};

/// A blank T: value-initialised, or its members blank (parts that keep their own result).
template <class T>
std::optional<T> blank_value() {
    if constexpr (std::is_default_constructible_v<T>) return T{};
    else if constexpr (requires { T{Good{}, Good{}}; }) return T{Good{}, Good{}};
    else if constexpr (requires { T{Good{}, Good{}, Good{}}; }) return T{Good{}, Good{}, Good{}};
    else if constexpr (requires { T{Good{}, Good{}, Good{}, Good{}}; }) return T{Good{}, Good{}, Good{}, Good{}};
    else return std::nullopt;
}

/// M around a successful result holding a blank value, or nothing when M has none.
template <class M>
std::optional<M> succeeded() {
    if constexpr (requires { M::result; }) {
        using R = result_of<M>;
        using T = typename value_of<R>::type;
        if constexpr (std::is_void_v<T>) return around<M>([] { return R(); });
        else if (std::optional<T> value = blank_value<T>()) return around<M>([&] { return R(std::move(*value)); });
    }
    return std::nullopt;
}

/// What the check of a reply type needs of it: a refused reply and a good one (when it has them),
/// and whether it ends a write. Only this is built for each type; the check itself is one function.
struct ReplyOfType {
    std::string type;
    std::optional<Message> refused, succeeded;
    bool write_reply = false;
};

template <class M>
ReplyOfType reply_of_type() {
    ReplyOfType r{typeid(M).name(), std::nullopt, std::nullopt, WriteReply<M>};
    if (std::optional<M> no = refused<M>()) r.refused.emplace(std::move(*no));
    if (std::optional<M> yes = succeeded<M>()) r.succeeded.emplace(std::move(*yes));
    return r;
}

#pragma GCC diagnostic pop

template <class... Ts>
void collect_reply_types(const std::variant<Ts...>*, std::vector<ReplyOfType>& out) {
    (out.push_back(reply_of_type<Ts>()), ...);
}

/// The structs of the map, appearance, navigation, session, payroll and results groups.
std::vector<ReplyOfType> map_and_shell_reply_types();
/// The structs of the day planning, graph and duties groups.
std::vector<ReplyOfType> day_graph_and_duties_reply_types();
/// The structs of the records, workshop, settings, rosters and blocks groups.
std::vector<ReplyOfType> records_and_rosters_reply_types();

}  // namespace read_order_test
}  // namespace melvora::app
