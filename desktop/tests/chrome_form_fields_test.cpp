/*
 * Checks how form widgets turn what the user types, ticks or picks into application messages, and
 * how list entries and buttons look. Typed input goes through a constructor bound to a key or a
 * row, and the text must arrive unchanged. Picked input arrives as the label shown in the list,
 * and a resolver searches the loaded data for the entry with that label, so the label functions
 * and the resolvers have to agree character for character. The message types are walked through
 * tuples, and the resolvers through a table run against one shared set of sample lists.
 */
#include "app/chrome/form_fields.hpp"
#include "app/message/groups.hpp"
#include "test_ids.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace melvora::app {
namespace {

Uuid uuid_n(int n) { return test::numbered_uuid(n); }

/// Every keyed text message, then every keyed flag message.
using TextForms = std::tuple<
    QuoteFieldChanged, SegmentFieldChanged, ContractFieldChanged, LineFieldChanged, TravelTimeRuleFieldChanged,
    LinkTrackFieldChanged, StopFieldChanged, DriverFieldChanged, VehicleFieldChanged, CustomerFieldChanged,
    SubcontractorFieldChanged, CostingFieldChanged, RenumberFieldChanged, TripFormFieldChanged, RegimeFieldChanged,
    VehicleBlockFieldChanged, WorkRuleFieldChanged, DutyFieldChanged, PayrollRuleFieldChanged,
    SegmentChainFieldChanged, IncidentFieldChanged, PtaFieldChanged, UnavailabilityFieldChanged,
    UserAccountFieldChanged, VehicleCategoryFieldChanged, EstablishmentFieldChanged, PartFieldChanged,
    MaintenancePlanFieldChanged, WorkOrderFieldChanged>;
using FlagForms = std::tuple<ToggleLineFlag, ToggleStopFlag, ToggleDriverAppFeature>;

// Accepts lower-case ASCII letters, digits and inner underscores. An empty key is refused before
// front() and back() are called, which need at least one character. "price_ht" passes; "_price",
// "priceHt" and any accented letter do not.
bool snake_case(std::string_view k) {
    if (k.empty() || k.front() == '_' || k.back() == '_') return false;
    for (char c : k) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

TEST(FormFields, EveryKeyReachesItsOwnFormsMessageAsTyped) {
    // Each key of each form, with an empty text and a text with its spaces: the message is the
    // form's own, with that key and that text untouched. Line and stop fields declare the text
    // before the key; the callback must not swap them.
    const std::string typed[] = {std::string(), std::string("  12,5 "), std::string("Gare\tCentrale")};
    // The message type travels in an empty `type_identity`, so the lambda can deduce M without
    // needing a message. A failed ASSERT leaves only this lambda call: the form's remaining keys
    // are skipped, but the next form is still checked.
    auto check_text = [&]<class M>(std::type_identity<M>) {
        // The set is made anew for each form, because a key has to be unique only within its own
        // form; "notes" and "code" both occur in more than one.
        std::set<std::string_view> seen;
        for (std::string_view key : FieldKeys<M>::keys) {
            EXPECT_TRUE(snake_case(key)) << key;
            EXPECT_TRUE(seen.insert(key).second) << "key used twice in one form: " << key;
            for (const std::string& t : typed) {
                const Message m = field_text<M>(std::string(key))(t);
                const M* got = m.get_if<M>();
                ASSERT_NE(got, nullptr) << key;
                EXPECT_EQ(got->key, key);
                EXPECT_EQ(got->text, t);
            }
        }
    };
    // The default-made tuple serves only to list the types: the fold calls `check_text` once for
    // each element's type and ignores its value. A message type is covered here only if it is
    // listed in TextForms, and it must be default-constructible.
    std::apply([&](auto... m) { (check_text(std::type_identity<decltype(m)>{}), ...); }, TextForms{});

    auto check_flag = [&]<class M>(std::type_identity<M>) {
        std::set<std::string_view> seen;
        for (std::string_view key : FieldKeys<M>::keys) {
            EXPECT_TRUE(snake_case(key)) << key;
            EXPECT_TRUE(seen.insert(key).second) << key;
            // Both states are sent, so a constructor that fixed the value or inverted it would
            // fail for at least one of them.
            for (bool state : {false, true}) {
                const Message m = field_flag<M>(std::string(key))(state);
                ASSERT_NE(m.get_if<M>(), nullptr) << key;
                EXPECT_EQ(m.get_if<M>()->key, key);
                EXPECT_EQ(m.get_if<M>()->value, state);
            }
        }
    };
    std::apply([&](auto... m) { (check_flag(std::type_identity<decltype(m)>{}), ...); }, FlagForms{});

    // The same key in two forms: two messages.
    EXPECT_TRUE(field_text<CustomerFieldChanged>("notes")("x").is<CustomerFieldChanged>());
    // The key text is the same as in the line above, so only the template argument can decide
    // which form receives the input.
    EXPECT_TRUE(field_text<DriverFieldChanged>("notes")("x").is<DriverFieldChanged>());
    EXPECT_TRUE(field_text<StopFieldChanged>("code")("x").is<StopFieldChanged>());
    EXPECT_TRUE(field_text<LineFieldChanged>("code")("x").is<LineFieldChanged>());
    // Membership means the whole key: "price" is the beginning of "price_ht" but is not a key
    // itself.
    EXPECT_TRUE(is_field_key<QuoteFieldChanged>("price_ht"));
    EXPECT_FALSE(is_field_key<QuoteFieldChanged>("price"));
}

TEST(FormFields, RowInputsCarryTheirRow) {
    // The first row is used on purpose: index 0 is a real row and must reach the message as such.
    const Message first = trip_stop_time_field(0)("07:15");
    EXPECT_EQ(first.get_if<TripStopTimeChanged>()->index, 0u);
    EXPECT_EQ(first.get_if<TripStopTimeChanged>()->text, "07:15");

    for (const char* key : {"start", "end", "reason"}) {
        // The constructor takes the key before the row id, and the message must hold both next to
        // the untouched text, here a single space.
        const Message m = actual_field(key, uuid_n(3))(" ");
        const auto* a = m.get_if<ActualFieldChanged>();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->key, key);
        EXPECT_EQ(a->text, " ");
        EXPECT_EQ(a->row_id, uuid_n(3));
    }
    // The same driver has two balance inputs that differ only in this flag, so both values are
    // tried.
    for (bool carried : {false, true}) {
        const Message m = leave_balance_field(uuid_n(4), carried)("2,5");
        EXPECT_EQ(m.get_if<LeaveBalanceChanged>()->carried_over, carried);
        EXPECT_EQ(m.get_if<LeaveBalanceChanged>()->driver_id, uuid_n(4));
        EXPECT_EQ(m.get_if<LeaveBalanceChanged>()->text, "2,5");
    }
    // An emptied input still makes a message; otherwise clearing the field would never reach the
    // application.
    const Message crew = crew_service_field(uuid_n(5))("");
    EXPECT_EQ(crew.get_if<CrewServiceChanged>()->trip_id, uuid_n(5));
    EXPECT_EQ(crew.get_if<CrewServiceChanged>()->text, "");
}

TEST(FormFields, Constructors) {
    // `wrap` adapts a widget's value to its message: a text or flag goes into the message's single
    // field, spaces included, and a value that is already the message passes through, as with
    // StopKindChosen below.
    EXPECT_EQ(wrap<ServerUrlChanged>()(std::string(" https://x/ ")).get_if<ServerUrlChanged>()->text,
              " https://x/ ");
    EXPECT_EQ(wrap<SelectQuoteStatus>()(std::string("Sent")).get_if<SelectQuoteStatus>()->text, "Sent");
    const Message kind = wrap<StopKindChosen>()(StopKindChosen{"1", "Dépôt"});
    EXPECT_EQ(kind.get_if<StopKindChosen>()->value, "1");
    EXPECT_EQ(kind.get_if<StopKindChosen>()->label, "Dépôt");
    EXPECT_TRUE(wrap<SetDriverActive>()(true).get_if<SetDriverActive>()->value);
    EXPECT_EQ(wrap<SelectBasemap>()(Basemap::Esri).get_if<SelectBasemap>()->basemap, Basemap::Esri);
    // The choice is kept whole, so the id travels with the displayed name and no search by label
    // is needed for networks.
    const Message picked = wrap<NetworkPicked>()(NetworkChoice{"Réseau 2026", uuid_n(7)});
    EXPECT_EQ(picked.get_if<NetworkPicked>()->choice.id, uuid_n(7));
    // The switch's new state is dropped: true and false both give the same toggle message, and the
    // handler flips the stored setting itself.
    for (bool state : {false, true}) EXPECT_TRUE(compact_mode_toggle()(state).is<ToggleCompactMode>());
}

TEST(FormFields, Labels) {
    Part p;
    p.reference = "F-12";
    p.name = "Filtre";
    // The stock is written in its shortest form, without padding: 3 rather than 3.0, and 0.0001
    // without an exponent. This text is also what `resolve_issue_part` compares, so a change of
    // format affects the search too.
    const std::pair<double, const char*> stocks[] = {
        {2.5, "F-12 — Filtre (stock 2.5)"},
        {3, "F-12 — Filtre (stock 3)"},
        {0, "F-12 — Filtre (stock 0)"},
        {0.0001, "F-12 — Filtre (stock 0.0001)"},
        {-1.25, "F-12 — Filtre (stock -1.25)"},
    };
    for (const auto& [stock, label] : stocks) {
        p.stock = stock;
        EXPECT_EQ(part_label(p), label);
    }
    Segment s;
    s.code = "S1";
    s.label = "Collège";
    // Times are seconds from midnight and may be negative: 7 × 3600 + 5 × 60 = 25500 shows as
    // 07:05, and -300 as -00:05, with the sign in front of the hours.
    s.departureTime = 7 * 3600 + 5 * 60;
    s.arrivalTime = -300;
    EXPECT_EQ(segment_label(s), "S1 — Collège (07:05–-00:05)");
    ServiceContract c;
    c.number = "M-2026";
    c.title = "Scolaire";
    EXPECT_EQ(contract_label(c), "M-2026 — Scolaire");
    VehicleCategory cat;
    cat.name = "Midi";
    cat.seats = 35;
    EXPECT_EQ(category_seats_label(cat), "Midi (35 pl.)");
    // The long name is tried untouched, then as an empty text. Both must give the short name
    // alone, with no dangling dash.
    LineDto line;
    line.shortName = "12";
    EXPECT_EQ(line_label(line), "12");
    line.longName = "";
    EXPECT_EQ(line_label(line), "12");
    line.longName = "Gare – Lycée";
    EXPECT_EQ(line_label(line), "12 — Gare – Lycée");
}

/// The loaded lists that the resolvers search.
App lists() {
    App app;
    Customer mairie;
    mairie.id = uuid_n(1);
    mairie.name = "Mairie";
    // Copied to get the same name under another id, which makes a search by name ambiguous.
    Customer mairie_bis = mairie;
    mairie_bis.id = uuid_n(2);
    Customer lycee;
    lycee.id = uuid_n(3);
    lycee.name = "Lycée";
    // The order matters to the index-based resolvers. "Lycée" takes place 0, the answer for an
    // unknown name, so finding "Mairie" shows as #1 and cannot be mistaken for a miss.
    app.customers = {lycee, mairie, mairie_bis};

    ServiceContract contract;
    contract.id = uuid_n(10);
    contract.number = "M-1";
    contract.title = "Scolaire";
    app.contracts = {contract};
    Subcontractor sub;
    sub.id = uuid_n(11);
    sub.name = "Cars Martin";
    app.subcontractors = {sub};

    // Some pickers show a category by name alone, others with its seats, for example "Midi (35
    // pl.)". The seat counts are set so that each form can be tried against the wrong picker.
    VehicleCategory midi, standard;
    midi.id = uuid_n(20);
    midi.name = "Midi";
    midi.seats = 35;
    standard.id = uuid_n(21);
    standard.name = "Standard";
    standard.seats = 59;
    app.vehicle_categories = {midi, standard};

    Driver paul, lea;
    paul.id = uuid_n(30);
    paul.lastName = "Durand";
    paul.firstName = "Paul";
    lea.id = uuid_n(31);
    lea.lastName = "Martin";
    lea.firstName = "Léa";
    lea.active = true;  // Paul is inactive
    // Paul comes first so that finding Léa gives #1, again distinct from the #0 of an unknown
    // driver.
    app.drivers = {paul, lea};

    Vehicle v1, v2;
    v1.id = uuid_n(40);
    v1.fleetNumber = "101";
    v1.registration = "AB-123-CD";
    v2.id = uuid_n(41);
    // No registration is given, so this vehicle's label is just "102", whereas the first one reads
    // "101 · AB-123-CD".
    v2.fleetNumber = "102";
    app.vehicles = {v1, v2};

    Establishment depot;
    depot.id = uuid_n(50);
    depot.name = "Agence Nord";
    app.establishments = {depot};

    Segment seg;
    seg.id = uuid_n(60);
    seg.code = "S1";
    seg.label = "Collège";
    seg.departureTime = 7 * 3600;
    seg.arrivalTime = 8 * 3600;
    app.segments = {seg};

    // One line without a long name and one with it: their labels are "A" and "B — Gare", and the
    // short name "B" alone must find nothing.
    LineDto a, b;
    a.id = uuid_n(70);
    a.shortName = "A";
    a.longName = "";
    b.id = uuid_n(71);
    b.shortName = "B";
    b.longName = "Gare";
    app.lines = {a, b};

    return app;
}

// Only the last byte is read, which is enough because the sample ids stay below 100: `uuid_n(21)`
// gives "u21". A default Uuid reads "nil".
std::string id_text(const Uuid& id) { return id == Uuid{} ? "nil" : "u" + std::to_string(id.bytes[15]); }

/// What a resolver's message carries: "#i" for an index, "uN" or "nil" for an id, "none".
template <class M>
std::string carried(const Message& m) {
    // A null pointer means that the resolver built some other message; the returned words then
    // match no expected value and the row fails with a readable text.
    const M* x = m.get_if<M>();
    if (!x) return "another message";
    // Chosen at compile time by the shape of M. The index test comes first, so the branches that
    // name `id` are not instantiated for a message that has an index. An optional id can be
    // "none"; a plain one cannot, and shows a missing entry as "nil".
    if constexpr (requires { x->index; }) {
        return "#" + std::to_string(x->index);
    } else if constexpr (std::is_same_v<decltype(x->id), std::optional<Uuid>>) {
        return x->id ? id_text(*x->id) : "none";
    } else {
        return id_text(x->id);
    }
}

// One row of the resolver table. The message type is hidden behind the two std::function members,
// so rows for different messages fit in one array.
struct ResolverCase {
    const char* name;
    // A std::function rather than a plain pointer, because the segment rows need a lambda that
    // captures their key.
    std::function<Message(const App&, std::string_view)> resolve;
    std::function<std::string(const Message&)> carried;
    std::string chosen;
    std::string expected;
};

// M is written out at each call and selects the matching `carried<M>`, so a row also states which
// message its resolver has to return.
template <class M>
ResolverCase row(const char* name, Message (*resolve)(const App&, std::string_view), std::string chosen,
                 std::string expected) {
    return {name, resolve, carried<M>, std::move(chosen), std::move(expected)};
}

// The segment pickers share one resolver and one message type and are told apart by key, so the
// key is bound here. The lambdas keep the pointer, not a copy, so `key` must outlive the row, as a
// string literal does.
ResolverCase segment_row(const char* key, std::string chosen, std::string expected) {
    return {key,
            [key](const App& app, std::string_view c) { return resolve_segment_pick(app, key, c); },
            [key](const Message& m) {
                const auto* x = m.get_if<SegmentPickChanged>();
                // The key is compared as well: a customer's id sent under the "contract" key would
                // otherwise pass as correct.
                if (!x || x->key != key) return std::string("another message");
                return carried<SegmentPickChanged>(m);
            },
            std::move(chosen), std::move(expected)};
}

TEST(FormFields, Resolvers) {
    const App app = lists();
    // What a miss gives depends on the message: index messages fall back to #0, optional ids to
    // "none", plain ids to "nil". Each text must be the label of its own picker, so "Midi" finds
    // the vehicle form's category but not the block's, which expects "Midi (35 pl.)".
    const ResolverCase cases[] = {
        // Two customers of one name: the first in list order; bytes count, case included.
        row<SelectQuoteCustomer>("quote customer", resolve_quote_customer, "Mairie", "#1"),
        row<SelectQuoteCustomer>("quote customer, case", resolve_quote_customer, "mairie", "#0"),
        row<SelectContractCustomer>("contract customer", resolve_contract_customer, "Mairie", "#1"),
        row<SelectContractCustomer>("contract customer gone", resolve_contract_customer, "Ville", "#0"),
        row<SelectQuoteCategory>("quote category", resolve_quote_category, "Standard", "u21"),
        row<SelectQuoteCategory>("quote category with seats", resolve_quote_category, "Standard (59 pl.)", "none"),
        segment_row("customer", "Mairie", "u1"),
        segment_row("customer", "— Aucun —", "none"),
        segment_row("contract", "M-1 — Scolaire", "u10"),
        segment_row("subcontractor", "Cars Martin", "u11"),
        segment_row("category", "Midi", "u20"),
        segment_row("driver", "MARTIN Léa", "u31"),
        segment_row("driver", "DURAND Paul", "none"),  // inactive: not a default driver
        segment_row("vehicle", "101 · AB-123-CD", "u40"),
        segment_row("vehicle", "101", "none"),
        row<SelectDriverEstablishment>("establishment", resolve_driver_establishment, "Agence Nord", "u50"),
        row<SelectDriverDefaultVehicle>("default vehicle", resolve_driver_default_vehicle, "102", "u41"),
        row<SelectVehicleFormCategory>("vehicle category", resolve_vehicle_form_category, "Midi", "u20"),
        row<SelectBlockLineFilter>("all lines", resolve_block_line_filter, "Toutes les lignes", "none"),
        row<SelectBlockLineFilter>("line without long name", resolve_block_line_filter, "A", "u70"),
        row<SelectBlockLineFilter>("line with long name", resolve_block_line_filter, "B — Gare", "u71"),
        row<SelectBlockLineFilter>("short name of a named line", resolve_block_line_filter, "B", "none"),
        row<SelectBlockCategory>("block category", resolve_block_category, "Midi (35 pl.)", "u20"),
        row<SelectBlockCategory>("block category by name", resolve_block_category, "Midi", "none"),
        row<AddRosterMember>("roster member", resolve_roster_member, "DURAND Paul", "u30"),
        row<AddRosterMember>("roster member gone", resolve_roster_member, "PETIT Jean", "nil"),
        row<AddChainSegment>("chain segment", resolve_chain_segment, "S1 — Collège (07:00–08:00)", "u60"),
        row<AddChainSegment>("chain segment gone", resolve_chain_segment, "S9 — x (00:00–00:00)", "nil"),
        row<SelectChainDriver>("chain driver", resolve_chain_driver, "MARTIN Léa", "u31"),
        row<SelectChainVehicle>("chain vehicle", resolve_chain_vehicle, "102", "u41"),
        row<SelectMessageRecipient>("all drivers", resolve_message_recipient, "Tous les conducteurs", "none"),
        row<SelectMessageRecipient>("one driver", resolve_message_recipient, "DURAND Paul", "u30"),
        row<SelectIncidentDriver>("incident driver", resolve_incident_driver, "DURAND Paul", "u30"),
        row<SelectIncidentVehicle>("incident vehicle", resolve_incident_vehicle, "101 · AB-123-CD", "u40"),
        row<SelectIncidentVehicle>("incident vehicle gone", resolve_incident_vehicle, "103", "none"),
        row<SelectUnavailabilityDriver>("unavailability driver", resolve_unavailability_driver, "MARTIN Léa", "#1"),
        row<SelectUnavailabilityDriver>("unavailability driver gone", resolve_unavailability_driver, "X", "#0"),
        row<SelectPlanVehicle>("plan vehicle", resolve_plan_vehicle, "102", "u41"),
        row<SelectPlanCategory>("plan category", resolve_plan_category, "Standard", "u21"),
        row<SelectWorkOrderVehicle>("work order vehicle", resolve_work_order_vehicle, "102", "#1"),
        row<SelectWorkOrderVehicle>("work order vehicle gone", resolve_work_order_vehicle, "103", "#0"),
    };
    for (const ResolverCase& c : cases) {
        // The name and the chosen text are printed on failure because several rows share a
        // resolver.
        EXPECT_EQ(c.carried(c.resolve(app, c.chosen)), c.expected) << c.name << ": " << c.chosen;
    }

    DepotDto north, south;
    north.id = uuid_n(80);
    north.name = "Dépôt Nord";
    south.id = uuid_n(81);
    south.name = "Dépôt Sud";
    // Depots are passed in as a list of their own instead of being read from App, so an empty list
    // can be tried directly.
    const std::vector<DepotDto> depots{north, south};
    EXPECT_EQ(carried<SelectBlockDepot>(resolve_block_depot(depots, "Dépôt Sud")), "u81");
    EXPECT_EQ(carried<SelectBlockDepot>(resolve_block_depot({}, "Dépôt Sud")), "none");

    Part part;
    part.id = uuid_n(90);
    part.reference = "F-12";
    part.name = "Filtre";
    // The stock is part of the label, so the text has to show the current figure: "stock 2.5"
    // finds the part, "stock 3" finds nothing.
    part.stock = 2.5;
    const std::vector<Part> parts{part};
    EXPECT_EQ(carried<SelectIssuePart>(resolve_issue_part(parts, "F-12 — Filtre (stock 2.5)")), "u90");
    EXPECT_EQ(carried<SelectIssuePart>(resolve_issue_part(parts, "F-12 — Filtre (stock 3)")), "none");
}

TEST(FormFields, ButtonLooks) {
    const ui::Theme t;
    struct SwatchCase {
        const char* swatch;
        const char* current;
        float width;
    };
    // The colour in use is marked by a border of width 2, compared without regard to case:
    // "#e11d48" matches "#E11D48". Another colour, or none at all, gives width 0.
    const SwatchCase swatches[] = {
        {"#E11D48", "#e11d48", 2}, {"#E11D48", "#E11D48", 2}, {"#E11D48", "#000000", 0}, {"#E11D48", "", 0},
    };
    for (const auto& c : swatches) {
        // The style function returns a callable that takes theme and status. The fill comes from
        // the Color argument; the two texts serve only for the comparison.
        const auto look = swatch_style(c.swatch, ui::Color::hex(0xE11D48), c.current)(t, ui::Button::Status::Active);
        EXPECT_FLOAT_EQ(look.border.width, c.width) << c.current;
        EXPECT_EQ(look.border.radius, ui::Radius(99));
        EXPECT_EQ(look.border.color, ui::Color::white());
        EXPECT_EQ(look.text_color, ui::Color::black());
        EXPECT_EQ(look.background, ui::Color::hex(0xE11D48));
    }
    const ui::Color fill = ui::Color::hex(0x123456), second = ui::Color::hex(0xABCDEF);
    for (bool marked : {false, true}) {
        for (auto st : {ui::Button::Status::Active, ui::Button::Status::Hovered}) {
            const auto look = day_cell_style(fill, second, marked)(t, st);
            // Of the four combinations only an unmarked, unhovered cell has no border. Marking and
            // hovering give the same 1.2 border, in the colour also used for the text.
            const bool bordered = marked || st == ui::Button::Status::Hovered;
            EXPECT_FLOAT_EQ(look.border.width, bordered ? 1.2f : 0.0f);
            EXPECT_EQ(look.border.color, bordered ? second : ui::Color::none());
            EXPECT_EQ(look.border.radius, ui::Radius(4));
            EXPECT_EQ(look.background, fill);
            EXPECT_EQ(look.text_color, second);
        }
    }
}

}  // namespace
}  // namespace melvora::app
