#pragma once
/// The work rules of the duty board as the form shows them, and the rules read back from the form.

#include <string>
#include <string_view>

#include "app/state/screen_state.hpp"
#include "app/update/form_text.hpp"
#include "records/staff.hpp"

namespace melvora::app {

/// The form's texts for loaded rules: hours with one decimal, whole minutes, days.
[[nodiscard]] WorkRulesForm work_rules_texts(const WorkRulesDto& rules);
/// The rules to send: each field edited in the form replaces its rule, the others keep the loaded
/// value, and so does a blank field. Hours: "," read as ".", not trimmed; minutes and days:
/// trimmed whole numbers. Edited text that does not read (not finite, or out of the 32-bit range
/// once converted) keeps the loaded value and is named in `reader`.
[[nodiscard]] WorkRulesDto work_rules_from_form(const WorkRulesDto& loaded, const WorkRulesForm& form,
                                                FormReader& reader);
/// The text of one form key, or none for an unknown key.
[[nodiscard]] std::string* work_rule_text(WorkRulesForm& form, std::string_view key);

}  // namespace melvora::app
