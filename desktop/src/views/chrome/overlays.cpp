/*
 * Builds the layers drawn over the main view: a stack of notices in a corner and two centred cards
 * on a backdrop. The functions are pure views of the state they are given, so whether a layer is
 * shown is decided by the caller. Buttons only send messages; a layer goes away when the state
 * behind it changes and the view is built again. Both cards come from dialog_card and differ in
 * width and backdrop.
 */
#include "views/chrome/overlays.hpp"
#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"

#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

Text overlays_sized(std::string s, float size, Color c) { return ui::text(std::move(s)).size(size).color(c); }

Element dialog_card(Element body, float width, const theme::UiPalette& p) {
    return container(std::move(body)).width(Fixed(width)).padding(20).style(theme::raised_card_style(p));
}

}  // namespace

// Info leaves the switch and shares the final return with any value outside the enumerators;
// without a default case, compilers can warn about a kind added later.
std::pair<Color, Color> toast_colors(app::ToastKind kind, const theme::UiPalette& p) {
    switch (kind) {
        case app::ToastKind::Success: return {p.accent, p.accent_soft};
        case app::ToastKind::Warning: return {p.warning, p.warning_soft};
        case app::ToastKind::Error: return {p.danger, p.danger_soft};
        case app::ToastKind::Info: break;
    }
    return {p.info, p.info_soft};
}

// The layer is full size even without toasts. Both insets are added to the base margin of 18: an
// `aside` of 300 and a `lift` of 56 give 318 at the right and 74 at the bottom.
Element toast_stack(const app::App& app, const theme::UiPalette& p, float aside, float lift) {
    Column col = column().spacing(8);
    for (const app::Toast& t : app.toasts) {
        const auto [strong, soft] = toast_colors(t.kind, p);
        // Dismissal goes by the toast's id, so the message does not depend on its position in the
        // list. The colour pair holds strong first, while notice_style takes soft first.
        col.push(container(row(overlays_sized(t.text, 12, p.text).line_height(1.3f),
                               button(icon("x", 12, strong))
                                   .padding(3)
                                   .style(theme::ghost_button_style(p))
                                   .on_press(Message{app::DismissToast{t.id}}))
                               .spacing(10)
                               .align_y(Alignment::Center))
                     .padding(Padding(9, 14))
                     .style(theme::notice_style(soft, strong)));
    }
    return container(std::move(col))
        .width(Fill)
        .height(Fill)
        .padding(Padding(18, 18 + aside, 18 + lift, 18))
        .align_x(Alignment::End)
        .align_y(Alignment::End);
}

// The `danger` flag picks the icon's colours and the confirm button's style together. Neither
// button's message carries anything from `c`, so the receiver has to know from its own state which
// action is pending.
Element confirmation_dialog(const app::PendingConfirmation& c, const theme::UiPalette& p) {
    const Color strong = c.danger ? p.danger : p.warning;
    const Color soft = c.danger ? p.danger_soft : p.warning_soft;
    Row top = row(container(icon("alert", 18, strong)).padding(8).style(theme::pill_style(soft, strong)),
                  column(overlays_sized(c.title, 15, p.text), overlays_sized(c.body, 12, p.text_muted)).spacing(4).width(Fill))
                  .spacing(12)
                  .width(Fill);
    Row buttons = row(horizontal_space(),
                      button(ui::text("Annuler (Échap)").size(12))
                          .padding(Padding(7, 14))
                          .style(theme::secondary_button_style(p))
                          .on_press(Message{app::ConfirmCancelled{}}),
                      button(ui::text(c.confirm_label).size(12))
                          .padding(Padding(7, 14))
                          .style(c.danger ? theme::danger_button_style(p) : theme::primary_button_style(p))
                          .on_press(Message{app::ConfirmAccepted{}}))
                      .spacing(8)
                      .width(Fill);
    return container(dialog_card(column(std::move(top), std::move(buttons)).spacing(16).width(Fill), 460, p))
        .center()
        .style(theme::confirm_backdrop_style());
}

// Both the cross and "Fermer" send a toggle, not a close: they close the help because it is open
// while they can be pressed.
Element shortcut_help(const theme::UiPalette& p) {
    Row header = row(icon("keyboard", 18, p.accent), overlays_sized("Raccourcis clavier & ergonomie", 16, p.text),
                     horizontal_space(),
                     button(icon("x", 14, p.text_muted))
                         .padding(5)
                         .style(theme::ghost_button_style(p))
                         .on_press(Message{app::ToggleShortcutHelp{}}))
                     .spacing(10)
                     .align_y(Alignment::Center)
                     .width(Fill);
    Column rows = column().spacing(6).width(Fill);
    // The table is text only: a row added to kShortcutRows appears here but binds no key.
    for (const auto& [keys, description] : kShortcutRows) {
        // The fixed key column lets the descriptions start at the same x whatever the length of
        // the keys.
        rows.push(row(container(overlays_sized(std::string(keys), 11, p.accent))
                          .width(Fixed(165))
                          .padding(Padding(3, 8))
                          .style(theme::pill_style(p.accent_soft, p.accent)),
                      overlays_sized(std::string(description), 12, p.text))
                      .spacing(10)
                      .align_y(Alignment::Center));
    }
    // This press sends ResetPanels alone, with no toggle, so it does not itself ask the help to
    // close.
    Row buttons = row(horizontal_space(),
                      button(ui::text("Réinitialiser les panneaux").size(12))
                          .padding(Padding(6, 12))
                          .style(theme::secondary_button_style(p))
                          .on_press(Message{app::ResetPanels{}}),
                      button(ui::text("Fermer").size(12))
                          .padding(Padding(6, 14))
                          .style(theme::primary_button_style(p))
                          .on_press(Message{app::ToggleShortcutHelp{}}))
                      .spacing(8)
                      .width(Fill);
    // The table scrolls within a fixed height of 310, which keeps the header and the buttons in
    // view as rows are added.
    return container(dialog_card(column(std::move(header), scrollable_column(std::move(rows), p).height(Fixed(310)),
                                        std::move(buttons))
                                     .spacing(14)
                                     .width(Fill),
                                 560, p))
        .center()
        .style(theme::overlay_backdrop_style());
}

}  // namespace melvora::views
