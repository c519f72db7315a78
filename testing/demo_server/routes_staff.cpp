#include "router.hpp"

namespace melvora::demo {

void add_staff_routes(Router&) {}

}  // namespace melvora::demo
