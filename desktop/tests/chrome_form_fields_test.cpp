#include "app/chrome/form_fields.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvora::app {
namespace {

Uuid uuid_n(int n) {
    Uuid u{};
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

TEST(FormFields, TextsPassAsTyped) {
    const auto quote_title = field_text<QuoteFieldChanged>("title");
    const auto customer_notes = field_text<CustomerFieldChanged>("notes");
    const auto driver_notes = field_text<DriverFieldChanged>("notes");
    for (std::string typed : {std::string(), std::string("  Sortie scolaire  ")}) {
        const Message m = quote_title(typed);
        ASSERT_TRUE(m.is<QuoteFieldChanged>());
        EXPECT_EQ(m.get_if<QuoteFieldChanged>()->key, "title");
        EXPECT_EQ(m.get_if<QuoteFieldChanged>()->text, typed);
    }
    // One key, two forms, two messages.
    EXPECT_TRUE(customer_notes("x").is<CustomerFieldChanged>());
    EXPECT_TRUE(driver_notes("x").is<DriverFieldChanged>());

    const Message flag = field_flag<ToggleStopFlag>("pmr")(true);
    EXPECT_EQ(flag.get_if<ToggleStopFlag>()->key, "pmr");
    EXPECT_TRUE(flag.get_if<ToggleStopFlag>()->value);

    const Message first = trip_stop_time_field(0)("07:15");
    EXPECT_EQ(first.get_if<TripStopTimeChanged>()->index, 0u);
    const Message actual = actual_field("reason", uuid_n(3))("retard");
    EXPECT_EQ(actual.get_if<ActualFieldChanged>()->row_id, uuid_n(3));
    const Message carried = leave_balance_field(uuid_n(4), true)("2,5");
    EXPECT_TRUE(carried.get_if<LeaveBalanceChanged>()->carried_over);
    EXPECT_EQ(crew_service_field(uuid_n(5))("S12").get_if<CrewServiceChanged>()->trip_id, uuid_n(5));
}

TEST(FormFields, Labels) {
    Part p;
    p.reference = "F-12";
    p.name = "Filtre";
    p.stock = 2.5;
    EXPECT_EQ(part_label(p), "F-12 — Filtre (stock 2.5)");
    p.stock = 3;
    EXPECT_EQ(part_label(p), "F-12 — Filtre (stock 3)");
    Segment s;
    s.code = "S1";
    s.label = "Collège";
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
}

TEST(FormFields, Resolvers) {
    App app;
    Customer a;
    a.id = uuid_n(1);
    a.name = "Mairie";
    Customer b = a;
    b.id = uuid_n(2);
    Customer other;
    other.id = uuid_n(3);
    other.name = "Lycée";
    app.customers = {other, a, b};
    EXPECT_EQ(resolve_quote_customer(app, "Mairie").get_if<SelectQuoteCustomer>()->index, 1u);
    EXPECT_EQ(resolve_contract_customer(app, "Mairie").get_if<SelectContractCustomer>()->index, 1u);
    EXPECT_EQ(resolve_quote_customer(app, "mairie").get_if<SelectQuoteCustomer>()->index, 0u);  // bytes count
    EXPECT_EQ(resolve_segment_pick(app, "customer", "Mairie").get_if<SegmentPickChanged>()->id, uuid_n(1));
    EXPECT_FALSE(resolve_segment_pick(app, "customer", "— Aucun —").get_if<SegmentPickChanged>()->id);

    LineDto l1;
    l1.id = uuid_n(10);
    l1.shortName = "A";
    l1.longName = "";
    app.lines = {l1};
    EXPECT_FALSE(resolve_block_line_filter(app, "Toutes les lignes").get_if<SelectBlockLineFilter>()->id);
    EXPECT_EQ(resolve_block_line_filter(app, "A").get_if<SelectBlockLineFilter>()->id, uuid_n(10));

    // A list replaced between drawing and choosing.
    Driver d;
    d.id = uuid_n(20);
    d.lastName = "Durand";
    d.firstName = "Paul";
    app.drivers = {d};
    EXPECT_EQ(resolve_roster_member(app, "DURAND Paul").get_if<AddRosterMember>()->id, uuid_n(20));
    EXPECT_EQ(resolve_roster_member(app, "MARTIN Léa").get_if<AddRosterMember>()->id, Uuid{});
    EXPECT_EQ(resolve_chain_segment(app, "S9 — x (00:00–00:00)").get_if<AddChainSegment>()->id, Uuid{});
    EXPECT_EQ(resolve_unavailability_driver(app, "MARTIN Léa").get_if<SelectUnavailabilityDriver>()->index, 0u);
    EXPECT_FALSE(resolve_message_recipient(app, "Tous les conducteurs").get_if<SelectMessageRecipient>()->id);
    EXPECT_EQ(resolve_message_recipient(app, "DURAND Paul").get_if<SelectMessageRecipient>()->id, uuid_n(20));
}

TEST(FormFields, ButtonLooks) {
    const ui::Theme t;
    const auto marked = swatch_style("#E11D48", ui::Color::hex(0xE11D48), "#e11d48")(t, ui::Button::Status::Active);
    EXPECT_FLOAT_EQ(marked.border.width, 2);
    EXPECT_EQ(marked.border.radius, ui::Radius(99));
    EXPECT_FLOAT_EQ(swatch_style("#E11D48", ui::Color::hex(0xE11D48), "#000000")(t, ui::Button::Status::Active).border.width,
                    0);
    const auto cell = day_cell_style(ui::Color::white(), ui::Color::black(), false);
    EXPECT_FLOAT_EQ(cell(t, ui::Button::Status::Active).border.width, 0);
    EXPECT_FLOAT_EQ(cell(t, ui::Button::Status::Hovered).border.width, 1.2f);
    EXPECT_FLOAT_EQ(day_cell_style(ui::Color::white(), ui::Color::black(), true)(t, ui::Button::Status::Active).border.width,
                    1.2f);
}

}  // namespace
}  // namespace melvora::app
