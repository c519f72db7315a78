// "Indisponibilités": declaring a driver's unavailability, and the list of every loaded one.
#include "views/day_planning/day_tabs.hpp"

#include <algorithm>
#include <array>

#include "api/endpoints/labels.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/results.hpp"
#include "app/state/day_state.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/labels/enum_labels.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

namespace {

// `value` is the word stored in the form and sent in messages, `label` the French text on screen.
struct UnavailabilitiesKindOption {
    std::string_view value;
    std::string_view label;
};
// The position in this table is the index the pick list works with: it is used to build the
// labels, to find the current choice and to turn a pick back into its value. Reordering is
// harmless, but the first entry is also the one shown when nothing matches.
constexpr std::array<UnavailabilitiesKindOption, 7> kKinds{{{"Leave", "Congés"},
                                            {"Sickness", "Maladie"},
                                            {"Training", "Formation"},
                                            {"Rest", "Repos"},
                                            {"Maintenance", "Entretien atelier"},
                                            {"Breakdown", "Panne"},
                                            {"Other", "Autre"}}};

std::string unavailabilities_dmy_or_empty(const std::optional<Date>& d) { return d ? text::format_date_dmy(*d) : std::string{}; }

}  // namespace

// Names who or what is unavailable. The driver id is looked at first, so a record carrying both
// ids is named after its driver. An id that is not among the loaded records gives the generic
// word, and a record with neither id gives a dash.
std::string unavailability_holder(const app::App& app, const Unavailability& u) {
    if (u.driverId) {
        const Driver* d = app.drivers.find(*u.driverId);
        return d != nullptr ? full_name(*d) : "Conducteur";
    }
    if (u.vehicleId) {
        const Vehicle* v = app.vehicles.find(*u.vehicleId);
        return v != nullptr ? label_with_detail(*v) : "Véhicule";
    }
    return "—";
}

ui::Element unavailabilities_tab_view(const app::App& app, const UiPalette& p) {
    const auto& f = app.unavailability_form;
    // Precondition: the day screen exists whenever this tab is drawn, because it is dereferenced
    // here without a test.
    const auto& day = *app.day_screen;

    std::vector<std::string> names;
    // Stays empty when no loaded driver has the chosen id, and the list then shows its
    // placeholder.
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < app.drivers.size(); ++i) {
        // One name per driver in the same order, homonyms included, so the index sent by
        // SelectUnavailabilityDriver is a position in app.drivers.
        names.push_back(full_name(app.drivers[i]));
        if (day.unavailability_driver == app.drivers[i].id) chosen = i;
    }
    std::vector<std::string> kinds;
    // Falls back to the first option when the form holds no known kind. This affects only what is
    // displayed; the form itself is not changed here.
    std::size_t kind = 0;
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        kinds.emplace_back(kKinds[i].label);
        // Letter case is ignored, so a stored "sickness" selects index 1, "Maladie".
        if (same_ascii_nocase(kKinds[i].value, f.get("kind"))) kind = i;
    }
    const ui::Padding in_pad{6, 9, 6, 9};
    // The inputs hold nothing themselves: each edit sends the key of its field and the new text,
    // and the next pass reads the value back with f.get. The keys "start", "end" and "notes" must
    // therefore be the same on both sides. Dates are passed on as typed, without being parsed
    // here.
    ui::Element form = tab_panel(
        ui::column(
            block_text("Déclarer une indisponibilité conducteur", 14, p.text),
            ui::row(tab_pick(std::move(names), chosen,
                             [](std::size_t i) { return app::Message{app::SelectUnavailabilityDriver{i}}; }, 12, {6, 9, 6, 9}, p)
                        .placeholder("Choisir un conducteur…")
                        .width(ui::FillPortion(3)),
                    tab_pick(std::move(kinds), kind,
                             [](std::size_t i) { return app::Message{app::UnavailabilityKindChosen{std::string(kKinds[i].value)}}; },
                             12, {6, 9, 6, 9}, p)
                        .width(ui::FillPortion(2)),
                    tab_input("Début (JJ/MM/AAAA)", f.get("start"), 12, in_pad, p)
                        .width(125)
                        .on_input([](std::string s) { return app::Message{app::UnavailabilityFieldChanged{"start", std::move(s)}}; }),
                    tab_input("Fin (JJ/MM/AAAA)", f.get("end"), 12, in_pad, p)
                        .width(125)
                        .on_input([](std::string s) { return app::Message{app::UnavailabilityFieldChanged{"end", std::move(s)}}; }))
                .spacing(8)
                .width(ui::Fill)
                .align_y(ui::Alignment::Center),
            ui::row(tab_input("Notes / Motif (arrêt maladie, formation FCO, congés…)", f.get("notes"), 12, in_pad, p)
                        .on_input([](std::string s) { return app::Message{app::UnavailabilityFieldChanged{"notes", std::move(s)}}; })
                        .on_submit(app::Message{app::SaveUnavailability{}}),
                    tab_button("Ajouter", 12,
                               write_press(app, app::SaveUnavailability{}),
                               theme::primary_button_style(p), p.on_accent, {7, 14, 7, 14}))
                .spacing(8)
                .width(ui::Fill)
                .align_y(ui::Alignment::Center))
            .spacing(8)
            .width(ui::Fill),
        p, 14);

    ui::Column rows = ui::column().spacing(6).width(ui::Fill);
    // Lists the records in their loaded order, with no filter on the selected day or driver.
    for (const auto& u : app.unavailabilities) {
        // Missing dates and notes become empty text, while "Du", "au" and the separator remain.
        const std::string period =
            "Du " + unavailabilities_dmy_or_empty(u.startDate) + " au " + unavailabilities_dmy_or_empty(u.endDate) + "  ·  " + u.notes.value_or("");
        // The text column fills the row so that the delete buttons line up on the right. The
        // deletion from write_press goes through delete_button, which wraps it in a confirmation.
        rows.push(tab_panel(
            ui::row(ui::column(ui::row(block_text(unavailability_holder(app, u), 13, p.text),
                                       pill(std::string(absence_kind_label(u.kind)), p.warning_soft, p.warning))
                                   .spacing(8)
                                   .align_y(ui::Alignment::Center),
                               block_text(period, 11, p.text_muted))
                        .spacing(2)
                        .width(ui::Fill),
                    delete_button("Supprimer cette indisponibilité ?", "La période d'absence sera retirée du planning.",
                                  write_press(app, app::DeleteUnavailability{u.id}), p, {5, 10, 5, 10}))
                .width(ui::Fill)
                .align_y(ui::Alignment::Center),
            p, {10, 14, 10, 14}));
    }
    // Only the list is in the scrolling part, so the form stays in view however many records there
    // are.
    return ui::column(std::move(form), tab_card(scrollable_column(std::move(rows), p).height(ui::Fill), p).height(ui::Fill))
        .spacing(10)
        .width(ui::Fill)
        .height(ui::Fill);
}

}  // namespace melvora::views
