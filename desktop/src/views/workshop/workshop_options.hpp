#pragma once
/// The fixed pick lists of the workshop forms: each option's stored name and its label.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state/app.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

struct Option {
    std::string_view value;
    std::string_view label;
};

inline constexpr std::array<Option, 7> kMaintenanceKinds{{{"Preventive", "Entretien préventif"},
                                                          {"Repair", "Réparation"},
                                                          {"Inspection", "Contrôle réglementaire"},
                                                          {"Tyres", "Pneumatiques"},
                                                          {"Bodywork", "Carrosserie"},
                                                          {"Cleaning", "Nettoyage"},
                                                          {"Other", "Autre"}}};

/// The labels, and the one whose name equals `stored` (ASCII case ignored), else the label at
/// `fallback`.
template <std::size_t N>
[[nodiscard]] std::pair<std::vector<std::string>, std::string> option_labels(const std::array<Option, N>& all,
                                                                             std::string_view stored,
                                                                             std::size_t fallback) {
    std::vector<std::string> labels;
    std::string shown(all[fallback].label);
    bool found = false;
    for (const auto& o : all) {
        labels.emplace_back(o.label);
        if (!found && same_ascii_nocase(o.value, stored)) {
            shown = o.label;
            found = true;
        }
    }
    return {labels, shown};
}

/// The option of a chosen label, as `make(name, label)`; the first option for an unknown label.
template <std::size_t N, class Make>
[[nodiscard]] std::function<app::Message(std::string)> by_label(const std::array<Option, N>& all, Make make) {
    return [&all, make](std::string label) {
        for (const auto& o : all)
            if (o.label == label) return app::Message{make(std::string(o.value), std::string(o.label))};
        return app::Message{make(std::string(all.front().value), std::string(all.front().label))};
    };
}

}  // namespace melvora::views
