// "Enchaînements": chains of commercial segments, their form and the assignment of a whole chain.
#include "views/day_planning/day_tabs.hpp"

#include <algorithm>

#include "api/endpoints/labels.hpp"
#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/results.hpp"
#include "app/state/day_state.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

// Describes a step by its segment's code, label and hours. When the segment is not among the
// loaded ones, the bare id is returned, so the step still has a visible row with its remove
// button.
std::string chain_step_text(const app::App& app, const ChainStep& step) {
    if (const Segment* s = app.segments.find(step.segmentId))
        return s->code + " · " + s->label + " (" + text::format_hhmm(s->departureTime) + "–" +
               text::format_hhmm(s->arrivalTime) + ")";
    return step.segmentId.to_string();
}

// Puts the list of chains on the left and the form on the right. The form shows the draft in
// `chain_form`, not the chain in the list, so unsaved changes appear only on the right.
// `chain_editing_id` decides between creating and modifying, and the delete button and the default
// assignment exist only when it is set.
ui::Element segment_chains_tab_view(const app::App& app, const UiPalette& p) {
    const auto& f = app.chain_form;
    const bool editing = app.chain_editing_id.has_value();

    ui::Column entries = ui::column().spacing(6).width(ui::Fill);
    for (const auto& c : app.segment_chains) {
        // The whole card is the button. Its highlight compares the chain's id with the one being
        // edited, so no card is highlighted while a new chain is entered.
        entries.push(ui::button(ui::column(ui::row(block_text(c.code, 12, p.accent),
                                                   block_text(c.label.value_or("Enchaînement"), 13, p.text).width(ui::Fill),
                                                   pill(std::to_string(c.steps.size()) + " seg.", p.info_soft, p.info))
                                               .spacing(8)
                                               .width(ui::Fill)
                                               .align_y(ui::Alignment::Center),
                                           block_text("Attente payée max : " + std::to_string(c.paidWaitMinutes) + " min", 11,
                                                      p.text_muted))
                                    .spacing(3)
                                    .width(ui::Fill))
                         .on_press(app::Message{app::SelectSegmentChain{c.id}})
                         .width(ui::Fill)
                         .padding({9, 11, 9, 11})
                         .style(theme::list_row_style(p, app.chain_editing_id == c.id)));
    }
    // The new-chain button publishes the same message type as the cards, with no id in it, so
    // picking a chain and starting an empty one go through one message. The number in the title is
    // the full list size.
    ui::Element list =
        tab_panel(ui::column(ui::row(block_text("Enchaînements (" + std::to_string(app.segment_chains.size()) + ")", 14, p.text)
                                         .width(ui::Fill),
                                     tab_button("+ Nouvel enchaîn.", 11, app::Message{app::SelectSegmentChain{std::nullopt}},
                                                theme::primary_button_style(p), p.on_accent, {6, 10, 6, 10}))
                                 .width(ui::Fill)
                                 .align_y(ui::Alignment::Center),
                             tab_card(scrollable_column(std::move(entries), p).height(ui::Fill), p).height(ui::Fill))
                      .spacing(10)
                      .width(ui::Fill)
                      .height(ui::Fill),
                  p, 14)
            .height(ui::Fill);

    const ui::Padding in_pad{8, 10, 8, 10};
    // The key is moved into the returned callback, which outlives this call. All inputs of the
    // form share this one message type and differ only by key, so a key written here must match
    // the one its handler knows.
    auto field = [](std::string key) {
        return [key = std::move(key)](std::string s) { return app::Message{app::SegmentChainFieldChanged{key, std::move(s)}}; };
    };
    // Captures by reference, which holds because it is called only while this function runs and is
    // not stored in a widget.
    auto captioned = [&](std::string_view caption, ui::Element e) {
        return ui::column(field_label(caption, p), std::move(e)).spacing(4).width(ui::Fill);
    };
    ui::Column body = ui::column().spacing(9).width(ui::Fill);
    // The id is dereferenced only in the branch where `editing` is true; a new chain has nothing
    // to delete and gets no button.
    ui::Row title = form_title(editing ? "Modifier l'enchaînement" : "Nouvel enchaînement de segments",
                               editing ? std::optional(delete_button("Supprimer cet enchaînement ?",
                                                                     "Les segments resteront intacts mais ne seront plus chaînés.",
                                                                     write_press(app, app::DeleteSegmentChain{*app.chain_editing_id}), p))
                                       : std::nullopt,
                               p);
    body.push(std::move(title));
    body.push(ui::row(captioned("Code *", tab_input("T01", f.code, 13, in_pad, p).on_input(field("code"))),
                      captioned("Libellé", tab_input("Tournée Scolaire Nord", f.label, 13, in_pad, p).on_input(field("label"))),
                      captioned("Attente payée (min)", tab_input("60", f.paid_wait, 13, in_pad, p).on_input(field("paid_wait"))))
                  .spacing(8)
                  .width(ui::Fill));
    body.push(captioned("Notes", tab_input("Consignes de tournée…", f.notes, 13, in_pad, p).on_input(field("notes"))));
    // Counts the steps of the draft, so the number follows additions and removals before a save.
    body.push(block_text("SEGMENTS DE L'ENCHAÎNEMENT (" + std::to_string(f.steps.size()) + " — min. 2)", 10, p.text_faint));
    ui::Column steps = ui::column().spacing(4).width(ui::Fill);
    // The row shows a position counted from 1, while the remove message carries the index counted
    // from 0: the row "1." publishes `RemoveChainSegment{0}`. The index refers to the draft as
    // drawn, so the rows must be rebuilt after each change to the steps.
    for (std::size_t i = 0; i < f.steps.size(); ++i) {
        const auto& s = f.steps[i];
        steps.push(tab_card(ui::row(block_text(std::to_string(i + 1) + ". " + chain_step_text(app, s), 11, p.text).width(ui::Fill),
                                    pill("HLP " + std::to_string(s.deadheadMinutes) + "m", p.surface_muted, p.text_muted),
                                    tab_button("×", 11, app::Message{app::RemoveChainSegment{i}}, theme::ghost_button_style(p),
                                               p.text_muted, {2, 6, 2, 6}))
                                .spacing(6)
                                .width(ui::Fill)
                                .align_y(ui::Alignment::Center),
                            p, {5, 8, 5, 8}));
    }
    body.push(std::move(steps));
    // The picker reports only an index, so the labels and ids are kept in two parallel vectors
    // that must be filled together. With segments A, B and C and B already in the draft, the
    // options are A and C, and index 1 gives C; indexing `app.segments` directly would give B.
    std::vector<std::string> options;
    std::vector<Uuid> option_ids;
    for (const auto& s : app.segments) {
        // Segments already in the draft are not offered, so this picker cannot add one twice.
        // Skipping comes before both pushes, which keeps the two vectors in step.
        if (std::any_of(f.steps.begin(), f.steps.end(), [&](const ChainStep& st) { return st.segmentId == s.id; })) continue;
        options.push_back(app::segment_label(s));
        option_ids.push_back(s.id);
    }
    // No option is ever selected, so the placeholder stays and each pick acts as an addition. The
    // message names only the segment; the HLP minutes get into the state separately, through the
    // `deadhead` field message. The callback copies the ids because the local vector is gone by
    // the time a pick happens.
    body.push(ui::row(tab_input("HLP (min)", f.deadhead, 11, {6, 8, 6, 8}, p).width(72).on_input(field("deadhead")),
                      tab_pick(std::move(options), std::nullopt,
                               [option_ids](std::size_t i) { return app::Message{app::AddChainSegment{option_ids[i]}}; }, 11,
                               {6, 9, 6, 9}, p)
                          .placeholder("+ Ajouter un segment à la suite…")
                          .width(ui::Fill))
                  .spacing(6)
                  .width(ui::Fill)
                  .align_y(ui::Alignment::Center));
    // Carries only the edited id, or none for a new chain; the entered texts and steps are not in
    // the message and stay in `chain_form`.
    body.push(tab_button("Enregistrer l'enchaînement", 12,
                         write_press(app, app::SaveSegmentChain{app.chain_editing_id}),
                         theme::primary_button_style(p), p.on_accent, {8, 14, 8, 14}));
    // The assignment names a chain by its id, so it is offered only for one being edited. This
    // test also makes the dereferences of `chain_editing_id` below valid.
    if (editing) {
        // Entry 0 stands for removing the driver and pairs with an empty id. Both vectors start
        // with it, so a picker index can be used directly on the ids.
        std::vector<std::string> drivers{"— Retirer conducteur —"};
        std::vector<std::optional<Uuid>> driver_ids{std::nullopt};
        // Starts at the removal entry, which is what the picker shows when no driver is chosen.
        std::optional<std::size_t> driver = 0;
        for (const auto& d : app.drivers) {
            const bool picked = app.chain_assign_driver_id == d.id;
            // Inactive drivers are left out, except the one currently chosen: without this
            // exception the picker would fall back to the removal entry although a driver is still
            // set.
            if (!d.active && !picked) continue;
            // The size before the push is the index this driver is about to take: the first listed
            // driver gets 1, because the removal entry holds 0.
            if (picked) driver = drivers.size();
            drivers.push_back(full_name(d));
            driver_ids.emplace_back(d.id);
        }
        std::vector<std::string> vehicles{"— Retirer véhicule —"};
        std::vector<std::optional<Uuid>> vehicle_ids{std::nullopt};
        std::optional<std::size_t> vehicle = 0;
        // Built like the drivers, with the removal entry at 0, but every vehicle is listed
        // whatever its condition.
        for (const auto& v : app.vehicles) {
            if (app.chain_assign_vehicle_id == v.id) vehicle = vehicles.size();
            vehicles.push_back(label_with_detail(v));
            vehicle_ids.emplace_back(v.id);
        }
        const ui::Padding pick_pad{6, 8, 6, 8};
        // The picks are stored through their own messages, and `AssignSegmentChain` carries only
        // the chain's id. The button asks first, and it waits while the assignment of this same
        // chain is in flight, because `confirm_press` tests the request and not the question.
        body.push(tab_card(
            ui::column(block_text("AFFECTER PAR DÉFAUT TOUTE LA TOURNÉE", 10, p.accent),
                       ui::row(tab_pick(std::move(drivers), driver,
                                        [driver_ids](std::size_t i) { return app::Message{app::SelectChainDriver{driver_ids[i]}}; },
                                        11, pick_pad, p)
                                   .width(ui::Fill),
                               tab_pick(std::move(vehicles), vehicle,
                                        [vehicle_ids](std::size_t i) {
                                            return app::Message{app::SelectChainVehicle{vehicle_ids[i]}};
                                        },
                                        11, pick_pad, p)
                                   .width(ui::Fill))
                           .spacing(6)
                           .width(ui::Fill),
                       tab_button("Appliquer à tous les segments de l'enchaînement", 11,
                                  confirm_press(app, app::AssignSegmentChain{*app.chain_editing_id},
                                                app::Message{app::AskConfirm{app::confirm_action(
                                                    "Appliquer cette affectation à toute la tournée ?",
                                                    "Le conducteur et le véhicule sélectionnés remplaceront l'affectation par "
                                                    "défaut de chaque segment de cet enchaînement.",
                                                    "Appliquer à la tournée",
                                                    app::Message{app::AssignSegmentChain{*app.chain_editing_id}})}}),
                                  theme::secondary_button_style(p), p.text, {7, 12, 7, 12}))
                .spacing(6)
                .width(ui::Fill),
            p, 10));
    }
    // The whole form scrolls as one column, so a long chain pushes the save and assignment parts
    // down instead of squeezing them.
    ui::Element form = tab_panel(tab_card(scrollable_column(std::move(body), p).height(ui::Fill), p, 12).height(ui::Fill), p, 16)
                           .height(ui::Fill);
    // List and form share the width 5 to 6, after the 12 of spacing between them.
    return ui::row(ui::container(std::move(list)).width(ui::FillPortion(5)).height(ui::Fill),
                   ui::container(std::move(form)).width(ui::FillPortion(6)).height(ui::Fill))
        .spacing(12)
        .width(ui::Fill)
        .height(ui::Fill);
}

}  // namespace melvora::views
