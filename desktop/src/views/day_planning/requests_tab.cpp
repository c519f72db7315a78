// "Demandes & Échanges": drivers' pending duty exchanges and absence requests, with decisions.
#include "views/day_planning/day_tabs.hpp"

#include "app/message/confirmation.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/results.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "app/update/day_planning/day_tabs.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/labels/enum_labels.hpp"

namespace melvora::views {

namespace {

// A missing date becomes an empty string, so the sentences built around it keep their fixed words
// and show nothing in its place.
std::string dmy_or_empty(const std::optional<Date>& d) { return d ? text::format_date_dmy(*d) : std::string{}; }

/// `decisions` wait while the decision `op` is in flight.
ui::Element request_card(const app::App& app, const app::OpKey& op, ui::Element title, std::string detail,
                         std::optional<std::pair<app::Message, app::Message>> decisions, std::string_view accept,
                         const UiPalette& p) {
    // The text column takes the width left over, which pushes the decision buttons to the right
    // edge; a card without decisions is this column alone.
    ui::Row r = ui::row(ui::column(std::move(title), block_text(std::move(detail), 12, p.text_muted)).spacing(4).width(ui::Fill))
                    .spacing(8)
                    .width(ui::Fill)
                    .align_y(ui::Alignment::Center);
    // The pair is ordered: first is the accepting message, drawn in the primary style under the
    // caller's `accept` label, second the refusing one, drawn in the danger style. Callers must
    // fill it in that order.
    if (decisions) {
        // One flag covers both buttons, so while the operation is being written or is waiting,
        // neither an acceptance nor a refusal can be started from this card.
        const bool waiting = app.writing(op) || app.write_waits(op);
        // While waiting, the button stays visible but gets no message. The explicit optional gives
        // both branches of the conditional a common type, since nullopt alone has none to deduce.
        auto press = [&](app::Message m) { return waiting ? std::nullopt : std::optional<app::Message>(std::move(m)); };
        r.push(tab_button(std::string(accept), 11, press(std::move(decisions->first)), theme::primary_button_style(p),
                          p.on_accent, {6, 11, 6, 11}));
        r.push(tab_button("Refuser", 11, press(std::move(decisions->second)), theme::danger_button_style(p), p.danger,
                          {6, 11, 6, 11}));
    }
    return tab_panel(std::move(r), p, {12, 14, 12, 14});
}

}  // namespace

ui::Element requests_tab_view(const app::App& app, const UiPalette& p) {
    // The placeholder appears only when both lists are empty. With just one of them empty, its
    // section is left out, heading included, and the other is shown alone.
    if (app.exchanges.empty() && app.leave_requests.empty())
        return empty_state("check", "Aucune demande d'absence ni d'échange en attente",
                           "Les demandes de congés et d'échanges entre conducteurs déposées depuis l'appli conducteur "
                           "s'affichent ici.",
                           p);
    ui::Column col = ui::column().spacing(8).width(ui::Fill);
    if (!app.exchanges.empty()) {
        // The figure is the size of the whole list, so exchanges already decided but still loaded
        // are counted along with the open ones.
        col.push(block_text("ÉCHANGES DE SERVICES (" + std::to_string(app.exchanges.size()) + ")", 11, p.accent));
        for (const auto& x : app.exchanges) {
            // A colleague without a duty is shown as resting: requester A on duty 12 and colleague
            // B with none give "A (12) ↔ B (Repos)".
            const std::string line = x.requester + " (" + x.requesterDuty + ") ↔ " + x.colleague + " (" +
                                     x.colleagueDuty.value_or("Repos") + ")";
            // These four states still accept a decision. In any other state the card keeps its
            // text and state pill but has no buttons; the comparison is exact, including upper and
            // lower case.
            const bool open = x.status == "Pending" || x.status == "PendingOperator" || x.status == "PendingColleague" ||
                              x.status == "AcceptedByColleague";
            // Left empty unless the exchange is open, which is how request_card knows to draw no
            // buttons.
            std::optional<std::pair<app::Message, app::Message>> decisions;
            if (open) {
                const std::string who = x.requester + " ↔ " + x.colleague;
                // Neither button sends the decision directly. Each sends an AskConfirm that
                // carries the DecideExchange inside it, with true to accept and false to refuse,
                // so the question comes first.
                decisions.emplace(
                    app::Message{app::AskConfirm{app::confirm_action(
                        "Valider l'échange " + who + " ?",
                        "Les services des deux conducteurs seront permutés sur le planning de la journée.", "Valider l'échange",
                        app::Message{app::DecideExchange{true, x.id}})}},
                    app::Message{app::AskConfirm{app::confirm_delete(
                        "Refuser l'échange " + who + " ?",
                        "La demande d'échange sera marquée comme refusée et les conducteurs en seront informés.",
                        app::Message{app::DecideExchange{false, x.id}})}});
            }
            // The key comes from the accepting form of the decision and request_card uses it for
            // both buttons. The pair is moved because it is rebuilt for each exchange on every
            // pass.
            col.push(request_card(app, app::DecideExchange{true, x.id}.op(), ui::row(block_text(line, 13, p.text),
                                          pill(std::string(request_state_label(x.status)), p.surface_muted, p.text_muted))
                                      .spacing(8)
                                      .align_y(ui::Alignment::Center),
                                  "Pour le " + dmy_or_empty(x.date) + "  ·  " + x.comment.value_or(""), std::move(decisions),
                                  "Valider", p));
        }
    }
    if (!app.leave_requests.empty()) {
        col.push(block_text("DEMANDES D'ABSENCE & CONGÉS (" + std::to_string(app.leave_requests.size()) + ")", 11, p.info));
        for (const auto& r : app.leave_requests) {
            // Built once and then copied into both confirmation texts and the detail line, so the
            // period the user is asked about is the one shown on the card.
            const std::string period = dmy_or_empty(r.startDate) + " → " + dmy_or_empty(r.endDate);
            std::optional<std::pair<app::Message, app::Message>> decisions;
            // Absence requests have a single open state, unlike exchanges; a request in another
            // state is listed for information only.
            if (r.status == "Pending")
                decisions.emplace(
                    app::Message{app::AskConfirm{app::confirm_action(
                        "Accepter la demande d'absence de " + r.driver + " ?",
                        "Une indisponibilité (" + period +
                            ") sera créée au planning et décomptée du solde de congés si applicable.",
                        "Accepter la demande", app::Message{app::DecideLeaveRequest{true, r.id}})}},
                    app::Message{app::AskConfirm{app::confirm_delete(
                        "Refuser la demande d'absence de " + r.driver + " ?",
                        "La demande (" + period + ") sera refusée et notifiée au conducteur.",
                        app::Message{app::DecideLeaveRequest{false, r.id}})}});
            // Same arrangement as for exchanges, with one more pill for the kind of absence. A
            // missing comment leaves the period followed by the separator.
            col.push(request_card(app, app::DecideLeaveRequest{true, r.id}.op(), ui::row(block_text(r.driver, 13, p.text),
                                          pill(std::string(absence_kind_label(r.kind)), p.info_soft, p.info),
                                          pill(std::string(request_state_label(r.status)), p.surface_muted, p.text_muted))
                                      .spacing(8)
                                      .align_y(ui::Alignment::Center),
                                  period + "  ·  " + r.comment.value_or(""), std::move(decisions), "Accepter", p));
        }
    }
    // The scrolling column and the card around it both fill the height, so a long list scrolls
    // inside the card instead of stretching the tab.
    return tab_card(scrollable_column(std::move(col), p).height(ui::Fill), p, 10).height(ui::Fill);
}

}  // namespace melvora::views
