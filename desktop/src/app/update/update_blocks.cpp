// Vehicle blocks.
#include "app/state/app.hpp"
#include "app/message/blocks.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_blocks(App& app, Message m) {
    return m.visit<BlocksMessage>(
        Arms{
            [&](VehicleBlocksLoaded& x) {
                if (x.key.network != app.selected_network || x.key.day != app.selected_date ||
                    x.key.line != app.block_line_filter)
                    return Task::none();
                store(app, x.result, app.block_board, OnError::Report);
                return Task::none();
            },
            [&](SelectBlockLineFilter& x) {
                app.block_line_filter = x.id;
                return app.reload_screen();
            },
            no_arm,
        });
}

}  // namespace melvora::app
