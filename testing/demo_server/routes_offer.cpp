#include "router.hpp"

namespace melvora::demo {

void add_offer_routes(Router&) {}

}  // namespace melvora::demo
