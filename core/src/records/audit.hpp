#pragma once
/// Records of the audit log and of the network offer's revision history; instants held in UTC.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// Kind of an audit entry's `at`: RFC 3339, the zero offset also written as the word "UTC" (any
/// case); null gives none.
struct AuditInstant {
    static bool read(json::Reader& r, std::optional<DateTime>& out);
    static void write(json::Writer& w, const std::optional<DateTime>& v);
};

/// One entry of the server's audit log. `action` and `entityType` are free text.
struct AuditEntryDto {
    std::optional<DateTime> at;
    std::string user;
    std::string action;
    std::string entityType;
    std::optional<Uuid> entityId;
    std::string subject;
    std::optional<std::string> changes;

    static constexpr std::string_view json_name = "AuditEntryDto";
    template <class S = AuditEntryDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field<AuditInstant>("at", &S::at),
            json::field("user", &S::user),
            json::field("action", &S::action),
            json::field("entityType", &S::entityType),
            json::field("entityId", &S::entityId),
            json::field("subject", &S::subject),
            json::field("changes", &S::changes),
        };
    }
    [[nodiscard]] static json::Result<AuditEntryDto> from_json(json::Reader& r);
    friend bool operator==(const AuditEntryDto&, const AuditEntryDto&) = default;
};

/// One revision of the network's offer; only one whose `canUndo` is true offers the undo.
struct OfferRevisionDto {
    Uuid id;
    std::optional<DateTime> at;
    std::string user;
    std::string summary;
    std::optional<DateTime> undoneAt;
    std::optional<std::string> undoneBy;
    bool canUndo = false;

    static constexpr std::string_view json_name = "OfferRevisionDto";
    template <class S = OfferRevisionDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("at", &S::at),
            json::field("user", &S::user),
            json::field("summary", &S::summary),
            json::field("undoneAt", &S::undoneAt),
            json::field("undoneBy", &S::undoneBy),
            json::field("canUndo", &S::canUndo),
        };
    }
    [[nodiscard]] static json::Result<OfferRevisionDto> from_json(json::Reader& r);
    friend bool operator==(const OfferRevisionDto&, const OfferRevisionDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::AuditEntryDto)
MELVORA_JSON_EXTERN(melvora::OfferRevisionDto)
