#pragma once
/// The note of an operating day: its free remark and the adapted transport plan applied to it.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// The operating remark of one day; `activePtaId` names an `AdaptedTransportPlanDto`.
struct OperationalDayNoteDto {
    std::optional<Date> date;
    std::string summary;
    std::optional<Uuid> activePtaId;
    std::optional<std::string> activePtaName;
    std::optional<DateTime> updatedAt;
    std::optional<std::string> updatedBy;

    static constexpr std::string_view json_name = "OperationalDayNoteDto";
    template <class S = OperationalDayNoteDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("date", &S::date),
            json::field("summary", &S::summary),
            json::field("activePtaId", &S::activePtaId),
            json::field("activePtaName", &S::activePtaName),
            json::field("updatedAt", &S::updatedAt),
            json::field("updatedBy", &S::updatedBy),
        };
    }
    /// Reads a note where one may stand: null is no note.
    [[nodiscard]] static json::Result<std::optional<OperationalDayNoteDto>> from_json(json::Reader& r);
    friend bool operator==(const OperationalDayNoteDto&, const OperationalDayNoteDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::OperationalDayNoteDto)
