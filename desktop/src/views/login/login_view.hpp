#pragma once
/// The login screen shown while nobody is logged in.

#include "app/state/app.hpp"
#include "theme/palette.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element login_view(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
