#include "router.hpp"

namespace melvora::demo {

void add_operations_routes(Router&) {}

}  // namespace melvora::demo
