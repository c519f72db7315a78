// The workshop screen's frame and tab bar, and its read-mostly tabs: due dates, vehicle checks
// with the drivers' check list, vehicles to prepare, consumption.
#include "views/workshop/workshop_screen.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "app/message/workshop.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/labels/enum_labels.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

std::string one_decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

template <class N>
std::string number_or_dash(const std::optional<N>& n) {
    return n ? std::to_string(*n) : std::string("—");
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}

/// One record of a list tab: a panel padded 10 by 14.
Element panel_row(Element content, const UiPalette& p) {
    return container(std::move(content)).padding(Padding(10, 14)).width(Fill).style(theme::raised_card_style(p));
}

/// The records of `list` in their panels, 6 apart in a scrolling column, each built by `build`
/// only when it comes near the view and keyed by `key(record)`; `build` owns what it reads
/// besides `list`.
template <class List, class Key, class Build>
Element lazy_panels(const List& list, Key key, Build build, const UiPalette& p) {
    return scrollable_column(lazy_list(
                                 list.size(), std::nullopt, [&list, key](std::size_t i) { return key(list[i]); },
                                 [&list, build = std::move(build), p](std::size_t i) { return panel_row(build(list[i]), p); })
                                 .spacing(6)
                                 .width(Fill),
                             p)
        .width(Fill)
        .height(Fill);
}

RowKey id_key(const Uuid& id) { return RowKey(id.bytes); }

/// The key of a record named by two ids (a plan on a vehicle).
RowKey pair_key(const Uuid& a, const Uuid& b) {
    std::uint64_t h = 1469598103934665603ull;
    for (const Uuid* id : {&a, &b})
        for (std::uint8_t byte : id->bytes) h = (h ^ byte) * 1099511628211ull;
    return RowKey(h);
}

/// The first line over the descriptive one, taking the free width.
Column two_lines(std::string first, std::string second, Color second_color, const UiPalette& p) {
    return column(block_text(std::move(first), 13, p.text), block_text(std::move(second), 11, second_color))
        .spacing(3)
        .width(Fill);
}

Element badge(const Badge& b) { return pill(b.text, b.background, b.foreground); }

}  // namespace

std::vector<std::string> workshop_tab_labels(const app::App& app) {
    auto n = [](std::size_t v) { return std::to_string(v); };
    return {"Ordres de travail",
            "Échéances (" + n(app.workshop_lists.maintenance_due.size()) + ")",
            "Plans entretien (" + n(app.maintenance_plans.size()) + ")",
            "Pièces & Stock (" + n(app.parts.size()) + ")",
            "Contrôles (" + n(app.vehicle_checks.size()) + ")",
            "À préparer",
            "Consommations"};
}

Element workshop_tab_button(std::string label, std::uint32_t index, std::uint32_t selected, const UiPalette& p) {
    const bool on = index == selected;
    auto style = [p, on](const Theme&, Button::Status s) {
        Button::Style out;
        out.border.radius = Radius(7);
        if (on) {
            out.background = p.surface_muted;
            out.text_color = p.accent;
            out.border.color = p.accent;
            out.border.width = 1;
        } else {
            out.text_color = p.text_muted;
            if (s == Button::Status::Hovered) out.background = p.surface_hover;
        }
        return out;
    };
    return button(ui::text(std::move(label)).size(12).line_height(1.3f).color(on ? p.accent : p.text_muted))
        .on_press(Message{app::SelectWorkshopTab{index}})
        .padding(Padding(6, 12))
        .style(style);
}

Element workshop_screen_view(const app::App& app, const UiPalette& p) {
    const auto labels = workshop_tab_labels(app);
    Row tabs = row().spacing(6).align_y(Alignment::Center);
    for (std::uint32_t i = 0; i < labels.size(); ++i) tabs.push(workshop_tab_button(labels[i], i, app.workshop_tab, p));
    Element bar = container(tab_row(std::move(tabs), app.workshop_tab, p)).padding(4).width(Fill).style(theme::raised_card_style(p));
    Element body = [&] {
        switch (app.workshop_tab) {
            case 1: return due_dates_tab_view(app, p);
            case 2: return maintenance_plans_tab_view(app, p);
            case 3: return parts_stock_tab_view(app, p);
            case 4: return vehicle_checks_tab_view(app, p);
            case 5: return to_prepare_tab_view(app, p);
            case 6: return consumption_tab_view(app, p);
            default: return work_orders_tab_view(app, p);
        }
    }();
    return column(std::move(bar), std::move(body)).spacing(10).padding(14).width(Fill).height(Fill);
}

// Due dates.

