// The read-order test's replies of the records, workshop, settings, rosters and blocks groups.
#include "app/message/blocks.hpp"
#include "app/message/records.hpp"
#include "app/message/rosters.hpp"
#include "app/message/settings.hpp"
#include "app/message/workshop.hpp"
#include "read_order_types.hpp"

namespace melvora::app {
namespace read_order_test {

std::vector<ReplyOfType> records_and_rosters_reply_types() {
    std::vector<ReplyOfType> out;
    collect_reply_types(static_cast<const BlocksMessage*>(nullptr), out);
    collect_reply_types(static_cast<const RostersMessage*>(nullptr), out);
    collect_reply_types(static_cast<const RecordsMessage*>(nullptr), out);
    collect_reply_types(static_cast<const WorkshopMessage*>(nullptr), out);
    collect_reply_types(static_cast<const SettingsMessage*>(nullptr), out);
    return out;
}

}  // namespace read_order_test
}  // namespace melvora::app
