// Create forms emptied by their own accepted reply.
#include "app/update/create_forms.hpp"

#include <string>
#include <string_view>

#include "app/state/app.hpp"
#include "app/update/form_text.hpp"
#include "app/update/record_writes.hpp"

namespace melvora::app {

namespace {

struct CreateForm {
    const char* key;
    /// The form's text, as the screen shows it.
    const std::string& (*text)(const App&);
    /// Empties the text.
    void (*clear)(App&);
    /// What the record created is called in a refusal.
    const char* noun;
};

constexpr CreateForm kCreateForms[] = {
    {kNewBlockForm, [](const App& a) -> const std::string& { return a.read(a.new_block_code); },
     [](App& a) { a.drop(a.new_block_code); }, "Voiture"},
    {kNewDutyForm, [](const App& a) -> const std::string& { return a.read(a.new_duty_code); },
     [](App& a) { a.drop(a.new_duty_code); }, "Service"},
    {kNewDraftForm, [](const App& a) -> const std::string& { return a.draft_name; }, [](App& a) { a.draft_name.clear(); },
     "Brouillon"},
};

/// The record form `f` creates from its text as it is now.
std::string created_record(const App& app, const CreateForm& f) { return named(f.noun, trimmed(f.text(app))); }

}  // namespace

Within creating(const App& app, const char* key) {
    for (const CreateForm& f : kCreateForms)
        if (std::string_view(f.key) == key) return Within{}.form(key).naming(created_record(app, f));
    return Within{}.form(key);
}

void empty_created_form(App& app, const Message& m) {
    const ReplyContext* c = m.context();
    const std::optional<WriteOutcome> outcome = m.write_outcome();
    if (!c || !c->form || !outcome || outcome->error) return;
    for (const CreateForm& f : kCreateForms) {
        if (c->form->first != std::string_view(f.key)) continue;
        // Typed over since it was sent: the text is the user's next record.
        if (c->what != created_record(app, f)) continue;
        f.clear(app);
        app.open_form(f.key);
    }
}

}  // namespace melvora::app
