// End to end against the demo server, in both themes: a block code the server refuses stays in
// "Code voiture…".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/app.hpp"
#include "window_session.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace typed_input_window {

TEST(TypedInputWindow, ARefusedBlockCodeStaysInItsField) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("typed-input");
    ASSERT_NO_FATAL_FAILURE(s.start());
    const App& app = s.app();
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        // The demo day has a block V12: the server refuses the code, and the field keeps it (in
        // the light theme it still holds what was typed in the dark one).
        ASSERT_TRUE(s.navigate(Screen::VehicleBlocks));
        ASSERT_TRUE(app.block_board) << "the demo has no block board";
        const std::string blocks = "POST /api/networks/" + app.selected_network->to_string() + "/vehicle-blocks";
        if (app.new_block_code.empty()) {
            ASSERT_TRUE(s.type("Code voiture…", "V12"));
        }
        const std::size_t from = s.requests();
        ASSERT_TRUE(s.press("+ Voiture"));
        ASSERT_TRUE(s.wait_for_request(blocks, from));
        ASSERT_TRUE(s.wait_for_answers());
        EXPECT_EQ(app.new_block_code, "V12");
        ASSERT_FALSE(app.toasts.empty());
        EXPECT_EQ(app.toasts.back().kind, ToastKind::Error);
        EXPECT_NE(app.toasts.back().text.find("déjà pris"), std::string::npos) << app.toasts.back().text;
        s.shot(std::string("code-refused-") + theme);
        ASSERT_TRUE(s.close_toasts());
        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.toggle_theme());
        }
    }
}

}  // namespace typed_input_window
}  // namespace melvora::app
