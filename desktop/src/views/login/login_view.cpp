#include "views/login/login_view.hpp"

#include "ui/ui.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

namespace melvora::views {

using namespace melvora::ui;
using namespace melvora::app;

namespace {

Element caption(std::string_view s, const theme::UiPalette& p) { return text(std::string(s)).size(10).color(p.text_faint); }

Element status_row(const App& app, const theme::UiPalette& p) {
    switch (app.connection_test.state) {
        case ConnectionTest::State::Online:
            return row(icon("check", 13, p.accent), text("Serveur en ligne (" + app.connection_test.text + ")").size(12).color(p.accent)).spacing(6);
        case ConnectionTest::State::Failed:
            return row(icon("alert", 13, p.danger), text(app.connection_test.text).size(12).color(p.danger)).spacing(6);
        case ConnectionTest::State::Untested:
            break;
    }
    return button(row(icon("refresh", 12, p.text_muted), text("Tester la connexion").size(12).color(p.text_muted)).spacing(6))
        .on_press(Message{TestConnection{}});
}

}  // namespace

Element login_view(const App& app, const theme::UiPalette& p) {
    Column card = column(column(text("Connexion").size(22).color(p.text),
                                text("Connectez-vous à votre serveur d'exploitation Melvora.").size(12).color(p.text_muted))
                             .spacing(4),
                         column(caption("SERVEUR", p),
                                text_field("http://", app.server_url).on_input([](std::string s) {
                                    return Message{ServerUrlChanged{std::move(s)}};
                                }),
                                status_row(app, p))
                             .spacing(8),
                         column(caption("IDENTIFIANT", p),
                                text_field("prenom.nom", app.login_username)
                                    .on_input([](std::string s) { return Message{UsernameChanged{std::move(s)}}; })
                                    .on_submit(Message{Login{}}))
                             .spacing(5),
                         column(caption("MOT DE PASSE", p),
                                text_field("••••••••••••", app.login_password)
                                    .secure(true)
                                    .on_input([](std::string s) { return Message{PasswordChanged{std::move(s)}}; })
                                    .on_submit(Message{Login{}}))
                             .spacing(5))
                      .spacing(16);
    if (app.session_conflict) {
        Column box = column(text("Compte déjà connecté sur un autre appareil").size(13).color(p.warning),
                            text(app.session_conflict->message).size(12).color(p.text_muted))
                         .spacing(6);
        if (app.session_conflict->active_device)
            box.push(text("Poste actif : " + *app.session_conflict->active_device).size(12).color(p.text_muted));
        Row actions = row(button(text("Annuler").size(12)).on_press(Message{CancelSessionConflict{}})).spacing(8);
        if (app.session_conflict->can_takeover)
            actions.push(button(text("Déconnecter l'autre appareil et me connecter").size(12))
                             .on_press(Message{LoginTakeover{}}));
        box.push(std::move(actions));
        card.push(std::move(box));
    }
    if (app.login_error) card.push(text(*app.login_error).size(12).color(p.danger));
    Button main = button(container(text(app.login_in_progress ? "Connexion en cours…" : "Se connecter à Melvora").size(14))
                             .width(Fill).align_x(Alignment::Center))
                      .padding(Padding(11, 16))
                      .width(Fill);
    if (!app.login_in_progress) main.on_press(Message{Login{}});
    card.push(std::move(main));
    return container(container(std::move(card)).padding(28).max_width(460)).center();
}

}  // namespace melvora::views
