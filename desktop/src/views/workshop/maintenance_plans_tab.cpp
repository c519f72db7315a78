// "Plans entretien": the searchable list of periodic maintenance plans beside the form of one plan.
#include "api/endpoints/labels.hpp"
#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "app/message/workshop.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/labels/enum_labels.hpp"
#include "views/workshop/workshop_options.hpp"
#include "views/workshop/workshop_screen.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// First entry of the vehicle picker, and the one shown when the form names no known vehicle. The
// picker hands back the chosen text, so this label reaches resolve_plan_vehicle just as a
// vehicle's label does, and its wording matters beyond display.
constexpr std::string_view kWholeFleet = "— Tout le parc / catégorie —";
constexpr std::string_view kAllCategories = "— Toutes catégories —";

Element plan_row(const app::App& app, const MaintenancePlan& pl, const UiPalette& p) {
    Row first = row(block_text(pl.name, 13, p.text), pill(std::string(maintenance_kind_label(pl.kind)), p.info_soft, p.info))
                    .spacing(8)
                    .align_y(Alignment::Center);
    Column c = column(std::move(first),
                      block_text(plan_target_text(app, pl) + " · " + plan_interval_text(pl), 11, p.text_muted))
                   .spacing(3)
                   .width(Fill);
    // The highlighted row is the plan whose id the form is editing. While a new plan is being
    // entered editing_id is empty, equals no id, and no row is highlighted.
    return button(std::move(c))
        .padding(Padding(10, 12))
        .width(Fill)
        .style(theme::list_row_style(p, app.maintenance_plan_form.editing_id == pl.id))
        .on_press(Message{app::SelectMaintenancePlan{pl.id}});
}

// Rows are filtered on the plan's name alone, although each row also shows its kind, target and
// interval.
Element plan_list(const app::App& app, const UiPalette& p) {
    const std::string needle = search_needle(app);
    // The two lambdas capture differently on purpose of lifetime: the filter borrows the local
    // `needle` and may run only before this function returns, while the row builder holds a
    // pointer to the app and its own copy of the palette, so it depends on nothing local and needs
    // only the app to stay alive.
    Element rows = lazy_record_rows(
        app.maintenance_plans, [&](const MaintenancePlan& pl) { return matches(needle, pl.name); },
        [a = &app, p](const MaintenancePlan& pl) { return plan_row(*a, pl, p); });
    // SelectMaintenancePlan without an id is the message for starting a new plan; a row sends the
    // same message with its plan's id.
    return master_list_header("Rechercher un plan d'entretien…", app.list_search,
                              Message{app::SelectMaintenancePlan{}}, "Nouveau plan", std::move(rows), p);
}

// One message type, MaintenancePlanFieldChanged, serves the four text fields; `key` is what tells
// them apart, so each call needs its own. The value shown comes from the caller and is not kept
// here.
Element maintenance_plans_input(std::string_view caption, std::string_view placeholder, const std::string& value, std::string key,
              const UiPalette& p) {
    return column(field_label(caption, p),
                  text_field(placeholder, value)
                      .size(13)
                      .style(theme::text_input_style(p))
                      .on_input(app::field_text<app::MaintenancePlanFieldChanged>(std::move(key))))
        .spacing(4)
        .width(Fill);
}

