// Replies read from fuzzed bytes by the real readers, handed to the update step of a logged-in
// application on one screen, then its view built, laid out and drawn headless. A crash, a
// sanitizer report or a frame of more work than the bound below is a bug.
//
// Input: one byte picks the screen, then messages follow, each two bytes picking the reply
// message, two bytes (little-endian) its text's length and the text. A text its reader refuses
// is skipped, as the runtime would turn it into the error of the same message.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "app/message/groups.hpp"
#include "app/state/app.hpp"
#include "app/message/shell_types.hpp"
#include "json/codec.hpp"
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"

namespace {

using namespace melvora;
using namespace melvora::app;

/// Layout boxes and drawing calls of one frame beyond which the frame is too much work: a
/// screen bounds what it builds by what it can show, whatever the replies hold.
constexpr std::size_t kFrameWork = 150000;

template <class R>
struct payload_of {};
template <class T, class E>
struct payload_of<Result<T, E>> {
    using type = T;
};

template <class T>
concept HasCodec = requires(json::Reader& r, T& out) { json::Codec<T>::read(r, out); };

/// Whether the readers take T: containers only of what they take.
template <class T>
struct readable : std::bool_constant<HasCodec<T>> {};
template <class T>
struct readable<std::vector<T>> : readable<T> {};
template <class T>
struct readable<std::optional<T>> : readable<T> {};
template <class T>
struct readable<std::map<std::string, T>> : readable<T> {};
template <class T>
concept Readable = readable<T>::value;

template <class T>
struct is_pair_or_tuple : std::false_type {};
template <class A, class B>
struct is_pair_or_tuple<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct is_pair_or_tuple<std::tuple<Ts...>> : std::true_type {};

template <class T>
constexpr bool decodable();

template <class T, std::size_t... I>
constexpr bool parts_decodable(std::index_sequence<I...>) {
    return (decodable<std::remove_cvref_t<std::tuple_element_t<I, T>>>() && ...);
}

/// What the readers can give: a record, a list, an optional, or a pair or tuple of those (read
/// as a JSON array of its parts, each by its own reader, as the loads of several replies give).
template <class T>
constexpr bool decodable() {
    if constexpr (Readable<T>) return true;
    else if constexpr (is_pair_or_tuple<T>::value)
        return parts_decodable<T>(std::make_index_sequence<std::tuple_size_v<T>>{});
    else return false;
}

template <class T>
std::optional<T> read_payload(std::string_view text) {
    if constexpr (Readable<T>) {
        auto v = json::decode<T>(text);
        if (!v) return std::nullopt;
        return std::move(*v);
    } else {
        auto parts = json::decode<std::vector<json::RawValue>>(text);
        constexpr std::size_t n = std::tuple_size_v<T>;
        if (!parts || parts->size() != n) return std::nullopt;
        T out{};
        bool ok = true;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((ok = ok && [&] {
                 auto part = read_payload<std::remove_cvref_t<std::tuple_element_t<I, T>>>((*parts)[I].text);
                 if (part) std::get<I>(out) = std::move(*part);
                 return part.has_value();
             }()),
             ...);
        }(std::make_index_sequence<n>{});
        if (!ok) return std::nullopt;
        return out;
    }
}

/// A text the payload's reader takes: the payload with its defaults (a list with one default
/// element), the start of the corpus.
template <class T>
std::string sample_text() {
    if constexpr (Readable<T>) {
        if constexpr (requires(T v) { v.emplace_back(); }) {
            T v{};
            v.emplace_back();
            return json::encode(v);
        } else {
            return json::encode(T{});
        }
    } else {
        std::string out = "[";
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((out += (I ? "," : "") + sample_text<std::remove_cvref_t<std::tuple_element_t<I, T>>>()), ...);
        }(std::make_index_sequence<std::tuple_size_v<T>>{});
        return out + "]";
    }
}

/// One reply message the fuzzer can build.
struct ReplyKind {
    const char* name;
    std::optional<Message> (*make)(const App& app, std::string_view text);
    std::string (*sample)();
};

