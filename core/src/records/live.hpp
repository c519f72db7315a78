#pragma once
/// Records of the live feed: changes to the shared data and the users present.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/codec.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// One change of the live feed, at position `seq` of the server's feed.
struct LiveChangeDto {
    std::int64_t seq = 0;
    std::string type;
    std::optional<Uuid> id;
    std::string what;
    std::string user;
    std::optional<std::string> session;
    std::optional<Uuid> network;

    static constexpr std::string_view json_name = "LiveChangeDto";
    template <class S = LiveChangeDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("seq", &S::seq),
            json::field("type", &S::type),
            json::field("id", &S::id),
            json::field("what", &S::what),
            json::field("user", &S::user),
            json::field("session", &S::session),
            json::field("network", &S::network),
        };
    }
    [[nodiscard]] static json::Result<LiveChangeDto> from_json(json::Reader& r);
    friend bool operator==(const LiveChangeDto&, const LiveChangeDto&) = default;
};

/// One user present, with the page their client reports and the record open on it.
struct LivePersonDto {
    std::string session;
    std::string user;
    std::optional<std::string> page;
    std::optional<Uuid> item;

    static constexpr std::string_view json_name = "LivePersonDto";
    template <class S = LivePersonDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("session", &S::session),
            json::field("user", &S::user),
            json::field("page", &S::page),
            json::field("item", &S::item),
        };
    }
    [[nodiscard]] static json::Result<LivePersonDto> from_json(json::Reader& r);
    friend bool operator==(const LivePersonDto&, const LivePersonDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::LiveChangeDto)
MELVORA_JSON_EXTERN(melvora::LivePersonDto)
