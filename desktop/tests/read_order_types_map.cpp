// The read-order test's replies of the map, appearance, navigation, session, payroll and results groups.
#include "app/message/appearance.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/results.hpp"
#include "app/message/session.hpp"
#include "read_order_types.hpp"

namespace melvora::app {
namespace read_order_test {

// Builds one flat vector of sample replies from six message variants: each call appends to the
// same `out`, one entry per alternative, so entries follow the call order, then the order of
// alternatives within each variant.
std::vector<ReplyOfType> map_and_shell_reply_types() {
    std::vector<ReplyOfType> out;
    // The null pointer only carries the variant's type, from which `Ts` is deduced; the parameter
    // is unnamed and never dereferenced, so no message has to exist.
    collect_reply_types(static_cast<const AppearanceMessage*>(nullptr), out);
    collect_reply_types(static_cast<const NavigationMessage*>(nullptr), out);
    collect_reply_types(static_cast<const SessionMessage*>(nullptr), out);
    collect_reply_types(static_cast<const MapMessage*>(nullptr), out);
    collect_reply_types(static_cast<const PayrollMessage*>(nullptr), out);
    collect_reply_types(static_cast<const ResultsMessage*>(nullptr), out);
    return out;
}

}  // namespace read_order_test
}  // namespace melvora::app
