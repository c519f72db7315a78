// The confirming writes' tests' reading of the message structs: one row a struct in a table,
// so that no function holds the code of every struct, and the requests built without a payload.
#include <cxxabi.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "app/message/groups.hpp"
#include "confirming_writes.hpp"

namespace melvora::app {
namespace confirming_writes {

/// A message struct's name without its namespace.
std::string type_name(const std::type_info& type) {
    int status = 0;
    char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = plain ? plain : type.name();
    std::free(plain);
    if (out.rfind("melvora::app::", 0) == 0) out.erase(0, 14);
    return out;
}

template <class T>
std::optional<Confirming> confirming_as(const Message& m) {
    const T* r = m.get_if<T>();
    return r ? std::optional<Confirming>(Confirming{type_name(typeid(T)), r->op().text()}) : std::nullopt;
}

/// A message struct's type, and how to read its key when it is a request that confirms a record
/// (else null).
struct TypeEntry {
    const std::type_info* type;
    std::optional<Confirming> (*confirming)(const Message&);
    std::optional<Confirming> (*requesting)(const Message&);
    bool (*fail)(Message&);
};

template <class T>
bool fail_as(Message& m) {
    if constexpr (requires(T& t) { t.result = Failure<api::ApiError>{api::ApiError::unreachable("")}; }) {
        // The reply is the test's own: what it carries may be changed before it is handed over.
        T* held = const_cast<T*>(m.get_if<T>());
        held->result = Failure<api::ApiError>{api::ApiError::unreachable("Lecture échouée (essai)")};
        return true;
    } else {
        return false;
    }
}

template <class T>
constexpr TypeEntry entry_of() {
    if constexpr (KeyedRequest<T>) {
        if constexpr (confirms_of<T>) return {&typeid(T), &confirming_as<T>, &confirming_as<T>, &fail_as<T>};
        return {&typeid(T), nullptr, &confirming_as<T>, &fail_as<T>};
    }
    return {&typeid(T), nullptr, nullptr, &fail_as<T>};
}

using TypeTable = std::map<std::pair<MessageGroup, std::size_t>, TypeEntry>;

template <class... Ts>
void add_group(TypeTable& table, const std::variant<Ts...>*) {
    const std::pair<std::pair<MessageGroup, std::size_t>, TypeEntry> rows[] = {
        {{message_group_of<Ts>::group, message_group_of<Ts>::index}, entry_of<Ts>()}...};
    table.insert(std::begin(rows), std::end(rows));
}

const TypeEntry& type_entry(const Message& m) {
    static const TypeTable table = [] {
        TypeTable t;
        [&]<class... Gs>(const std::tuple<Gs...>*) {
            (add_group(t, static_cast<const Gs*>(nullptr)), ...);
        }(static_cast<const AllMessageGroups*>(nullptr));
        return t;
    }();
    return table.at({m.group(), m.index()});
}

std::string name_of(const Message& m) { return type_name(*type_entry(m).type); }

std::optional<Confirming> confirming(const Message& m) {
    const TypeEntry& e = type_entry(m);
    return e.confirming ? e.confirming(m) : std::nullopt;
}

std::optional<Confirming> requesting(const Message& m) {
    const TypeEntry& e = type_entry(m);
    return e.requesting ? e.requesting(m) : std::nullopt;
}

bool fail_read(Message& m) { return type_entry(m).fail(m); }

std::vector<Message> payload_free_requests() {
    std::vector<Message> out;
    each_request_message([&](auto request) { out.emplace_back(std::move(request)); });
    return out;
}

}  // namespace confirming_writes
}  // namespace melvora::app
