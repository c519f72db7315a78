// "Ordres de travail": the searchable list of work orders beside the form of one order, with the
// parts taken out of stock for a saved order.
#include <array>

#include "api/endpoints/labels.hpp"
#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "app/message/workshop.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/labels/enum_labels.hpp"
#include "views/records/record_form.hpp"
#include "views/workshop/workshop_options.hpp"
#include "views/workshop/workshop_screen.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// Pairs of stored value and French label. The array's order is the order of the status picker, and
// work_order_status_label searches the same array, so a status added here appears in both; its
// colours are chosen apart, in work_order_status_badge.
constexpr std::array<Option, 4> kWorkOrdersStatuses{
    {{"Planned", "Planifié"}, {"InProgress", "En cours"}, {"Done", "Terminé"}, {"Cancelled", "Annulé"}}};

// The result points into app.vehicles and can be null; the callers test it before building a
// label.
const Vehicle* vehicle_of(const app::App& app, const std::optional<Uuid>& id) { return app.vehicles.find(id); }

Element order_row(const app::App& app, const WorkOrder& o, const UiPalette& p) {
    // The pills end the title's line, or go under it; the second line has the row's width.
    Row pills = ui::row().spacing(6).align_y(Alignment::Center);
    // Pushed before the status pill, so the status stays at the right end whether or not the order
    // immobilizes its vehicle.
    if (o.immobilizes) pills.push(pill("Immob.", p.danger_soft, p.danger));
    const Badge state = work_order_status_badge(o.status, p);
    pills.push(pill(state.text, state.background, state.foreground));
    Column r = column(ui::wrap_row(block_text(o.title, 13, p.text),
                                   ui::container(std::move(pills)).width(Fill).align_x(Alignment::End))
                          .spacing(6)
                          .line_spacing(3)
                          .align_y(Alignment::Center),
                      block_text(work_order_second_line(app, o), 11, p.text_muted))
                   .spacing(3)
                   .width(Fill);
    // Compares with the id being edited, so no row is highlighted while the form holds a new
    // order.
    return button(std::move(r))
        .padding(Padding(10, 12))
        .width(Fill)
        .style(theme::list_row_style(p, app.work_order_form.editing_id == o.id))
        .on_press(Message{app::SelectWorkOrder{o.id}});
}

Element order_list(const app::App& app, const UiPalette& p) {
    const std::string needle = search_needle(app);
    // Only the title is searched, not the vehicle or the kind shown on the second line. The filter
    // borrows the local `needle` and may run only within this call, while the row builder keeps a
    // pointer to the app and a copy of the palette, so it can be called afterwards.
    Element rows = lazy_record_rows(
        app.work_orders, [&](const WorkOrder& o) { return matches(needle, o.title); },
        [a = &app, p](const WorkOrder& o) { return order_row(*a, o, p); });
    // Without an id, SelectWorkOrder opens the form for a new order.
    return master_list_header("Filtrer un ordre de travail…", app.list_search, Message{app::SelectWorkOrder{}},
                              "Nouvel ordre", std::move(rows), p);
}

// An empty `press` gives a button that does not react, with its label drawn to match. The callers
// pass write_press results, which is how a write that may not be sent now reaches the button.
Element work_orders_small_button(std::string label, std::optional<Message> press, Button::StyleFn style, Color color) {
    const bool pressable = press.has_value();
    return button(press_label(std::move(label), 11, color, pressable))
        .padding(Padding(5, 10))
        .style(std::move(style))
        .on_press_maybe(std::move(press));
}

