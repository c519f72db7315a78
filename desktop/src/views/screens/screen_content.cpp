#include "views/screens/screen_content.hpp"

#include "views/common/blocks.hpp"

namespace melvora::views {

namespace {

/// A screen whose own view has not been built yet.
ui::Element placeholder(app::Screen s, const theme::UiPalette& p) {
    return empty_state(app::screen_icon_name(s), app::screen_title(s), app::screen_subtitle(s), p);
}

}  // namespace

ui::Element screen_content(const app::App& app, const theme::UiPalette& p) {
    switch (app.screen) {
        default:
            return placeholder(app.screen, p);
    }
}

}  // namespace melvora::views
