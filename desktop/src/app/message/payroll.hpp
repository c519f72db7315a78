#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

struct SelectPayrollTab {
    PayrollTab tab{};
};
struct PayrollRulesLoaded {
    api::ApiResult<PayrollData> result;
};
struct ExportPayrollCsv {};
struct PayrollRuleFieldChanged {
    std::string key;
    std::string text;
};
struct SetLeaveCountSaturdays {
    bool value = false;
};
struct SavePayrollRules {
    [[nodiscard]] Confirms op() const { return Confirms::of("payroll.rules"); }
};
struct LeaveBalanceChanged {
    std::string text;
    Uuid driver_id;
    bool carried_over = false;
};
struct SaveLeaveBalances {
    [[nodiscard]] Confirms op() const { return Confirms::of("payroll.leave-balances"); }
};
/// A save of the rules (`rules`) or of the balances answered: the form's edits go only on success.
struct PayrollSaved {
    bool rules = false;
    api::ApiResult<std::string> result;
    /// The rules refused after the allowances were saved.
    std::optional<BatchPart> part{};
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result && part) return WriteOutcome::failed_in(result.error(), *part);
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(*result);
    }
};

/// The 9 messages of this group, in declaration order.
using PayrollMessage = std::variant<
    SelectPayrollTab,
    PayrollRulesLoaded,
    ExportPayrollCsv,
    PayrollRuleFieldChanged,
    SetLeaveCountSaturdays,
    SavePayrollRules,
    LeaveBalanceChanged,
    SaveLeaveBalances,
    PayrollSaved>;

template <class T>
    requires is_alternative_v<T, PayrollMessage>
struct message_group_of<T> : group_member<T, PayrollMessage, MessageGroup::Payroll> {};

struct App;
class Task;
/// The update step of this group, in `app/update/payroll/payroll.cpp`.
Task update_payroll(App& app, Message m);

}  // namespace melvora::app