// Shows the parts already issued to the order, each with a remove button, then a line to issue
// another. What is chosen on that line is kept in app.issue_part and app.issue_quantity, apart
// from the order's own form, so saving the order and issuing a part are separate writes.
Element parts_block(const app::App& app, const UiPalette& p) {
    Row head = row(block_text("PIÈCES CONSOMMÉES SUR CET ORDRE DE TRAVAIL", 10, p.accent), horizontal_space())
                   .spacing(8)
                   .align_y(Alignment::Center)
                   .width(Fill);
    // work_order_parts is optional. While it is empty the head shows a faint "0 €" and the loop
    // below is skipped, so the line for issuing a part is there in both cases. The total is taken
    // as given and not summed from the lines.
    if (app.work_order_parts)
        head.push(pill("Total pièces : " + text::format_euros(app.work_order_parts->total), p.info_soft, p.info));
    else
        head.push(pill("0 €", p.surface_muted, p.text_faint));
    Column col = column(std::move(head)).spacing(6).width(Fill);
    if (app.work_order_parts) {
        for (const StockMovementDto& m : app.work_order_parts->parts) {
            // The remove message carries the movement's id and not the part's, so a part issued
            // twice has two lines that can be removed one by one.
            col.push(row(block_text(work_order_part_line(m), 11, p.text), horizontal_space(),
                         work_orders_small_button("×", write_press(app, app::RemoveWorkOrderPart{m.id}),
                                      theme::ghost_button_style(p), p.text_muted))
                         .spacing(6)
                         .align_y(Alignment::Center)
                         .width(Fill));
        }
    }
    const auto& parts = app.parts;
    std::vector<std::string> labels;
    // Stays empty when no part in stock matches app.issue_part, and the picker then shows its
    // placeholder.
    std::optional<std::string> shown;
    for (const Part& part : parts) {
        labels.push_back(app::part_label(part));
        // The label is copied before the vector is moved into the picker, and `!shown` keeps the
        // first match.
        if (app.issue_part == part.id && !shown) shown = labels.back();
    }
    const app::App* a = &app;
    // The list returns the label that was clicked, so resolve_issue_part needs the parts to find
    // the record again. It reads them through the app pointer when the choice is made, not from a
    // copy taken now. The labels here must come from app::part_label so that the two sides speak
    // of the same text.
    Element picker = ui::pick_list(std::move(labels), shown,
                                   [a](std::string chosen) { return app::resolve_issue_part(a->parts.items(), chosen); })
                         .placeholder("Choisir une pièce du stock…")
                         .text_size(11)
                         .style(theme::pick_list_style(p))
                         .width(Fill);
    // The quantity stays text in the app state, so an unfinished entry is redrawn exactly as
    // typed.
    Element quantity = text_field("Qté", app.issue_quantity)
                           .size(11)
                           .style(theme::text_input_style(p))
                           .on_input([](std::string s) { return Message{app::IssueQuantityChanged{std::move(s)}}; })
                           .width(58);
    // IssueWorkOrderPart carries neither part nor quantity: both are already in the app state
    // through the two controls on this line.
    col.push(row(std::move(picker), std::move(quantity),
                 work_orders_small_button("+ Sortir", write_press(app, app::IssueWorkOrderPart{}), theme::secondary_button_style(p), p.text))
                 .spacing(6)
                 .align_y(Alignment::Center)
                 .width(Fill));
    return container(std::move(col)).padding(10).width(Fill).style(theme::inset_panel_style(p));
}

// The same `key` reads the value from the form and marks the WorkOrderFieldChanged message, so an
// input cannot show one field and edit another. It is needed for both, hence the copy into
// field_text.
Element work_orders_input(std::string_view caption, std::string_view placeholder, const app::Form& f, std::string key,
              const UiPalette& p) {
    return column(field_label(caption, p),
                  text_field(placeholder, f.get(key))
                      .size(13)
                      .style(theme::text_input_style(p))
                      .on_input(app::field_text<app::WorkOrderFieldChanged>(key)))
        .spacing(4)
        .width(Fill);
}

