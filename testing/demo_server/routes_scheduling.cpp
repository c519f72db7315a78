#include "router.hpp"

namespace melvora::demo {

void add_scheduling_routes(Router&) {}

}  // namespace melvora::demo
