#pragma once
// Create forms of one text ("Code voiture…", "Code service…", the draft's name): what was typed
// stays while the create is on its way and after a refusal; only the create's own accepted reply
// empties the form.

#include "app/message/message.hpp"

namespace melvora::app {

struct App;

/// The form keys the creates are sent under (`Within{}.form(key)`).
inline constexpr const char* kNewBlockForm = "blocks.new";
inline constexpr const char* kNewDutyForm = "duties.new";
inline constexpr const char* kNewDraftForm = "map.new-draft";

/// `m` is a current reply: when it accepted the create of one of these forms, that form is
/// emptied wholly and opened anew. Anything else changes nothing.
void empty_created_form(App& app, const Message& m);

}  // namespace melvora::app