// The order's fields live in a keyed app::Form of texts, unlike the plan and part forms with their
// named members. editing_id is set for a stored order and empty for a new one, which decides the
// title, the delete action and the parts block.
Element order_form(const app::App& app, const UiPalette& p) {
    const app::Form& f = app.work_order_form;
    const app::App* a = &app;

    std::vector<std::string> vehicles;
    for (const Vehicle& v : app.vehicles) vehicles.push_back(label_with_detail(v));
    // Left empty when no vehicle is found, so the placeholder asks for one. There is no catch-all
    // entry as in the maintenance plan form, because an order concerns one vehicle.
    std::optional<std::string> vehicle;
    // The label comes from label_with_detail, as in the loop above; both must use the same
    // function, or the selection would match no entry of the list.
    if (const Vehicle* v = vehicle_of(app, app::work_order_vehicle(app))) vehicle = label_with_detail(*v);
    Element vehicle_pick = column(field_label("Véhicule concerné *", p),
                                  ui::pick_list(std::move(vehicles), vehicle,
                                                [a](std::string c) { return app::resolve_work_order_vehicle(*a, c); })
                                      .placeholder("Choisir un véhicule…")
                                      .text_size(12)
                                      .style(theme::pick_list_style(p))
                                      .width(Fill))
                               .spacing(4)
                               .width(Fill);

    auto [kinds, kind] = option_labels(kMaintenanceKinds, f.get("kind"), 1);
    auto [statuses, status] = option_labels(kWorkOrdersStatuses, f.get("status"), 0);

    std::vector<Element> body;
    body.push_back(std::move(vehicle_pick));
    body.push_back(work_orders_input("Intervention *", "Vidange, plaquettes, contrôle technique…", f, "title", p));
    // The messages of these two pickers take only the stored value, so the label that by_label
    // also passes is ignored.
    body.push_back(field_line(
        captioned_pick("Nature de l'intervention", std::move(kinds), kind,
                       by_label(kMaintenanceKinds, [](std::string v, std::string) { return app::SelectWorkOrderKind{std::move(v)}; }), p),
        captioned_pick("État", std::move(statuses), status, by_label(kWorkOrdersStatuses, [](std::string v, std::string) { return app::SelectWorkOrderStatus{std::move(v)}; }), p)));
    body.push_back(field_line(work_orders_input("Début", "JJ/MM/AAAA", f, "start_date", p), work_orders_input("Fin", "JJ/MM/AAAA", f, "end_date", p),
                              work_orders_input("Atelier / garage", "Atelier interne", f, "workshop", p)));
    body.push_back(work_orders_input("Coût (€ HT)", "facultatif", f, "cost", p));
    // The form holds texts, so a ticked box is the text "1"; any other text shows it unticked.
    body.push_back(checkbox("Immobilise le véhicule au planning", f.get("immobilizes") == "1")
                       .text_size(12)
                       .on_toggle([](bool v) { return Message{app::SetWorkOrderImmobilizes{v}}; }));
    body.push_back(work_orders_input("Notes", "Pièces, observations…", f, "notes", p));
    // The button's message and the write_held check name the same order, so they have to be
    // changed together.
    body.push_back(save_button("Enregistrer l'ordre", Message{app::SaveWorkOrder{app.work_order_form.editing_id}},
                               write_held(app, app::SaveWorkOrder{app.work_order_form.editing_id}), p));
    // Parts are issued to a stored order, so the block appears only once the order has an id.
    if (f.editing_id) body.push_back(parts_block(app, p));

    // The deletion travels inside a confirmation and is offered only when there is a stored order
    // to delete.
    std::optional<Message> del;
    if (f.editing_id)
        del = Message{app::confirm_delete("Supprimer cet ordre de travail ?",
                                          "L'ordre de travail sera définitivement retiré de l'atelier.",
                                          Message{app::DeleteWorkOrder{*f.editing_id}})};
    return form_card(f.editing_id ? "Ordre de travail" : "Nouvel ordre de travail", std::move(del), std::move(body), p);
}

}  // namespace

// The comparison ignores ASCII case, so "inprogress" still gives "En cours". A status that is not
// in the array reads "Planifié", the same as Planned. The returned view refers to text that lasts
// as long as the program, so callers may keep it.
std::string_view work_order_status_label(std::string_view status) {
    for (const auto& o : kWorkOrdersStatuses)
        if (same_ascii_nocase(o.value, status)) return o.label;
    return "Planifié";
}

// The label comes from work_order_status_label and the colours from the tests below. Planned has
// no test of its own: it falls through to the info colours, as does an unlisted status, which
// therefore looks exactly like a planned order.
Badge work_order_status_badge(std::string_view status, const UiPalette& p) {
    const std::string label(work_order_status_label(status));
    if (status == "InProgress") return {label, p.warning_soft, p.warning};
    if (status == "Cancelled") return {label, p.surface_muted, p.text_faint};
    if (status == "Done") return {label, p.accent_soft, p.accent};
    return {label, p.info_soft, p.info};
}

// An order whose vehicle is not found shows the plain word "Véhicule". Without a start date the
// middle part is empty and both separators remain.
std::string work_order_second_line(const app::App& app, const WorkOrder& o) {
    const Vehicle* v = vehicle_of(app, o.vehicleId);
    const std::string vehicle = v ? label_with_detail(*v) : std::string("Véhicule");
    const std::string start = o.startDate ? text::format_date_dmy(*o.startDate) : std::string();
    return vehicle + " · " + start + " · " + std::string(maintenance_kind_label(o.kind));
}

// The cost shown is that of the whole movement as received, not a unit price multiplied here. The
// quantity goes through shortest_decimal, while the stock list shows one fixed decimal.
std::string work_order_part_line(const StockMovementDto& m) {
    return m.part + " · " + app::shortest_decimal(m.quantity) + " " + m.unit + " (" + text::format_euros(m.cost) + ")";
}

// Both sides are built from the same state, so the highlighted row is the order open in the form.
// Width and folding come from the shared list settings.
Element work_orders_tab_view(const app::App& app, const UiPalette& p) {
    return master_list_row(app.settings.masterListRatio, app.settings.masterListOpen, order_list(app, p),
                           order_form(app, p), p);
}

}  // namespace melvora::views
