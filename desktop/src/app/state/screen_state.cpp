// Every boxed screen state is instantiated here, with its complete type:
//   #include "app/state/<screen>_state.hpp"
//   template class ScreenBox<ScreenXState>;
#include "app/state/screen_state.hpp"

#include "app/state/blocks_state.hpp"
#include "app/state/day_state.hpp"
#include "app/state/graph_state.hpp"
#include "app/state/map_state.hpp"
#include "app/state/records_state.hpp"
#include "app/state/rosters_state.hpp"
#include "app/state/screen_box_impl.hpp"
#include "app/state/settings_state.hpp"

namespace melvora::app {

template class ScreenBox<MapScreenState>;
template class ScreenBox<DayScreenState>;
template class ScreenBox<RecordsScreenState>;
template class ScreenBox<GraphScreenState>;
template class ScreenBox<BlocksScreenState>;
template class ScreenBox<SettingsScreenState>;
template class ScreenBox<RostersScreenState>;

}  // namespace melvora::app
