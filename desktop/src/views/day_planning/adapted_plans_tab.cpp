// "Panier AOM & PTA": the network's adapted transport plans and the month's non-produced services.
#include "views/day_planning/day_tabs.hpp"

#include "app/message/confirmation.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/results.hpp"
#include "app/state/day_state.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

// Stacks the plan form and list above the month's report. `pta_editing_id` steers the upper panel:
// while it is empty the form creates a plan; once set, the form saves that plan, gains a cancel
// button, and the plan's row is highlighted.
ui::Element adapted_plans_tab_view(const app::App& app, const UiPalette& p) {
    const auto& f = app.pta_form;
    const bool editing = app.pta_editing_id.has_value();
    const ui::Padding in_pad{6, 9, 6, 9};
    // Each callback owns its copy of the key, since it runs after this function has returned.
    // Typing 70 in the coverage input gives `PtaFieldChanged{"coverage", "70"}`; the text is
    // passed on unparsed.
    auto field = [](std::string key) {
        return [key = std::move(key)](std::string s) { return app::Message{app::PtaFieldChanged{key, std::move(s)}}; };
    };
    ui::Row form = ui::row(tab_input("Nom du PTA (ex. Service garanti 70 % — Grève)…", f.get("name"), 12, in_pad, p)
                               .on_input(field("name"))
                               .on_submit(app::Message{app::SavePta{app.pta_editing_id}}),
                           tab_input("Couverture %", f.get("coverage"), 12, in_pad, p).width(105).on_input(field("coverage")),
                           tab_button(editing ? "Enregistrer PTA" : "+ Créer PTA", 11,
                                      write_press(app, app::SavePta{app.pta_editing_id}),
                                      theme::primary_button_style(p), p.on_accent, {6, 12, 6, 12}))
                       .spacing(8)
                       .width(ui::Fill)
                       .align_y(ui::Alignment::Center);
    // Added after the row is built because it exists only during an edit; `NewPta` carries no id.
    if (editing)
        form.push(tab_button("Annuler", 11, app::Message{app::NewPta{}}, theme::secondary_button_style(p), p.text, {6, 10, 6, 10}));

    ui::Column plans = ui::column(block_text("PLANS DE TRANSPORT ADAPTÉS (PTA — GRÈVE / INTEMPÉRIES)", 11, p.accent),
                                  std::move(form))
                           .spacing(8)
                           .width(ui::Fill);
    // Each plan's row offers edit, apply and delete, and every message names the plan by its id.
    for (const auto& plan : app.read(app.adapted_plans)) {
        // An empty optional equals no id, so no row is highlighted while the form creates a plan.
        const bool edited = app.pta_editing_id == plan.id;
        const std::string cover = std::to_string(plan.coveragePercent);
        // The message to run after agreement travels inside the question, so pressing the button
        // only asks. It must name the same plan as the request given to `confirm_press` below.
        const app::Message apply = app::AskConfirm{app::confirm_action(
            "Appliquer le PTA « " + plan.name + " » (" + cover + " %) ?",
            "Les services non retenus par ce plan adapté seront placés au panier pour la journée affichée (annulable "
            "ensuite).",
            "Appliquer le PTA", app::Message{app::ApplyAdaptedPlan{plan.id}})};
        // `confirm_press` tests the `ApplyAdaptedPlan` write and not the question, so the button
        // waits while this plan is being applied. The delete button gets its message from
        // `write_press` and waits on its own write in the same way.
        plans.push(ui::row(block_text(plan.name + " (" + cover + " %)", 12, edited ? p.accent : p.text).width(ui::Fill),
                           tab_button(edited ? "Édition…" : "Éditer", 11, app::Message{app::EditPta{plan.id}},
                                      theme::toggle_button_style(p, edited), edited ? p.accent : p.text, {5, 9, 5, 9}),
                           tab_button("Appliquer ce jour", 11, confirm_press(app, app::ApplyAdaptedPlan{plan.id}, apply),
                                      theme::secondary_button_style(p), p.text, {5, 10, 5, 10}),
                           delete_button("Supprimer le PTA « " + plan.name + " » ?",
                                         "Ce plan de transport adapté sera définitivement supprimé.",
                                         write_press(app, app::DeletePta{plan.id}), p, {5, 9, 5, 9}, "Suppr."))
                       .spacing(6)
                       .width(ui::Fill)
                       .align_y(ui::Alignment::Center));
    }

    ui::Column report = ui::column(block_text("BILAN MENSUEL NON-PRODUIT / PANIER AOM", 11, p.warning)).spacing(6).width(ui::Fill);
    // Only a missing report gives this sentence. A report that is present but empty still shows
    // its three pills, with the counts it holds.
    if (!app.unproduced_report) {
        report.push(block_text("Aucun service annulé ou non produit sur le mois courant.", 12, p.text_faint));
    } else {
        // The pills print the report's own counts; they are not recounted from the items listed
        // below.
        const auto& r = *app.unproduced_report;
        report.push(ui::row(pill(std::to_string(r.totalCount) + " service(s) non produit(s)", p.warning_soft, p.warning),
                            pill(std::to_string(r.billableCount) + " facturable(s) AOM", p.info_soft, p.info),
                            pill(std::to_string(r.paidCount) + " maintenu(s) paie", p.accent_soft, p.accent))
                        .spacing(8));
        ui::Column items = ui::column().spacing(6).width(ui::Fill);
        // Builds at most the first 80 items, in the report's order, which bounds the widgets made
        // for a long month. With 95 items, 80 rows appear while the total pill still prints
        // `totalCount`.
        for (std::size_t i = 0; i < r.items.size() && i < 80; ++i) {
            const auto& it = r.items[i];
            // A missing date becomes an empty text in the same 85-wide column, so the service
            // names stay aligned.
            items.push(tab_card(ui::row(block_text(it.date ? text::format_date_dmy(*it.date) : std::string{}, 11, p.text_faint)
                                            .width(85),
                                        block_text(it.code + " — " + it.label, 12, p.text).width(ui::Fill),
                                        pill(it.reasonLabel, p.surface_muted, p.warning))
                                    .spacing(8)
                                    .width(ui::Fill)
                                    .align_y(ui::Alignment::Center),
                                p, {6, 10, 6, 10}));
        }
        report.push(scrollable_column(std::move(items), p).height(ui::Fill));
    }
    // Only the report panel fills the height; the plans panel above has no fill height, and the
    // report's items scroll inside what remains.
    return ui::column(tab_panel(std::move(plans), p, 14),
                      tab_panel(tab_card(std::move(report), p).height(ui::Fill), p, 14).height(ui::Fill))
        .spacing(10)
        .width(ui::Fill)
        .height(ui::Fill);
}

}  // namespace melvora::views
