// The shared form-field model: edited fields, reload refills, the form reader and number texts.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/state/edited_fields.hpp"
#include "app/runtime/sent_edits.hpp"
#include "app/update/form_text.hpp"

namespace melvora::app {
namespace {

TEST(EditedFields, ARefillKeepsEditedFieldsAndRefreshesTheOthers) {
    EditedFields edited;
    std::string name = "typed", city = "old";
    bool active = false;
    edited.mark("name");
    // The refill is given only `edited`, so a field is kept or replaced by looking its key up
    // there: "name" is marked and stays "typed", while "city" and "active" carry no mark and take
    // the reloaded value.
    Refill put(edited);
    put("name", name, std::string("reloaded"));
    put("city", city, std::string("reloaded"));
    put("active", active, true);
    EXPECT_EQ(name, "typed");
    EXPECT_EQ(city, "reloaded");
    EXPECT_TRUE(active);
    // The same `put` is used after the marks are replaced, so it has to consult `edited` at each
    // call. If it held a copy of the marks, "name" would stay "typed" here.
    edited = EditedFields{};
    put("name", name, std::string("reloaded"));
    EXPECT_EQ(name, "reloaded");
}

TEST(EditedFields, AnAcceptedSaveSettlesOnlyTheMarksItSent) {
    EditedFields edited;
    edited.mark("a");
    edited.mark("b");
    const SentEdits sent = edited.sent();
    // A key without a mark may be named in the filter: "unknown" adds nothing, and settling
    // `only_a` later removes just "a".
    const SentEdits only_a = edited.sent({"a", "unknown"});
    edited.mark("b");  // typed again while the save is in flight
    edited.mark("c");
    EXPECT_TRUE(edited.sent_as_is(sent, "a"));
    EXPECT_FALSE(edited.sent_as_is(sent, "b"));
    // "c" was marked after the snapshot, so it answers false just as the retyped "b" does: both
    // hold something the save did not carry.
    EXPECT_FALSE(edited.sent_as_is(sent, "c"));

    // A copy keeps its marks comparable with snapshots taken from the original, so a partial
    // settle can be tried here without disturbing `edited`.
    EditedFields other = edited;
    other.settle(only_a);
    EXPECT_FALSE(other.edited("a"));
    EXPECT_TRUE(other.edited("b"));

    // Settling removes a mark only if it is still the one in the snapshot. "a" goes, "b" was
    // marked again and "c" came later, so both of those stay and are not lost under the save's
    // answer.
    edited.settle(sent);
    EXPECT_FALSE(edited.edited("a"));
    EXPECT_TRUE(edited.edited("b"));
    EXPECT_TRUE(edited.edited("c"));

    // The same form refilled for another record: the earlier save's answer settles nothing.
    edited = EditedFields{};
    // The key alone must not decide: this "a" is the first mark of a new set, as the sent one was
    // of the old set, yet the two have to compare as different.
    edited.mark("a");
    edited.settle(sent);
    EXPECT_TRUE(edited.edited("a"));
}

TEST(Edits, AnOverlaySettlesWhatWasSentOnceTheDataIsLoadedAgain) {
    Edits<int, std::string> e;
    e.mark(3, "c");
    e.mark(1, "a");
    e.mark(2, "b");
    // Two ways to walk the same overlay: `each_in_order` follows the order of marking (3, 1, 2),
    // `each` follows the keys (1, 2, 3).
    std::vector<int> order;
    e.each_in_order([&](int k, const std::string&) { order.push_back(k); });
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
    order.clear();
    e.each([&](int k, const std::string&) { order.push_back(k); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    // The predicate picks the keys that go into the snapshot, here 1 and 3. Key 2 is never sent
    // and must outlive the settling.
    const SentEdits odd = e.sent([](int k) { return k % 2 == 1; });
    e.mark(1, "a2");  // changed after the send
    // Acceptance removes nothing yet; it ties the snapshot to the number 5. `loaded(4)` is below
    // it and drops nothing, `loaded(5)` reaches it and drops key 3, whose mark is unchanged. Key 1
    // was marked again as "a2" and stays.
    e.accepted(odd, 5);
    EXPECT_EQ(e.size(), 3u);  // shown until the data that holds them is loaded
    e.loaded(4);              // read before the acceptance: without them
    EXPECT_EQ(e.size(), 3u);
    e.loaded(5);
    ASSERT_TRUE(e.get(1));
    EXPECT_EQ(*e.get(1), "a2");
    EXPECT_TRUE(e.get(2));
    EXPECT_FALSE(e.get(3));

    // `settle` acts at once, without waiting for a load, and `sent()` without a predicate covers
    // all remaining marks.
    e.settle(e.sent());
    EXPECT_TRUE(e.empty());
}

TEST(FormReader, UntouchedFieldsOfALoadedRecordKeepTheirValueBitForBit) {
    EditedFields edited;
    edited.mark("km");
    double price = 98765.4321;
    std::optional<double> km = 1234.567;
    std::optional<std::string> notes = "  loaded ";
    std::int32_t dep = 30615;
    // With true, only marked fields are parsed. The shown price "98765.43" would read back without
    // its last digits, and "08:30" would turn 30615 s (08:30:15) into 30600 s, so an untouched
    // field must skip its text altogether.
    FormReader loaded(edited, true);
    loaded.number("price", "Prix", "98765.43", price, 0.0);
    loaded.number("km", "Km", "12,5", km);
    loaded.text("notes", "loaded", notes);
    loaded.time("dep", "Départ", "08:30", dep, 0);
    EXPECT_EQ(price, 98765.4321);
    EXPECT_EQ(km, 12.5);
    EXPECT_EQ(notes, "  loaded ");
    EXPECT_EQ(dep, 30615);
    EXPECT_FALSE(loaded.failed());

    // A new record reads every field.
    FormReader fresh(edited, false);
    // With false the marks do not matter: "price" and "dep" are unmarked and still read, 08:30
    // giving 8 × 3600 + 30 × 60 = 30600.
    fresh.number("price", "Prix", "98765.43", price, 0.0);
    fresh.time("dep", "Départ", "08:30", dep, 0);
    EXPECT_EQ(price, 98765.43);
    EXPECT_EQ(dep, 30600);
}

TEST(FormReader, BlankTakesTheFieldsMeaningAndUnreadableTextIsNamed) {
    // Each variable starts at a value other than the expected one, so a reader that left a blank
    // field alone would fail. A non-breaking space counts as blank. Optional fields become empty,
    // the list is cleared, and the others take the fallback passed last, such as 28800 s for
    // 08:00.
    FormReader r;
    std::optional<double> km = 1.0;
    double vat = 20;
    std::int32_t vehicles = 3, dep = 0;
    std::optional<std::string> notes = "x";
    std::vector<Date> days{Date{2026, 1, 1}};
    Date start{2026, 1, 1};
    r.number("km", "Km", " \u00a0", km);
    r.number("vat", "TVA", "", vat, 10.0);
    r.whole("vehicles", "Véhicules", "\u00a0", vehicles, 1);
    r.time("dep", "Départ", "", dep, 28800);
    r.text("notes", "\u00a0\u00a0", notes);
    r.date_list("days", "Dates", "", days);
    r.date("start", "Début", " ", start, Date{2026, 3, 5});
    EXPECT_EQ(km, std::nullopt);
    EXPECT_EQ(vat, 10.0);
    EXPECT_EQ(vehicles, 1);
    EXPECT_EQ(dep, 28800);
    EXPECT_EQ(notes, std::nullopt);
    EXPECT_TRUE(days.empty());
    EXPECT_EQ(start, (Date{2026, 3, 5}));
    EXPECT_FALSE(r.failed());

    // Each closure also checks that its variable keeps its old value, except in the "inf" row,
    // which checks only the message.
    struct Case {
        const char* kind;
        std::function<void(FormReader&)> read;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"number", [](FormReader& f) { std::optional<double> v = 1; f.number("k", "Km", "850 m", v); EXPECT_EQ(v, 1.0); },
         "« Km » (nombre attendu)"},
        {"decimal with comma", [](FormReader& f) { double v = 2; f.number("k", "TVA", "5,5%", v, 10); EXPECT_EQ(v, 2); },
         "« TVA » (nombre attendu)"},
        {"whole", [](FormReader& f) { std::int32_t v = 2; f.whole("k", "Voies", "deux", v, 1); EXPECT_EQ(v, 2); },
         "« Voies » (nombre entier attendu)"},
        {"whole out of range", [](FormReader& f) { std::int32_t v = 2; f.whole("k", "Pas", "40000000000", v, 1); EXPECT_EQ(v, 2); },
         "« Pas » (nombre entier attendu)"},
        {"date", [](FormReader& f) { std::optional<Date> v; f.date("k", "Début", "30/02/2026", v); EXPECT_EQ(v, std::nullopt); },
         "« Début » (date JJ/MM/AAAA attendue)"},
        {"time", [](FormReader& f) { std::int32_t v = 5; f.time("k", "Départ", "8 h 30 du matin", v, 0); EXPECT_EQ(v, 5); },
         "« Départ » (heure HH:MM attendue)"},
        {"list of dates", [](FormReader& f) { std::vector<Date> v; f.date_list("k", "Dates", "01/01/2026, demain", v); EXPECT_TRUE(v.empty()); },
         "« Dates » (liste de dates JJ/MM/AAAA attendue)"},
        // Refused before its days are made: ten thousand years would be expanded on the window's thread.
        {"list of dates past ten years",
         [](FormReader& f) { std::vector<Date> v; f.date_list("k", "Dates", "01/01/2026..31/12/9999", v); EXPECT_TRUE(v.empty()); },
         "« Dates » (au plus 3660 jours, soit dix ans, par liste)"},
        {"lists of dates past ten years together",
         [](FormReader& f) {
             // Neither range is too long alone: 2026 to 2031 is 2191 days and 2032 to 2036 is
             // 1827. Their sum, 4018, exceeds 3660, so the limit has to count the whole list.
             std::vector<Date> v;
             f.date_list("k", "Dates", "01/01/2026-31/12/2031, 01/01/2032-31/12/2036", v);
             EXPECT_TRUE(v.empty());
         },
         "« Dates » (au plus 3660 jours, soit dix ans, par liste)"},
        {"not finite", [](FormReader& f) { std::optional<double> v; f.number("k", "Km", "inf", v); },
         "« Km » (nombre attendu)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A reader remembers its failures, so each row gets its own; with a shared one, `names()`
        // would no longer hold just this row's field.
        FormReader f;
        c.read(f);
        EXPECT_TRUE(f.failed());
        EXPECT_EQ(f.names(), c.named);
    }
}

// `decimals` is a minimum, not a rounding: 350 with 1 gives "350.0", while 12345.67 with 1 keeps
// both decimals because "12345.7" would read back as another number. Large values are written out
// without an exponent.
TEST(NumberText, ThePartsDecimalsUnlessMoreAreNeededToReadBack) {
    const struct {
        double v;
        int decimals;
        const char* text;
    } cases[] = {
        {350, 1, "350.0"},          {1.2, 2, "1.20"},       {12345.67, 2, "12345.67"}, {12345.67, 1, "12345.67"},
        {1234.567, 0, "1234.567"},  {10, 1, "10.0"},        {0.1, 2, "0.10"},          {7.75, 1, "7.75"},
        {-0.5, 0, "-0.5"},          {1e20, 0, "100000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimal_text(c.v, c.decimals), c.text) << c.v;
        // Exact equality is intended: showing a value and reading it again must give the same
        // double.
        EXPECT_EQ(read_decimal(decimal_text(c.v, c.decimals)), c.v);
    }
    EXPECT_EQ(decimal_text(std::optional<double>{}, 2), "");
}

}  // namespace
}  // namespace melvora::app
