/*
 * Builds a button label that shrinks to its text and carries its own colour only while a press is
 * possible.
 */
#include "views/common/write_button.hpp"

namespace melvora::views {

ui::Text press_label(std::string content, float size, ui::Color color, bool pressable) {
    ui::Text t = ui::text(std::move(content));
    t.size(size).line_height(1.3f).width(ui::Shrink).height(ui::Shrink).align_x(ui::Alignment::Start);
    if (pressable) t.color(color);
    return t;
}

}  // namespace melvora::views