/// Converts to any member a message can leave at its default (its key, its flags), so that the
/// message can be built around its result: its results have no default.
struct Blank {
    template <class T>
        requires std::is_default_constructible_v<T>
    operator T() const {
        return T{};
    }
};

template <class M>
using result_of = std::remove_cvref_t<decltype(M::result)>;

/// M with `r` as its result, its other members before it blank: the result comes first, second,
/// third or fourth (the members after it take their defaults).
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
template <class M, class R>
M around(R&& r) {
    if constexpr (requires { M{std::move(r)}; }) return M{std::move(r)};
    else if constexpr (requires { M{Blank{}, std::move(r)}; }) return M{Blank{}, std::move(r)};
    else if constexpr (requires { M{Blank{}, Blank{}, std::move(r)}; }) return M{Blank{}, Blank{}, std::move(r)};
    else return M{Blank{}, Blank{}, Blank{}, std::move(r)};
}

template <class M>
constexpr bool buildable() {
    using R = result_of<M>;
    return requires(R r) { M{std::move(r)}; } || requires(R r) { M{Blank{}, std::move(r)}; } ||
           requires(R r) { M{Blank{}, Blank{}, std::move(r)}; } || requires(R r) { M{Blank{}, Blank{}, Blank{}, std::move(r)}; };
}

template <class M>
std::optional<Message> make_reply(const App& app, std::string_view text) {
    using R = result_of<M>;
    using P = typename payload_of<R>::type;
    auto payload = read_payload<P>(text);
    if (!payload) return std::nullopt;
    M m = around<M>(R(std::move(*payload)));
    if constexpr (requires { m.key = app.current_key(); }) m.key = app.current_key();
    return Message{std::move(m)};
}

template <class M>
constexpr bool is_reply() {
    if constexpr (requires { M::result; }) {
        using R = result_of<M>;
        if constexpr (requires { typename payload_of<R>::type; })
            return decodable<typename payload_of<R>::type>() && buildable<M>();
    }
    return false;
}

template <class... Ms>
void add_replies(std::vector<ReplyKind>& out, const std::variant<Ms...>*) {
    (
        [&] {
            if constexpr (is_reply<Ms>()) {
                using P = typename payload_of<result_of<Ms>>::type;
                out.push_back({typeid(Ms).name(), &make_reply<Ms>, &sample_text<P>});
            }
        }(),
        ...);
}

const std::vector<ReplyKind>& reply_kinds() {
    static const std::vector<ReplyKind> kinds = [] {
        std::vector<ReplyKind> out;
        add_replies(out, static_cast<const AppearanceMessage*>(nullptr));
        add_replies(out, static_cast<const NavigationMessage*>(nullptr));
        add_replies(out, static_cast<const SessionMessage*>(nullptr));
        add_replies(out, static_cast<const DayPlanningMessage*>(nullptr));
        add_replies(out, static_cast<const MapMessage*>(nullptr));
        add_replies(out, static_cast<const GraphMessage*>(nullptr));
        add_replies(out, static_cast<const BlocksMessage*>(nullptr));
        add_replies(out, static_cast<const DutiesMessage*>(nullptr));
        add_replies(out, static_cast<const RostersMessage*>(nullptr));
        add_replies(out, static_cast<const RecordsMessage*>(nullptr));
        add_replies(out, static_cast<const WorkshopMessage*>(nullptr));
        add_replies(out, static_cast<const PayrollMessage*>(nullptr));
        add_replies(out, static_cast<const SettingsMessage*>(nullptr));
        add_replies(out, static_cast<const ResultsMessage*>(nullptr));
        if (std::getenv("MELVORA_FUZZ_LIST")) {
            for (const ReplyKind& k : out) std::fprintf(stderr, "%s\n", k.name);
        }
        return out;
    }();
    return kinds;
}

Uuid fixed_id(std::uint8_t n) {
    Uuid u{};
    u.bytes[6] = 0x40;
    u.bytes[8] = 0x80;
    u.bytes[15] = n;
    return u;
}

