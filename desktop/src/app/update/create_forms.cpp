// Create forms emptied by their own accepted reply.
#include "app/update/create_forms.hpp"

#include <string>
#include <string_view>

#include "app/state/app.hpp"

namespace melvora::app {

namespace {

struct CreateForm {
    const char* key;
    std::string ScreenState::*text;
};

constexpr CreateForm kCreateForms[] = {
    {kNewBlockForm, &ScreenState::new_block_code},
    {kNewDutyForm, &ScreenState::new_duty_code},
    {kNewDraftForm, &ScreenState::draft_name},
};

}  // namespace

void empty_created_form(App& app, const Message& m) {
    const ReplyContext* c = m.context();
    const std::optional<WriteOutcome> outcome = m.write_outcome();
    if (!c || !c->form || !outcome || outcome->error) return;
    for (const CreateForm& f : kCreateForms) {
        if (c->form->first != std::string_view(f.key)) continue;
        (app.*f.text).clear();
        app.open_form(f.key);
    }
}

}  // namespace melvora::app
