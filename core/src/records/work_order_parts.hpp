#pragma once
/// The parts booked out of the workshop stock onto one work order.

#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "records/workshop.hpp"

namespace melvora {

/// The stock movements that booked parts onto a work order and their total cost in euros.
struct WorkOrderPartsDto {
    std::vector<StockMovementDto> parts;
    double total = 0.0;

    static constexpr std::string_view json_name = "WorkOrderPartsDto";
    template <class S = WorkOrderPartsDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("parts", &S::parts),
            json::field("total", &S::total),
        };
    }
    /// Reads a whole reply body: only whitespace may follow, an empty text fails.
    [[nodiscard]] static json::Result<WorkOrderPartsDto> from_json(std::string_view body);
    friend bool operator==(const WorkOrderPartsDto&, const WorkOrderPartsDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::WorkOrderPartsDto)