// Builds the form from app.maintenance_plan_form, not from the stored plan, so what has been typed
// survives a rebuild. An empty editing_id means a new plan: the title changes and there is no
// delete action.
Element plan_form(const app::App& app, const UiPalette& p) {
    const app::MaintenancePlanForm& f = app.maintenance_plan_form;
    // The picker callbacks run after this function has returned, so they capture this pointer by
    // value instead of a reference to a local.
    const app::App* a = &app;

    // The whole-fleet entry goes in first and is also the starting selection. It stays selected
    // when the form has no vehicle or its id is not in app.vehicles, so the picker has a selection
    // in every case.
    std::vector<std::string> vehicles{std::string(kWholeFleet)};
    std::string vehicle(kWholeFleet);
    for (const Vehicle& v : app.vehicles) {
        vehicles.push_back(label_with_detail(v));
        // Copies the label just pushed, so the selection is the same text as one of the entries
        // and does not depend on the vector, which may reallocate and is moved away later.
        if (f.vehicle == v.id) vehicle = vehicles.back();
    }
    std::vector<std::string> categories{std::string(kAllCategories)};
    std::string category(kAllCategories);
    for (const VehicleCategory& c : app.vehicle_categories) {
        categories.push_back(c.name);
        if (f.category == c.id) category = c.name;
    }
    auto [kinds, kind] = option_labels(kMaintenanceKinds, f.kind, 0);

    std::vector<Element> body;
    body.push_back(maintenance_plans_input("Intitulé de l'entretien *", "Vidange moteur, Contrôle mines, Limiteur, EAD, Extincteurs…",
                         f.name, "name", p));
    // Both the stored value and the label are passed on, because SelectPlanKind takes the two;
    // by_label finds the value from the label that was picked.
    body.push_back(captioned_pick("Nature", std::move(kinds), kind,
                                  by_label(kMaintenanceKinds,
                                           [](std::string v, std::string l) {
                                               return app::SelectPlanKind{std::move(v), std::move(l)};
                                           }),
                                  p));
    body.push_back(field_line(maintenance_plans_input("Périodicité km (ex. 30000)", "facultatif", f.km, "km", p),
                              maintenance_plans_input("Périodicité mois (ex. 6 ou 12)", "facultatif", f.months, "months", p)));
    // The pickers return only the displayed text, so each resolver is given the app to get from
    // that text back to a record. The two targets are separate fields; when a plan has both,
    // plan_target_text shows the vehicle.
    body.push_back(field_line(
        captioned_pick("Cible : véhicule précis (optionnel)", std::move(vehicles), vehicle,
                       [a](std::string c) { return app::resolve_plan_vehicle(*a, c); }, p),
        captioned_pick("Ou catégorie véhicule (optionnel)", std::move(categories), category,
                       [a](std::string c) { return app::resolve_plan_category(*a, c); }, p)));
    body.push_back(checkbox("Immobilise le véhicule lors de la création de l'OT", f.immobilizes)
                       .text_size(12)
                       .on_toggle([](bool v) { return Message{app::SetPlanImmobilizes{v}}; }));
    body.push_back(maintenance_plans_input("Notes / gamme opératoire", "Filtres, huile 10W40, contrôle sécurité…", f.notes, "notes", p));
    // The save message and the write_held check are built from the same editing_id, so the button
    // is held for the very save it would send. Change both together.
    body.push_back(save_button("Enregistrer le plan d'entretien", Message{app::SaveMaintenancePlan{app.maintenance_plan_form.editing_id}},
                               write_held(app, app::SaveMaintenancePlan{app.maintenance_plan_form.editing_id}), p));
    // Filled only for a saved plan, since DeleteMaintenancePlan needs an id. The message opens a
    // confirmation that carries the deletion inside it, so pressing delete does not send it
    // directly. The question quotes the name as it stands in the form.
    std::optional<Message> del;
    if (f.editing_id)
        del = Message{app::confirm_delete("Supprimer le plan « " + f.name + " » ?",
                                          "Ce plan d'entretien périodique sera définitivement supprimé.",
                                          Message{app::DeleteMaintenancePlan{*f.editing_id}})};
    return form_card(f.editing_id ? "Plan d'entretien périodique" : "Nouveau plan d'entretien préventif", std::move(del),
                     std::move(body), p);
}

}  // namespace

// The vehicle is checked first and wins over the category. An id with no matching record still
// gives a generic word: an unknown vehicleId reads "Véhicule", an unknown categoryId "Catégorie".
// Only a plan with neither id reads "Tout le parc".
std::string plan_target_text(const app::App& app, const MaintenancePlan& pl) {
    if (pl.vehicleId) {
        const Vehicle* v = app.vehicles.find(*pl.vehicleId);
        return v != nullptr ? label_with_detail(*v) : "Véhicule";
    }
    if (pl.categoryId) {
        const VehicleCategory* c = app.vehicle_categories.find(*pl.categoryId);
        return c != nullptr ? "Catégorie " + c->name : "Catégorie";
    }
    return "Tout le parc";
}

// The case with both intervals must come first, or the kilometre test would return without the
// months. 30000 km and 12 months give "Tous les 30000 km ou 12 mois", 6 months alone "Tous les 6
// mois", and neither gives a dash.
std::string plan_interval_text(const MaintenancePlan& pl) {
    if (pl.intervalKm && pl.intervalMonths)
        return "Tous les " + std::to_string(*pl.intervalKm) + " km ou " + std::to_string(*pl.intervalMonths) + " mois";
    if (pl.intervalKm) return "Tous les " + std::to_string(*pl.intervalKm) + " km";
    if (pl.intervalMonths) return "Tous les " + std::to_string(*pl.intervalMonths) + " mois";
    return "—";
}

// List and form are built from the same app state, so the highlighted row and the plan in the form
// agree: both read maintenance_plan_form.editing_id.
Element maintenance_plans_tab_view(const app::App& app, const UiPalette& p) {
    return master_list_row(app.settings.masterListRatio, app.settings.masterListOpen, plan_list(app, p),
                           plan_form(app, p), p);
}

}  // namespace melvora::views
