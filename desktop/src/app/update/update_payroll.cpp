// Payroll.
#include "app/state/app.hpp"
#include "app/message/payroll.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_payroll(App& app, Message m) {
    return m.visit<PayrollMessage>(
        Arms{
            [&](PayrollRulesLoaded& x) {
                app.loading = false;
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.payroll = std::move(x.result->month);
                app.payroll_year = std::move(x.result->year);
                app.leave_balances = std::move(x.result->leave_balances);
                app.allowance_rules = std::move(x.result->allowance_rules);
                return Task::none();
            },
            no_arm,
        });
}

}  // namespace melvora::app
