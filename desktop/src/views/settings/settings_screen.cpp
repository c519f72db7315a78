// The "Paramètres" screen frame: the tab bar above the chosen tab.
#include "views/settings/settings_screen.hpp"

#include "app/message/settings.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"

namespace melvora::views {

ui::Element settings_tab_button(std::string_view label, std::uint8_t index, std::uint8_t chosen, const UiPalette& p) {
    return ui::button(block_text(std::string(label), 12, index == chosen ? p.accent : p.text_muted))
        .padding(ui::Padding(6, 11))
        .style(theme::toggle_button_style(p, index == chosen))
        .on_press(app::Message{app::SelectSettingsTab{static_cast<app::SettingsTab>(index)}});
}

ui::Element settings_screen_view(const app::App& app, const UiPalette& p) {
    // The number is used rather than the enumerator because the buttons and tab_row compare tab
    // positions.
    const auto chosen = static_cast<std::uint8_t>(app.settings_tab);
    ui::Row tabs = ui::row().spacing(6);
    // The position in kSettingsTabLabels becomes the SettingsTab value when a button is pressed:
    // the third label, i = 2, sends the enumerator with value 2. Labels and enumerators must
    // therefore stay in the same order.
    for (std::size_t i = 0; i < kSettingsTabLabels.size(); ++i)
        tabs.push(settings_tab_button(kSettingsTabLabels[i], static_cast<std::uint8_t>(i), chosen, p));
    // Called on the spot, so `content` is initialised straight from the one view that is chosen;
    // the other tabs are not built.
    ui::Element content = [&] {
        switch (app.settings_tab) {
            case app::SettingsTab::Establishments: return establishments_tab_view(app, p);
            case app::SettingsTab::VehicleCategories: return vehicle_categories_tab_view(app, p);
            case app::SettingsTab::Accounts: return accounts_tab_view(app, p);
            case app::SettingsTab::DriverApp: return driver_app_tab_view(app, p);
            case app::SettingsTab::AuditLog: return audit_log_tab_view(app, p);
            case app::SettingsTab::Password: return password_tab_view(app, p);
            // Serves the general tab and also a value without a case above, so the lambda returns
            // an element on every path.
            default: return general_settings_tab_view(app, p);
        }
    }();
    return ui::column(ui::container(tab_row(std::move(tabs), chosen, p)).width(ui::Fill), std::move(content))
        .spacing(10)
        .padding(14)
        .width(ui::Fill)
        .height(ui::Fill);
}

}  // namespace melvora::views
