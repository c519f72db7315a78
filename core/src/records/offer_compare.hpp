#pragma once
/// Records of the comparison of two offers of a network: titled sections of figure rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"

namespace melvora {

/// One row of a comparison: a figure for the reference offer and one for the variant, both shown
/// with `decimals` decimals.
struct OfferCompareRow {
    std::string label;
    double reference = 0.0;
    double variant = 0.0;
    std::int32_t decimals = 0;

    static constexpr std::string_view json_name = "OfferCompareRow";
    template <class S = OfferCompareRow>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("label", &S::label),
            json::field("reference", &S::reference),
            json::field("variant", &S::variant),
            json::field("decimals", &S::decimals),
        };
    }
    [[nodiscard]] static json::Result<OfferCompareRow> from_json(json::Reader& r);
    friend bool operator==(const OfferCompareRow&, const OfferCompareRow&) = default;
};

/// One titled section of a comparison.
struct OfferCompareSection {
    std::string title;
    std::vector<OfferCompareRow> rows;

    static constexpr std::string_view json_name = "OfferCompareSection";
    template <class S = OfferCompareSection>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("title", &S::title),
            json::field("rows", &S::rows),
        };
    }
    [[nodiscard]] static json::Result<OfferCompareSection> from_json(json::Reader& r);
    friend bool operator==(const OfferCompareSection&, const OfferCompareSection&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::OfferCompareRow)
MELVORA_JSON_EXTERN(melvora::OfferCompareSection)
