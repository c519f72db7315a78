#pragma once
/// The pieces every record screen is made of: the captioned field, the line of fields, the
/// list row, the form card with its title and delete button, and the save button that waits
/// while its save is in flight.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

/// A caption above a text input sending `on_input`.
[[nodiscard]] ui::Element captioned_input(std::string_view caption, std::string_view placeholder,
                                          std::string_view value, std::function<app::Message(std::string)> on_input,
                                          const theme::UiPalette& p);
/// A caption above a pick list of `options`; `on_select` gets the chosen option.
[[nodiscard]] ui::Element captioned_pick(std::string_view caption, std::vector<std::string> options,
                                         std::optional<std::string> selected,
                                         std::function<app::Message(std::string)> on_select, const theme::UiPalette& p,
                                         std::string placeholder = {});
/// Fields side by side, 10 apart, sharing the width; their bottoms level, so that the inputs
/// stay on one line when a caption wraps.
template <class... E>
[[nodiscard]] ui::Element field_line(E&&... fields) {
    ui::Row r = ui::row().spacing(10).width(ui::Fill).align_y(ui::Alignment::End);
    (r.push(ui::Element(std::forward<E>(fields))), ...);
    return r;
}

/// `field` taking `portion` shares of its line's width (a field takes one).
[[nodiscard]] inline ui::Element wider(ui::Element field, int portion) {
    return ui::container(std::move(field)).width(ui::FillPortion(portion));
}

/// A list row: a title with its detail beside it above a second line, and a pill at the end,
/// 8 after them and vertically centred.
struct RecordRow {
    std::string title;
    std::string detail;
    std::string second;
    std::string pill;
    ui::Color pill_background;
    ui::Color pill_text;
    /// The detail's colour (muted text when none) and whether it stands at the end of the line.
    std::optional<ui::Color> detail_color = std::nullopt;
    bool detail_at_end = false;
    /// A number before the title (accent, size 12), `lead_gap` apart.
    std::string lead = {};
    float lead_gap = 6;
};
[[nodiscard]] ui::Element record_row(const RecordRow& row, bool selected, app::Message on_press,
                                     const theme::UiPalette& p);
/// The rows one under another, 6 apart.
[[nodiscard]] ui::Element record_rows(std::vector<ui::Element> rows);
/// The records of `list` that `keep` lets through, one under another 6 apart, each row built by
/// `build` only when it comes near the view (`build` owns what it reads besides `list`).
template <class List, class Keep, class Build>
[[nodiscard]] ui::Element lazy_record_rows(const List& list, Keep&& keep, Build build) {
    auto shown = std::make_shared<std::vector<std::size_t>>();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (keep(list[i])) shown->push_back(i);
    const std::size_t n = shown->size();
    return ui::lazy_list(n, std::nullopt,
                         [&list, shown](std::size_t k) { return ui::RowKey(list[(*shown)[k]].id.bytes); },
                         [&list, shown, build = std::move(build)](std::size_t k) {
                             return ui::Element(build(list[(*shown)[k]]));
                         })
        .spacing(6)
        .width(ui::Fill);
}

/// The form card: the title line (with "Supprimer" sending `on_delete` when one is given) above
/// `body`, scrolling.
[[nodiscard]] ui::Element form_card(std::string_view title, std::optional<app::Message> on_delete,
                                    std::vector<ui::Element> body, const theme::UiPalette& p);
/// The same with `actions` on the title line, before "Supprimer".
[[nodiscard]] ui::Element form_card(std::string_view title, std::vector<ui::Element> actions,
                                    std::optional<app::Message> on_delete, std::vector<ui::Element> body,
                                    const theme::UiPalette& p);
/// The primary save button; "Enregistrement…" and disabled without `on_save` (its save in flight:
/// `write_press`).
[[nodiscard]] ui::Element save_button(std::string_view label, std::optional<app::Message> on_save,
                                      const theme::UiPalette& p);
/// The same, disabled while `busy`.
[[nodiscard]] ui::Element save_button(std::string_view label, app::Message on_save, bool busy,
                                      const theme::UiPalette& p);
/// A secondary button; disabled without `on_press`.
[[nodiscard]] ui::Element secondary_button(std::string_view label, std::optional<app::Message> on_press,
                                           const theme::UiPalette& p);

/// The master list beside the form, padded 14, following the list settings.
[[nodiscard]] ui::Element master_detail(const app::App& app, ui::Element list, ui::Element form,
                                        const theme::UiPalette& p);

/// The search text trimmed and lower-cased, for containment tests.
[[nodiscard]] std::string search_needle(const app::App& app);
/// Whether the lower-cased `text` contains the needle (an empty needle matches).
[[nodiscard]] bool matches(std::string_view needle, std::string_view text);
/// "31/12/2028", or "—" when absent.
[[nodiscard]] std::string date_or_dash(const std::optional<Date>& d);

/// Whether the texts are equal with ASCII letters compared without case.
[[nodiscard]] bool same_ascii_nocase(std::string_view a, std::string_view b);

inline constexpr std::string_view kNone = "— Aucun —";

}  // namespace melvora::views
