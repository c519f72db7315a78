// The read-order test's replies of the day planning, graph and duties groups.
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "read_order_types.hpp"

namespace melvora::app {
namespace read_order_test {

std::vector<ReplyOfType> day_graph_and_duties_reply_types() {
    std::vector<ReplyOfType> out;
    collect_reply_types(static_cast<const DayPlanningMessage*>(nullptr), out);
    collect_reply_types(static_cast<const GraphMessage*>(nullptr), out);
    collect_reply_types(static_cast<const DutiesMessage*>(nullptr), out);
    return out;
}

}  // namespace read_order_test
}  // namespace melvora::app
