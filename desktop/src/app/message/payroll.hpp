#pragma once
/// Messages of one group; see message.hpp for the whole enumeration.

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
struct SavePayrollRules {};
struct LeaveBalanceChanged {
    std::string text;
    Uuid driver_id;
    bool carried_over = false;
};
struct SaveLeaveBalances {};

/// The 8 messages of this group, in declaration order.
using PayrollMessage = std::variant<
    SelectPayrollTab,
    PayrollRulesLoaded,
    ExportPayrollCsv,
    PayrollRuleFieldChanged,
    SetLeaveCountSaturdays,
    SavePayrollRules,
    LeaveBalanceChanged,
    SaveLeaveBalances>;

}  // namespace melvora::app
