#include "views/common/write_button.hpp"

namespace melvora::views {

std::optional<app::Message> write_press(const app::App& app, std::string_view key, app::Message m) {
    if (app.writing(key)) return std::nullopt;
    return m;
}

ui::Text press_label(std::string content, float size, ui::Color color, bool pressable) {
    ui::Text t = ui::text(std::move(content));
    t.size(size).line_height(1.3f).width(ui::Shrink).height(ui::Shrink).align_x(ui::Alignment::Start);
    if (pressable) t.color(color);
    return t;
}

ui::Button write_button(const app::App& app, std::string_view key, ui::Element content, app::Message m) {
    return ui::button(std::move(content)).on_press_maybe(write_press(app, key, std::move(m)));
}

}  // namespace melvora::views
