// The incident form of the operations log, declared once: its fields, its collection and its write.
#include <array>

#include "app/state/day_state.hpp"
#include "app/tasks/day_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/declared_forms.hpp"
#include "text/format.hpp"

namespace melvora::app {

namespace ff = form_fields;

namespace {

/// The kind chosen in its pick list; blank reads as a delay.
constexpr FormField<Incident, IncidentForm> incident_kind() {
    using Field = FormField<Incident, IncidentForm>;
    return Field{"kind", {}, Field::Kind::Choice, 0, 0, nullptr,
                 [](const Field& d, const Refill& put, IncidentForm& f, const Incident& i) { put(d.key, f.kind, i.kind); },
                 [](const Field& d, FormReader& in, const IncidentForm& f, Incident& i) {
                     in.choice(d.key, f.kind.empty() ? std::string("Delay") : f.kind, i.kind);
                 }};
}

}  // namespace

std::span<const FormField<Incident, IncidentForm>> IncidentDecl::fields() {
    // A time or delay left as shown goes back as loaded (seconds included); blank is 08:00 and no delay.
    static constexpr auto table = std::to_array<FormField<Incident, IncidentForm>>({
        ff::time<&IncidentForm::time, &Incident::time>("time", "Heure", 8 * 3600),
        ff::whole<&IncidentForm::delay, &Incident::delayMinutes>("delay", "Retard (min)"),
        ff::typed<&IncidentForm::desc, &Incident::description>("desc"),
        ff::text<&IncidentForm::answer, &Incident::answer>("answer"),
        incident_kind(),
        ff::choice<&IncidentForm::driver, &Incident::driverId>("driver"),
        ff::choice<&IncidentForm::vehicle, &Incident::vehicleId>("vehicle"),
        ff::choice<&IncidentForm::closed, &Incident::closed>("closed"),
    });
    return table;
}
IncidentForm& IncidentDecl::form(App& app) { return app.day_screen->incident_form; }
RecordList<Incident>& IncidentDecl::list(App& app) { return app.incidents; }
/// "08:30 Porte arrière": its time and description, as the log lists it.
std::string IncidentDecl::name(const Incident& i) {
    const std::string description = trimmed(i.description);
    return text::format_hhmm(i.time) + (description.empty() ? "" : " " + description);
}
Incident IncidentDecl::fresh(const App&, Date day) {
    Incident i;
    i.date = day;
    return i;
}
IncidentForm IncidentDecl::blank(const App&) { return {}; }
bool IncidentDecl::check(const App&, const IncidentDecl::FormType&, Date, Incident&, FormReader&) { return true; }
WriteJob IncidentDecl::save(const App& app, Incident i, bool existing) { return task_save_incident(app.api, std::move(i), existing); }
Task IncidentDecl::load(const App& app) { return task_load_incidents(app.api); }

}  // namespace melvora::app
