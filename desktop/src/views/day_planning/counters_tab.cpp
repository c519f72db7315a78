// "Compteurs 14 j": each driver's rolling counters as the server computed them.
#include "views/day_planning/day_tabs.hpp"

#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"

namespace melvora::views {

// An absent restBefore is shown as a full rest before the day rather than as a missing value. A
// duration that is present goes through format_duration_hm even when it is zero, so the test is on
// presence and not on the amount.
std::string counters_rest_line(const DriverCountersDto& c) {
    const std::string rest = c.restBefore ? text::format_duration_hm(*c.restBefore) : "Repos veille complet";
    return "Repos depuis veille : " + rest + "  ·  " + std::to_string(c.consecutiveDays) + " jour(s) d'affilée";
}

ui::Element counters_tab_view(const app::App& app, const UiPalette& p) {
    // Everything below reads through app.day_plan, so the early return has to stay ahead of the
    // loop.
    if (!app.day_plan)
        return empty_state("activity", "Compteurs conducteurs non chargés",
                           "Actualisez (F5) pour calculer les compteurs glissants sur 7 et 14 jours.", p);
    ui::Column rows = ui::column().spacing(6).width(ui::Fill);
    for (const auto& d : app.day_plan->drivers) {
        // A driver without counters gets no row, so the tab can list fewer people than the plan
        // holds.
        if (!d.counters) continue;
        const DriverCountersDto& c = *d.counters;
        // The alert flag alone picks the pill; no limit is compared here with the hours shown
        // beside it.
        ui::Element status = c.alert ? pill("Dépassement réglementaire", p.danger_soft, p.danger)
                                     : pill("Conforme", p.accent_soft, p.accent);
        // Zero and negative overtime both fall into the neutral "0 h sup" pill; only a positive
        // value is formatted and coloured as a warning.
        ui::Element overtime = c.overtime > 0 ? pill("H. sup " + text::format_duration_hm(c.overtime), p.warning_soft, p.warning)
                                              : pill("0 h sup", p.surface_muted, p.text_faint);
        ui::Element who = ui::column(ui::row(block_text(d.label, 13, p.text), std::move(status)).spacing(8).align_y(ui::Alignment::Center),
                                     block_text(counters_rest_line(c), 11, p.text_muted))
                              .spacing(2)
                              .width(ui::Fill);
        rows.push(tab_panel(ui::row(std::move(who), pill("7 j : " + text::format_duration_hm(c.weekWork), p.surface_muted, p.text),
                                    pill("14 j : " + text::format_duration_hm(c.fortnightWork) + " (" +
                                             std::to_string(c.fortnightDays) + " j)",
                                         p.info_soft, p.info),
                                    std::move(overtime))
                                .spacing(8)
                                .width(ui::Fill)
                                .align_y(ui::Alignment::Center),
                            p, {10, 14, 10, 14}));
    }
    return tab_card(scrollable_column(std::move(rows), p).height(ui::Fill), p).height(ui::Fill);
}

}  // namespace melvora::views
