// "Comptes": the user accounts beside the account form.
#include "views/settings/settings_screen.hpp"

#include <array>
#include <utility>

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "app/message/settings.hpp"
#include "app/state/settings_state.hpp"
#include "bodies/staff_bodies.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/records/record_form.hpp"
#include "views/settings/settings_parts.hpp"

namespace melvora::views {

namespace {

using app::Message;

/// The labels of the roles the form offers (`kOfferedUserRoles`), in the same order.
constexpr std::array<std::string_view, std::size(kOfferedUserRoles)> kRoleLabels{"Administrateur", "Exploitation",
                                                                                "Démonstration (lecture seule)"};

/// The option shown for a role: letter case ignored; any other role shows "Exploitation".
std::string shown_role(std::string_view role) {
    // Roles and labels are paired by position. The label array takes its size from the offered
    // roles, so a role added without a label compiles and leaves an empty entry at the end.
    for (std::size_t i = 0; i < kRoleLabels.size(); ++i)
        if (same_ascii_nocase(role, kOfferedUserRoles[i])) return std::string(kRoleLabels[i]);
    // This affects only what is displayed: the form keeps the role it holds until the user picks
    // an option.
    return std::string(kRoleLabels[1]);
}

/// The role value of a chosen label.
Message role_chosen(const std::string& label) {
    // An exact comparison is enough, since the options offered are copies of these same labels.
    for (std::size_t i = 0; i < kRoleLabels.size(); ++i)
        if (kRoleLabels[i] == label) return Message{app::UserAccountRoleChanged{std::string(kOfferedUserRoles[i])}};
    // Falls back on the same position as `shown_role`, so both directions agree on the default.
    return Message{app::UserAccountRoleChanged{std::string(kOfferedUserRoles[1])}};
}

}  // namespace

ui::Element accounts_tab_view(const app::App& app, const UiPalette& p) {
    const app::Form& f = app.user_account_form;
    // The row builder keeps a pointer to the app and its own copy of the palette, so the app must
    // outlive the rows.
    ui::Element rows = lazy_record_rows(app.user_accounts, [](const UserDto&) { return true; }, [a = &app, p](const UserDto& u) {
        ui::Element first = ui::row(block_text(u.displayName, 13, p.text), block_text("(" + u.username + ")", 11, p.text_faint))
                                .spacing(6)
                                .align_y(ui::Alignment::Center);
        ui::Element second = block_text("Rôle : " + std::string(user_role_label(u.role)), 11, p.text_muted);
        ui::Element state = u.active ? pill("Actif", p.accent_soft, p.accent) : pill("Désactivé", p.danger_soft, p.danger);
        // The row being edited is highlighted. With no account under edit the optional is empty
        // and equals no id, so no row stands out.
        return settings_list_row(std::move(first), std::move(second), std::move(state), a->user_account_form.editing_id == u.id,
                                 Message{app::SelectUserAccount{u.id}}, p);
    });
    // The selection message without an id is the one behind "Nouveau compte"; the rows send the
    // same message with their id.
    ui::Element list = master_list_header("Rechercher un compte…", app.list_search, Message{app::SelectUserAccount{}},
                                          "Nouveau compte", std::move(rows), p);

    using F = app::UserAccountFieldChanged;
    // Whether the form holds an id decides between editing and creating: the password label, the
    // title and the delete button all follow from it.
    const bool editing = f.editing_id.has_value();
    std::vector<std::string> labels(kRoleLabels.begin(), kRoleLabels.end());
    std::vector<ui::Element> body;
    // Each field's key is written twice, for reading the value and for reporting edits. The two
    // must match, or typed text would not come back into its field.
    body.push_back(field_line(settings_field("Identifiant de connexion *", "c.durand", f.get("username"),
                                             app::field_text<F>("username"), p),
                              settings_field("Nom affiché *", "Camille Durand", f.get("display_name"),
                                             app::field_text<F>("display_name"), p)));
    body.push_back(ui::column(block_text("Rôle", 11, p.text_muted),
                              ui::pick_list(std::move(labels), shown_role(f.get("role")), role_chosen)
                                  .text_size(12)
                                  .style(theme::pick_list_style(p)))
                       .spacing(4));
    // The label tells the user that an empty password leaves an existing account's one unchanged,
    // while a new account's is starred like the other required fields.
    body.push_back(settings_field(editing ? "Nouveau mot de passe (laisser vide pour ne pas changer)" : "Mot de passe initial *",
                                  "••••••••", f.get("password"), app::field_text<F>("password"), p, true));
    // This flag is held in the settings screen's state and not among the form's text fields, so it
    // has a message of its own.
    body.push_back(ui::checkbox("Compte autorisé à se connecter", app.settings_screen->user_account_active)
                       .size(16)
                       .spacing(8)
                       .text_size(12)
                       .on_toggle([](bool v) { return Message{app::SetUserAccountActive{v}}; }));
    // The message carries only the id, empty for a new account, and none of the typed values.
    body.push_back(save_button("Enregistrer le compte", write_press(app, app::SaveUserAccount{f.editing_id}), p));
    // Stays empty for a new account, which has nothing to delete. The id is dereferenced only
    // under `editing`, and the callback wraps the deletion message in a confirmation.
    std::optional<Message> del;
    if (editing)
        del = confirm_press(app, app::DeleteUserAccount{*f.editing_id}, [&](Message m) {
            return app::confirm_delete("Supprimer ce compte utilisateur ?",
                "L'utilisateur ne pourra plus se connecter à Melvora.", std::move(m));
        });
    ui::Element form = form_card(editing ? "Modifier le compte utilisateur" : "Nouveau compte d'exploitation",
                                 std::move(del), std::move(body), p);
    return settings_master_detail(app, std::move(list), std::move(form), p);
}

}  // namespace melvora::views