Badge due_state_badge(std::string_view state, const UiPalette& p) {
    if (state == "Ok") return {"À jour", p.accent_soft, p.accent};
    if (state == "Soon") return {"À prévoir", p.warning_soft, p.warning};
    if (state == "Overdue") return {"Dépassé", p.danger_soft, p.danger};
    return {"À vérifier", p.accent_soft, p.accent};
}

std::string due_detail_line(const MaintenanceDueDto& due) {
    const std::string date = due.nextDate ? text::format_date_dmy(*due.nextDate) : std::string("—");
    return "Prochain : " + date + "  ·  " + number_or_dash(due.nextKm) + " km (compteur " + number_or_dash(due.odometer) +
           " km)";
}

Element due_dates_tab_view(const app::App& app, const UiPalette& p) {
    const auto& dues = app.workshop_lists.maintenance_due;
    if (dues.empty())
        return empty_state("check", "Aucun entretien périodique configuré",
                           "Les échéances kilométriques et calendaires apparaissent ici.", p);
    return lazy_panels(
        dues, [](const MaintenanceDueDto& d) { return pair_key(d.planId, d.vehicleId); },
        [a = &app, p](const MaintenanceDueDto& d) {
            Row r = row(two_lines(d.vehicle + " — " + d.plan, due_detail_line(d), p.text_muted, p),
                        badge(due_state_badge(d.state, p)))
                        .spacing(10)
                        .align_y(Alignment::Center)
                        .width(Fill);
            if (!d.openOrderId) {
                app::CreateMaintenanceOrder create{d.plan, d.vehicleId, d.planId};
                const bool pressable = !a->writing(create.op());
                r.push(write_button(*a, press_label("+ Créer OT", 11, p.on_accent, pressable), std::move(create))
                           .padding(Padding(5, 10))
                           .style(theme::primary_button_style(p)));
            }
            return Element(std::move(r));
        },
        p);
}

// Vehicle checks and the drivers' check list.

std::string check_detail_line(const VehicleCheckDto& c) {
    const std::string date = c.date ? text::format_date_dmy(*c.date) : std::string();
    const std::string energy = c.energy ? one_decimal(*c.energy) : std::string("0");
    return "Le " + date + " · Compteur : " + number_or_dash(c.odometer) + " km · Énergie : " + energy + " " + c.unit;
}

std::string check_defects_line(const VehicleCheckDto& c) {
    if (c.defects.empty()) return "RAS — Aucun défaut relevé";
    std::vector<std::string> items;
    for (const auto& d : c.defects) items.push_back(d.item);
    return "Défauts signalés : " + joined(items);
}

namespace {

Element check_list_editor(const app::App& app, const UiPalette& p) {
    const bool busy = write_held(app, app::SaveCheckList{});
    std::optional<Message> save;
    if (!busy && app.check_list) save = Message{app::SaveCheckList{}};
    Row head = row(block_text("CHECK-LIST PRISE DE SERVICE CONDUCTEUR", 10, p.accent), horizontal_space(),
                   button(block_text(busy ? "Enregistrement…" : "Enregistrer la check-list", 11, p.on_accent))
                       .padding(Padding(5, 11))
                       .style(theme::primary_button_style(p))
                       .on_press_maybe(std::move(save)))
                   .spacing(8)
                   .align_y(Alignment::Center)
                   .width(Fill);
    Row chips = row().spacing(6).align_y(Alignment::Center);
    if (app.check_list) {
        for (const app::CheckPoint& point : app::shown_check_point_ids(app)) {
            Row chip = row(block_text(point.text, 11, p.text),
                           button(block_text("×", 10, p.text_muted))
                               .padding(Padding(1, 4))
                               .style(theme::ghost_button_style(p))
                               .on_press(Message{app::RemoveCheckItem{point.text, point.nth}}))
                           .spacing(4)
                           .align_y(Alignment::Center);
            chips.push(container(std::move(chip)).padding(Padding(3, 7)).style(theme::inset_panel_style(p)));
        }
    }
    Row input = row(text_field("Ajouter un point de contrôle (ex. Feux, Portes, EAD, Extincteur…)", app.new_check_item)
                        .size(12)
                        .padding(Padding(6, 9))
                        .style(theme::text_input_style(p))
                        .on_input([](std::string s) { return Message{app::CheckItemTextChanged{std::move(s)}}; })
                        .on_submit(Message{app::AddCheckItem{}}),
                    button(block_text("+ Ajouter", 11, p.text))
                        .padding(Padding(6, 11))
                        .style(theme::secondary_button_style(p))
                        .on_press(Message{app::AddCheckItem{}}))
                    .spacing(8)
                    .align_y(Alignment::Center)
                    .width(Fill);
    // A list that did not load cannot be edited: say why instead of showing an empty list.
    Element points = app.check_list ? Element(scrollable_row(std::move(chips), p).width(Fill))
                                    : block_text("Check-list non chargée : actualisez (F5) pour la modifier.", 11,
                                                 p.text_muted);
    return container(column(std::move(head), std::move(points), std::move(input)).spacing(7).width(Fill))
        .padding(12)
        .width(Fill)
        .style(theme::raised_card_style(p));
}

}  // namespace

