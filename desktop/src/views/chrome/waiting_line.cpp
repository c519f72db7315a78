/*
 * Turns the writes that the app reports as waiting into one French sentence and sets it in a
 * warning-coloured notice. The element is built from the text function's result, and an empty
 * sentence is the only sign that there is nothing to draw, so both agree on when the line appears.
 */
#include "views/chrome/waiting_line.hpp"

#include <algorithm>
#include <vector>

#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

namespace melvora::views {

using namespace melvora::ui;

std::string waiting_writes_text(const app::App& app) {
    // Each record once, in the order its first write was asked; a long queue is cut.
    constexpr std::size_t kShown = 4;
    const std::vector<std::string> names = app.waiting_names();
    if (names.empty()) return {};
    std::string text = "En attente de l'enregistrement précédent : ";
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += (i == 0 ? "" : ", ") + names[i];
    // With six names, four are listed and " et 2 autre(s)" follows; with exactly four, nothing is
    // added.
    if (names.size() > kShown) text += " et " + std::to_string(names.size() - kShown) + " autre(s)";
    return text;
}

std::optional<Element> waiting_line(const app::App& app, const theme::UiPalette& p) {
    std::string text = waiting_writes_text(app);
    if (text.empty()) return std::nullopt;
    Element line = container(row(icon("refresh", 13, p.warning), sized_text(std::move(text), 12, p.text)).spacing(8))
                       .padding(Padding(7, 14))
                       .style(theme::notice_style(p.warning_soft, p.warning));
    return container(std::move(line)).width(Fill).padding(Padding(6, 18, 8, 18)).align_x(Alignment::Start);
}

}  // namespace melvora::views