/// A logged-in application on `screen`, with one network; nothing reaches a server (the tasks
/// the update step returns are dropped).
App logged_in(Screen screen) {
    Services s;
    s.today = [] { return Date{2026, 3, 5}; };
    s.now = [] { return std::chrono::steady_clock::time_point{}; };
    s.new_uuid = [] { return fixed_id(99); };
    s.load_settings = [] {
        ClientSettings c;
        c.server = "http://127.0.0.1:9";
        c.deviceId = "fuzz";
        return c;
    };
    s.server_override = [] { return std::optional<std::string>{}; };
    s.save_settings = [](const ClientSettings&) { return std::optional<std::string>{}; };
    s.open_external = [](const std::string&) {};
    App app = App::boot(std::move(s)).first;
    static const std::shared_ptr<api::ApiClient> client = api::ApiClient::create("http://127.0.0.1:9");
    app.api = client;
    UserDto user;
    user.id = fixed_id(1);
    user.username = "fuzz";
    user.displayName = "Fuzz";
    user.role = "Admin";
    user.active = true;
    app.user = user;
    app.operator_name = "Opérateur";
    NetworkSummaryDto network;
    network.id = fixed_id(2);
    network.name = "Réseau";
    app.networks = {network};
    app.enter(Scope::Network, network.id);
    (void)app.update(Message{Navigate{screen}});
    return app;
}

/// The logged-in application on each screen, built once before the first input: every input
/// starts from a copy (booting, entering the network and opening the screen again for each input
/// cost more than a third of an input's time).
std::array<std::optional<App>, screen_count>& logged_in_apps() {
    static std::array<std::optional<App>, screen_count> apps;
    return apps;
}

std::size_t boxes(const ui::Node& n) {
    std::size_t count = 1;
    for (const ui::Node& c : n.children) count += boxes(c);
    return count;
}

void frame(const App& app) {
    ui::testing::Drawn drawn(app.view(), {1360, 820});
    const std::size_t work = boxes(drawn.tester.layout()) + drawn.rec.quads.size() + drawn.rec.texts.size() +
                             drawn.rec.meshes.size();
    if (work > kFrameWork) {
        std::fprintf(stderr, "frame of %zu boxes and drawing calls on screen %d\n", work, static_cast<int>(app.screen.get()));
        std::abort();
    }
}

/// Writes one input a reply kind into `folder`, each on a screen of its own.
void write_seeds(const char* folder) {
    const auto& kinds = reply_kinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const std::string text = kinds[k].sample();
        std::string input;
        input += static_cast<char>(k % screen_count);
        input += static_cast<char>(k & 0xFF);
        input += static_cast<char>(k >> 8);
        input += static_cast<char>(text.size() & 0xFF);
        input += static_cast<char>((text.size() >> 8) & 0xFF);
        input += text;
        const std::string path = std::string(folder) + "/reply-" + std::to_string(k);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(input.data(), 1, input.size(), f);
            std::fclose(f);
        }
    }
    std::fprintf(stderr, "%zu reply messages\n", kinds.size());
}

}  // namespace

/// fontconfig keeps its configuration, loaded once to find the text font, to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

/// With MELVORA_UPDATE_SEEDS=<folder> the program writes its starting corpus there and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("MELVORA_UPDATE_SEEDS")) {
        write_seeds(folder);
        std::exit(0);
    }
    for (Screen screen : all_screens()) logged_in_apps()[static_cast<std::size_t>(screen)].emplace(logged_in(screen));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& kinds = reply_kinds();
    if (size < 1 || kinds.empty()) return 0;
    App app = *logged_in_apps()[data[0] % screen_count];
    std::size_t at = 1;
    bool any = false;
    while (at + 4 <= size) {
        const std::size_t choice = (std::size_t(data[at]) | std::size_t(data[at + 1]) << 8) % kinds.size();
        const std::size_t length = std::min<std::size_t>(std::size_t(data[at + 2]) | std::size_t(data[at + 3]) << 8,
                                                         size - at - 4);
        const std::string_view text(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;
        if (auto m = kinds[choice].make(app, text)) {
            (void)app.update(std::move(*m));
            any = true;
        }
    }
    if (any) frame(app);
    return 0;
}
