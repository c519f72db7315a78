#pragma once
/// The server's control block, status reply and update offer (readers only).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// One package file of an update offer.
struct UpdateFileDto {
    std::string name;
    /// A path on the operator's server, joined to the server address like every API path.
    std::string url;
    std::int64_t size = 0;
    std::optional<std::string> sha256;

    static constexpr std::string_view json_name = "UpdateFileDto";
    template <class S = UpdateFileDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("name", &S::name),
            json::field("url", &S::url),
            json::field("size", &S::size),
            json::field("sha256", &S::sha256),
        };
    }
    [[nodiscard]] static json::Result<UpdateFileDto> from_json(json::Reader& r);
    friend bool operator==(const UpdateFileDto&, const UpdateFileDto&) = default;
};

/// An offered build of the client. A 204 reply to the offer request means no offer and is
/// handled by the caller; this reader is never given it.
struct UpdateInfoDto {
    std::string version;
    std::string title;
    std::optional<std::string> notes;
    std::vector<UpdateFileDto> files;
    bool mandatory = false;
    std::string channel;
    std::optional<Date> publishedOn;

    static constexpr std::string_view json_name = "UpdateInfoDto";
    template <class S = UpdateInfoDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("version", &S::version),
            json::field("title", &S::title),
            json::field("notes", &S::notes),
            json::field("files", &S::files),
            json::field("mandatory", &S::mandatory),
            json::field("channel", &S::channel),
            json::field("publishedOn", &S::publishedOn),
        };
    }
    [[nodiscard]] static json::Result<UpdateInfoDto> from_json(json::Reader& r);
    friend bool operator==(const UpdateInfoDto&, const UpdateInfoDto&) = default;
};

/// A banner; `severity` ("danger", "warning", ...) and `scope` ("operator", ...) are free text.
struct ClientBannerDto {
    std::string text;
    std::string severity;
    std::string scope;

    static constexpr std::string_view json_name = "ClientBannerDto";
    template <class S = ClientBannerDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("text", &S::text),
            json::field("severity", &S::severity),
            json::field("scope", &S::scope),
        };
    }
    [[nodiscard]] static json::Result<ClientBannerDto> from_json(json::Reader& r);
    friend bool operator==(const ClientBannerDto&, const ClientBannerDto&) = default;
};

/// The server's control block for this client.
struct ClientControlDto {
    bool maintenanceEnabled = false;
    std::optional<std::string> maintenanceMessage;
    std::optional<DateTime> maintenanceEndsAt;
    std::vector<ClientBannerDto> banners;
    std::vector<std::string> disabledFeatures;
    std::optional<std::string> minimumClientVersion;
    bool updateRequired = false;
    std::optional<Uuid> sessionId;

    static constexpr std::string_view json_name = "ClientControlDto";
    template <class S = ClientControlDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("maintenanceEnabled", &S::maintenanceEnabled),
            json::field("maintenanceMessage", &S::maintenanceMessage),
            json::field<json::LenientDateTime>("maintenanceEndsAt", &S::maintenanceEndsAt),
            json::field("banners", &S::banners),
            json::field("disabledFeatures", &S::disabledFeatures),
            json::field("minimumClientVersion", &S::minimumClientVersion),
            json::field("updateRequired", &S::updateRequired),
            json::field("sessionId", &S::sessionId),
        };
    }
    [[nodiscard]] static json::Result<ClientControlDto> from_json(json::Reader& r);
    friend bool operator==(const ClientControlDto&, const ClientControlDto&) = default;
};

/// The operator organisation named by the status and login replies.
struct OperatorRef {
    std::string name;

    static constexpr std::string_view json_name = "OperatorRef";
    template <class S = OperatorRef>
    static constexpr auto json_fields() { return json::Fields{json::field("name", &S::name)}; }
    [[nodiscard]] static json::Result<OperatorRef> from_json(json::Reader& r);
    friend bool operator==(const OperatorRef&, const OperatorRef&) = default;
};

/// The body of the status reply.
struct ClientStatusDto {
    ClientControlDto control;
    std::optional<UpdateInfoDto> update;
    std::optional<OperatorRef> operator_;

    static constexpr std::string_view json_name = "ClientStatusDto";
    template <class S = ClientStatusDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("control", &S::control),
            json::field("update", &S::update),
            json::field("operator", &S::operator_),
        };
    }
    [[nodiscard]] static json::Result<ClientStatusDto> from_json(json::Reader& r);
    friend bool operator==(const ClientStatusDto&, const ClientStatusDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::UpdateFileDto)
MELVORA_JSON_EXTERN(melvora::UpdateInfoDto)
MELVORA_JSON_EXTERN(melvora::ClientBannerDto)
MELVORA_JSON_EXTERN(melvora::ClientControlDto)
MELVORA_JSON_EXTERN(melvora::OperatorRef)
MELVORA_JSON_EXTERN(melvora::ClientStatusDto)
