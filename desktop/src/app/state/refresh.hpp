#pragma once
/// The user's refresh of the screen shown (F5, the screen's refresh button).

#include "app/state/app.hpp"

namespace melvora::app {

/// The screen's loads, and the reads that waiting writes wait for whose last try failed where the
/// screen's reload does not read them (another network or day shown, another screen).
[[nodiscard]] Task refresh_screen(App& app);

}  // namespace melvora::app
