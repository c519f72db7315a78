#include "router.hpp"

namespace melvora::demo {

void add_workshop_routes(Router&) {}

}  // namespace melvora::demo