Element vehicle_checks_tab_view(const app::App& app, const UiPalette& p) {
    Column col = column(check_list_editor(app, p)).spacing(10).width(Fill).height(Fill);
    if (app.vehicle_checks.empty()) {
        col.push(empty_state("check", "Aucun contrôle véhicule sur les 30 derniers jours",
                             "Les prises en charge départ/retour et relevés de carburant/batterie effectués dans "
                             "l'appli conducteur remontent ici.",
                             p));
        return col;
    }
    col.push(lazy_panels(
        app.vehicle_checks, [](const VehicleCheckDto& c) { return id_key(c.id); },
        [p](const VehicleCheckDto& c) {
            Row first = row(block_text(c.vehicle, 13, p.text),
                            pill(c.kind == "Return" ? "Fin de service" : "Avant départ", p.info_soft, p.info),
                            block_text(c.driver.value_or("Conducteur"), 11, p.text_muted))
                            .spacing(8)
                            .align_y(Alignment::Center);
            return Element(column(std::move(first), block_text(check_detail_line(c), 11, p.text_faint),
                                  block_text(check_defects_line(c), 11, c.defects.empty() ? p.accent : p.danger))
                               .spacing(3)
                               .width(Fill));
        },
        p));
    return col;
}

// Vehicles to prepare.

std::string first_start_text(const std::optional<std::int32_t>& seconds) {
    if (!seconds) return "—";
    const std::int64_t s = *seconds;
    const std::int64_t a = s < 0 ? -s : s;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02lld:%02lld", s < 0 ? "-" : "", static_cast<long long>(a / 3600),
                  static_cast<long long>(a % 3600 / 60));
    return buf;
}

std::string prepare_detail_line(const PrepareVehicleDto& v) {
    return std::to_string(v.services) + " service(s) · 1er départ " + first_start_text(v.firstStart) + " · Défauts : " +
           (v.lastDefects.empty() ? std::string("aucun") : joined(v.lastDefects));
}

Element to_prepare_tab_view(const app::App& app, const UiPalette& p) {
    const auto& list = app.workshop_lists.vehicles_to_prepare;
    if (list.empty())
        return empty_state("bus", "Aucun véhicule prévu ce jour", "Les véhicules à préparer par l'atelier s'affichent ici.", p);
    return lazy_panels(
        list, [](const PrepareVehicleDto& v) { return id_key(v.vehicleId); },
        [p](const PrepareVehicleDto& v) {
            const Badge b = v.openOrders.empty()
                                ? Badge{"Prêt", p.accent_soft, p.accent}
                                : Badge{std::to_string(v.openOrders.size()) + " OT ouvert(s)", p.warning_soft, p.warning};
            return Element(row(two_lines(v.vehicle, prepare_detail_line(v), p.text_muted, p), badge(b))
                               .spacing(10)
                               .align_y(Alignment::Center)
                               .width(Fill));
        },
        p);
}

// Consumption.

std::string consumption_detail_line(const ConsumptionDto& c) {
    return std::string(energy_label(c.energy)) + " · " + std::to_string(c.readings) + " relevés · " +
           std::to_string(c.kilometers) + " km";
}

std::string consumption_badge_text(const ConsumptionDto& c) {
    if (!c.perHundred) return "—";
    return one_decimal(*c.perHundred) + " " + c.unit + "/100 km";
}

Element consumption_tab_view(const app::App& app, const UiPalette& p) {
    const auto& list = app.workshop_lists.consumption;
    if (list.empty())
        return empty_state("activity", "Aucun relevé de consommation",
                           "Les relevés plein-à-plein des conducteurs s'agrègent ici.", p);
    return lazy_panels(
        list, [](const ConsumptionDto& c) { return id_key(c.vehicleId); },
        [p](const ConsumptionDto& c) {
            return Element(row(two_lines(c.vehicle, consumption_detail_line(c), p.text_muted, p),
                               pill(consumption_badge_text(c), p.info_soft, p.info))
                               .spacing(10)
                               .align_y(Alignment::Center)
                               .width(Fill));
        },
        p);
}

}  // namespace melvora::views
