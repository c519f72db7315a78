// "Messages": the composer of messages to drivers and the messages already sent.
#include "views/day_planning/day_tabs.hpp"

#include "api/endpoints/labels.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/results.hpp"
#include "app/state/day_state.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

// Puts the composer above the sent messages. The draft and its recipient are read from `app`, so
// the text, the pick list, the confirmation wording and the button label all follow the same
// state.
ui::Element driver_messages_tab_view(const app::App& app, const UiPalette& p) {
    const auto& f = app.message_form;
    // Active drivers are offered; a recipient chosen before stays shown when no longer active.
    std::vector<std::string> names{"Tous les conducteurs"};
    // Runs parallel to `names`: slot 0 is "everyone" and holds no id. The loop below pushes to
    // both vectors or to neither, so a skipped inactive driver does not shift the pairs.
    std::vector<std::optional<Uuid>> ids{std::nullopt};
    std::optional<std::size_t> chosen = 0;
    for (const auto& d : app.drivers) {
        // An empty recipient equals no driver's id, so nothing is picked here when the message
        // goes to everyone.
        const bool picked = app.message_recipient_id == d.id;
        if (!d.active && !picked) continue;
        // Read before the push, the size is the position this driver is about to take. With "Tous
        // les conducteurs" and two drivers already in, it is 3, and the driver lands at index 3.
        if (picked) chosen = names.size();
        names.push_back(full_name(d));
        ids.emplace_back(d.id);
    }
    // Drives both the question asked and the button's text, so the user reads the same audience in
    // the two places.
    const bool to_all = !app.message_recipient_id;
    // The send sits inside the confirmation, so pressing the button asks first. Both branches wrap
    // the same `SendDriverMessage`; they differ in wording, since the recipient is held in `app`
    // and not put in the message here.
    const app::Message ask =
        to_all ? app::Message{app::AskConfirm{app::confirm_action(
                     "Diffuser ce message à tous les conducteurs ?",
                     "Le message sera diffusé à l'ensemble des conducteurs actifs sur leur portail mobile.", "Diffuser à tous",
                     app::Message{app::SendDriverMessage{}})}}
               : app::Message{app::AskConfirm{app::confirm_action(
                     "Envoyer ce message au conducteur ?",
                     "Le message apparaîtra immédiatement dans l'application mobile du conducteur sélectionné.", "Envoyer",
                     app::Message{app::SendDriverMessage{}})}};
    const ui::Padding in_pad{8, 10, 8, 10};
    // The pick handler keeps its own copy of `ids` because it runs after this function returns. It
    // indexes them directly: "everyone" already has its slot 0, so there is no shift by one.
    ui::Element composer = tab_panel(
        ui::column(
            ui::row(block_text("Envoyer un message aux conducteurs", 14, p.text).width(ui::Fill),
                    block_text("Destinataire :", 11, p.text_muted),
                    tab_pick(std::move(names), chosen,
                             [ids](std::size_t i) { return app::Message{app::SelectMessageRecipient{ids[i]}}; }, 11, {5, 9, 5, 9}, p))
                .spacing(8)
                .width(ui::Fill)
                .align_y(ui::Alignment::Center),
            tab_input("Titre du message (déviation, consigne…)", f.title, 13, in_pad, p)
                .on_input([](std::string s) { return app::Message{app::DriverMessageTitleChanged{std::move(s)}}; }),
            tab_input("Contenu du message…", f.body, 13, in_pad, p)
                .on_input([](std::string s) { return app::Message{app::DriverMessageBodyChanged{std::move(s)}}; }),
            ui::row(ui::checkbox("Message important (mis en avant jusqu'à lecture)", f.important)
                        .size(16)
                        .spacing(8)
                        .text_size(12)
                        .on_toggle([](bool v) { return app::Message{app::DriverMessageImportantToggled{v}}; }),
                    ui::horizontal_space(),
                    tab_button(to_all ? "Diffuser à tous" : "Envoyer au conducteur", 12,
                               confirm_press(app, app::SendDriverMessage{}, ask),
                               theme::primary_button_style(p),
                               p.on_accent, {7, 14, 7, 14}))
                .width(ui::Fill)
                .align_y(ui::Alignment::Center))
            .spacing(8)
            .width(ui::Fill),
        p, 14);

    ui::Column list = ui::column().spacing(8).width(ui::Fill);
    // One panel per message, in the order of `app.driver_messages`.
    for (const auto& m : app.driver_messages) {
        // The title is quoted in the question so the user can tell which message is about to go.
        // The deletion carries the message's own id and is handed to the confirmation rather than
        // sent by the press.
        const app::Message del = app::AskConfirm{app::confirm_delete("Supprimer le message « " + m.title + " » ?",
                                                                     "Le message sera retiré de l'appli conducteur.",
                                                                     app::Message{app::DeleteDriverMessage{m.id}})};
        // The read counter sets the number of readers against the number of recipients, as in "Lu
        // par 3/12". The delete button is given both the deletion and its question through
        // `confirm_press`.
        list.push(tab_panel(
            ui::column(ui::row(block_text(m.title, 13, p.text),
                               m.important ? pill("Important", p.warning_soft, p.warning) : pill("Info", p.info_soft, p.info),
                               ui::horizontal_space(),
                               block_text("Lu par " + std::to_string(m.readBy.size()) + "/" + std::to_string(m.recipients), 11,
                                          p.accent),
                               tab_button("Suppr.", 10, confirm_press(app, app::DeleteDriverMessage{m.id}, del),
                                          theme::danger_button_style(p), p.danger, {4, 8, 4, 8}))
                           .spacing(8)
                           .width(ui::Fill)
                           .align_y(ui::Alignment::Center),
                       block_text(m.body, 12, p.text_muted))
                .spacing(4)
                .width(ui::Fill),
            p, {10, 14, 10, 14}));
    }
    // The composer sets no height and keeps its natural one; the list fills what remains and
    // scrolls inside its card.
    return ui::column(std::move(composer), tab_card(scrollable_column(std::move(list), p).height(ui::Fill), p).height(ui::Fill))
        .spacing(12)
        .width(ui::Fill)
        .height(ui::Fill);
}

}  // namespace melvora::views
