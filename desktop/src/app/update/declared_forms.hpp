/*
 * Describes each editable record type as a struct of types, constants and static functions, so
 * that generic code can take the struct as a template argument instead of being written once per
 * screen. The structs hold no state: the open form and the collection belong to App and are
 * reached through references. Each walk visits the structs at compile time in tuple order, and a
 * lookup by collection name is a walk that runs its callback on the first match. A new declaration
 * takes part in both only once it is added to the tuple, and it must meet the DeclaredForm
 * constraint to compile.
 */
#pragma once
/// The declared forms of the record screens, the settings, the day planning and the workshop: each
/// one's fields, collection and write (see declared_form.hpp). `DeclaredForms` lists them all; the
/// generic tests walk it.

#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "app/message/day_planning.hpp"
#include "app/message/records.hpp"
#include "app/message/settings.hpp"
#include "app/state/day_state.hpp"
#include "app/message/workshop.hpp"
#include "app/update/declared_form.hpp"

namespace melvora::app {

/// The members every declaration names the same way.
#define MELVORA_DECLARED_FORM(R, F)                                        \
    using Record = R;                                                            \
    using FormType = F;                                                          \
    [[nodiscard]] static std::span<const FormField<R, F>> fields();              \
    [[nodiscard]] static F& form(App& app);                                      \
    [[nodiscard]] static RecordList<R>& list(App& app);                          \
    [[nodiscard]] static std::string name(const R& r);                           \
    [[nodiscard]] static R fresh(const App& app, Date day);                      \
    [[nodiscard]] static F blank(const App& app);                                \
    [[nodiscard]] static bool check(const App& app, const F& f, Date day, R& r, FormReader& in); \
    [[nodiscard]] static WriteJob save(const App& app, R r, bool existing); \
    [[nodiscard]] static Task load(const App& app)

// The pattern the other declarations follow: the macro supplies the signatures, the aliases name
// the messages of this record, and the constants hold what differs as plain data. Loaded is a
// tuple even for a single message, so code that unpacks it works the same for records that arrive
// by two.
struct DriverDecl {
    // The macro's last declaration, load, has no semicolon of its own; the one written here ends
    // it. The macro only declares, so each function still needs a definition in a source file.
    MELVORA_DECLARED_FORM(Driver, DriverForm);
    using Loaded = std::tuple<DriversLoaded>;
    using Edit = DriverFieldChanged;
    using Select = SelectDriver;
    using Save = SaveDriver;
    using Delete = DeleteDriver;
    // Compared whole, and case-sensitively, by with_declared_form. It has to differ from every
    // other key in DeclaredForms, since the first match wins and a later duplicate would not be
    // reached.
    static constexpr std::string_view key = "drivers";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::New;
    // French text for the user, unlike key, which is an identifier: rewording this one leaves the
    // lookup unaffected.
    static constexpr std::string_view kind = "Conducteur";
};
struct VehicleDecl {
    MELVORA_DECLARED_FORM(Vehicle, VehicleForm);
    using Loaded = std::tuple<VehiclesLoaded>;
    using Edit = VehicleFieldChanged;
    using Select = SelectVehicle;
    using Save = SaveVehicle;
    using Delete = DeleteVehicle;
    static constexpr std::string_view key = "vehicles";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::New;
    static constexpr std::string_view kind = "Véhicule";
};
struct CustomerDecl {
    MELVORA_DECLARED_FORM(Customer, CustomerForm);
    using Loaded = std::tuple<CustomersLoaded>;
    using Edit = CustomerFieldChanged;
    using Select = SelectCustomer;
    using Save = SaveCustomer;
    using Delete = DeleteCustomer;
    static constexpr std::string_view key = "customers";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::New;
    static constexpr std::string_view kind = "Client";
};
struct SubcontractorDecl {
    MELVORA_DECLARED_FORM(Subcontractor, SubcontractorForm);
    using Loaded = std::tuple<SubcontractorsLoaded>;
    using Edit = SubcontractorFieldChanged;
    using Select = SelectSubcontractor;
    using Save = SaveSubcontractor;
    using Delete = DeleteSubcontractor;
    static constexpr std::string_view key = "subcontractors";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::New;
    static constexpr std::string_view kind = "Sous-traitant";
    // An extra that the macro does not declare and no other declaration here has. Code
    // instantiated for every declaration must test for it first, since an unconditional call would
    // not compile for the others.
    static void confirmed(App& app, const Subcontractor& s);
};
struct SegmentDecl {
    MELVORA_DECLARED_FORM(Segment, SegmentForm);
    using Loaded = std::tuple<SegmentsLoaded>;
    using Edit = SegmentFieldChanged;
    using Select = SelectSegment;
    using Save = SaveSegment;
    using Delete = DeleteSegment;
    static constexpr std::string_view key = "segments";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::New;
    static constexpr std::string_view kind = "Service";
};
struct QuoteDecl {
    // Quotes, contracts and work orders share the general Form type, so a form's type alone does
    // not tell which declaration it belongs to; the declaration has to be passed along as the
    // template argument.
    MELVORA_DECLARED_FORM(Quote, Form);
    using Loaded = std::tuple<QuotesLoaded>;
    using Edit = QuoteFieldChanged;
    using Select = SelectQuote;
    using Save = SaveQuote;
    using Delete = DeleteQuote;
    static constexpr std::string_view key = "quotes";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::New;
    static constexpr std::string_view kind = "Devis";
    // Declared for quotes alone, so generic code has to test that the member exists before it
    // walks the list.
    static constexpr std::string_view filled_by_server[] = {"number"};
};
struct ContractDecl {
    MELVORA_DECLARED_FORM(ServiceContract, Form);
    using Loaded = std::tuple<ContractsLoaded>;
    using Edit = ContractFieldChanged;
    using Select = SelectContract;
    using Save = SaveContract;
    using Delete = DeleteContract;
    static constexpr std::string_view key = "contracts";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::New;
    static constexpr std::string_view kind = "Contrat";
};
// Two messages can bring this collection. SettingsDataLoaded is also listed by
// VehicleCategoryDecl, so code that starts from a message must allow for more than one declaration
// matching it.
struct EstablishmentDecl {
    MELVORA_DECLARED_FORM(Establishment, EstablishmentForm);
    using Loaded = std::tuple<SettingsDataLoaded, EstablishmentsLoaded>;
    using Edit = EstablishmentFieldChanged;
    using Select = SelectEstablishment;
    using Save = SaveEstablishment;
    using Delete = DeleteEstablishment;
    static constexpr std::string_view key = "establishments";
    // Establishments, vehicle categories, maintenance plans and parts choose SavedToItsId; the
    // other nine declarations choose New.
    static constexpr WhenUnlisted unlisted = WhenUnlisted::SavedToItsId;
    static constexpr std::string_view kind = "Établissement";
};
struct VehicleCategoryDecl {
    MELVORA_DECLARED_FORM(VehicleCategory, VehicleCategoryForm);
    using Loaded = std::tuple<SettingsDataLoaded, VehicleCategoriesLoaded>;
    using Edit = VehicleCategoryFieldChanged;
    using Select = SelectVehicleCategory;
    using Save = SaveVehicleCategory;
    using Delete = DeleteVehicleCategory;
    static constexpr std::string_view key = "vehicle-categories";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::SavedToItsId;
    static constexpr std::string_view kind = "Catégorie";
};

/// The operations log's incidents (defined in day_planning/incident_form.cpp).
struct IncidentDecl {
    MELVORA_DECLARED_FORM(Incident, IncidentForm);
    using Loaded = std::tuple<IncidentsLoaded>;
    using Edit = IncidentFieldChanged;
    using Select = SelectIncident;
    using Save = SaveIncident;
    using Delete = DeleteIncident;
    static constexpr std::string_view key = "incidents";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::New;
    static constexpr std::string_view kind = "Incident";
    // Only incidents word this themselves, so generic code needs a text of its own for the other
    // declarations.
    static constexpr std::string_view refusal = "Valeur illisible, incident non enregistré";
};
struct WorkOrderDecl {
    MELVORA_DECLARED_FORM(WorkOrder, Form);
    using Loaded = std::tuple<WorkshopLoaded>;
    using Edit = WorkOrderFieldChanged;
    using Select = SelectWorkOrder;
    using Save = SaveWorkOrder;
    using Delete = DeleteWorkOrder;
    static constexpr std::string_view key = "work-orders";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::New;
    static constexpr std::string_view kind = "Ordre de travail";
    // WorkOrderDecl::check does not ask for a title, so name can give an empty string. Maintenance
    // plans, whose check asks for nothing either, are the other declaration with such a text.
    static constexpr std::string_view unnamed = "Nouvel ordre de travail";
};
struct MaintenancePlanDecl {
    MELVORA_DECLARED_FORM(MaintenancePlan, MaintenancePlanForm);
    using Loaded = std::tuple<MaintenancePlansLoaded>;
    using Edit = MaintenancePlanFieldChanged;
    using Select = SelectMaintenancePlan;
    using Save = SaveMaintenancePlan;
    using Delete = DeleteMaintenancePlan;
    static constexpr std::string_view key = "maintenance-plans";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::SavedToItsId;
    static constexpr std::string_view kind = "Plan d'entretien";
    static constexpr std::string_view unnamed = "Nouveau plan d'entretien";
};
// WorkshopLoaded is shared with WorkOrderDecl, while PartsLoaded is listed here alone.
struct PartDecl {
    MELVORA_DECLARED_FORM(Part, PartForm);
    using Loaded = std::tuple<WorkshopLoaded, PartsLoaded>;
    using Edit = PartFieldChanged;
    using Select = SelectPart;
    using Save = SavePart;
    using Delete = DeletePart;
    static constexpr std::string_view key = "parts";
    static constexpr WhenUnlisted unlisted = WhenUnlisted::SavedToItsId;
    static constexpr std::string_view kind = "Pièce";
};

#undef MELVORA_DECLARED_FORM

/// Every declared form.
using DeclaredForms = std::tuple<DriverDecl, VehicleDecl, CustomerDecl, SubcontractorDecl, SegmentDecl, QuoteDecl,
                                 ContractDecl, EstablishmentDecl, VehicleCategoryDecl, IncidentDecl, WorkOrderDecl,
                                 MaintenancePlanDecl, PartDecl>;

/// `f.template operator()<D>()` for every declared form.
template <class F>
void each_declared_form(F&& f) {
    // The null tuple pointer serves only to deduce Ds and is not dereferenced, so no declaration
    // is ever constructed. The comma fold runs left to right: DriverDecl first, PartDecl last.
    [&]<class... Ds>(const std::tuple<Ds...>*) {
        (
            [&] {
                // A fold takes an expression, so the assertion sits in a lambda called on the
                // spot. A declaration that lacks a required member stops the build here, with its
                // type named.
                static_assert(DeclaredForm<Ds>);
                // The declaration cannot be deduced from an argument, hence the explicit call with
                // the template keyword. What f returns is dropped.
                f.template operator()<Ds>();
            }(),
            ...);
    }(static_cast<const DeclaredForms*>(nullptr));
}

/// `f.template operator()<D>()` for the declared form whose collection is `resource`; false for none.
template <class F>
bool with_declared_form(std::string_view resource, F&& f) {
    bool found = false;
    each_declared_form([&]<class D>() {
        // The fold cannot be left early, so after a match the remaining entries are still visited
        // and fail on found. For "vehicles", DriverDecl is compared and passed over, VehicleDecl
        // runs f, and the other eleven do nothing.
        if (!found && D::key == resource) {
            found = true;
            // The key is known only at run time, so f is instantiated for every declaration though
            // at most one call runs: its body must compile for all of them.
            f.template operator()<D>();
        }
    });
    // Tells that a collection matched, not that f succeeded. A full write key such as
    // "drivers:<id>" gives false, so the caller must cut it down to "drivers" first.
    return found;
}

/// How a toast names the record of the write key `record` ("drivers:<id>"): "Conducteur « DUPONT
/// Jean »" for a listed record of a declared collection, empty otherwise.
[[nodiscard]] std::string declared_record_name(App& app, std::string_view record);

}  // namespace melvora::app
