#include "router.hpp"

namespace melvora::demo {

void add_file_routes(Router&) {}

}  // namespace melvora::demo
