#pragma once
// Create forms of one text ("Code voiture…", "Code service…", the draft's name): what was typed
// stays while the create is on its way and after a refusal; only the create's own accepted reply
// empties the form, and only while it still holds the text that create sent.

#include "app/message/message.hpp"
#include "app/runtime/reply_context.hpp"

namespace melvora::app {

struct App;

/// The form keys the creates are sent under.
inline constexpr const char* kNewBlockForm = "blocks.new";
inline constexpr const char* kNewDutyForm = "duties.new";
inline constexpr const char* kNewDraftForm = "map.new-draft";

/// What the create of form `key` is started within: the form, and the record it creates named by
/// the form's text as sent now (a refusal that lands after the user moved on names it).
[[nodiscard]] Within creating(const App& app, const char* key);

/// `m` is a current reply: when it accepted the create of one of these forms and the form still
/// holds the text it sent, that form is emptied wholly and opened anew. Anything else changes
/// nothing.
void empty_created_form(App& app, const Message& m);

}  // namespace melvora::app
