// Timetable trips and day regimes, the live feed, the audit log, offer revisions and comparisons.

#include <gtest/gtest.h>

#include "records/audit.hpp"
#include "records/live.hpp"
#include "records/offer_compare.hpp"
#include "records/timetable_master.hpp"
#include "records2_support.hpp"

using namespace melvora;
using rec2::decoded;
using rec2::expect_forms;
using rec2::failure_of;
using rec2::uuid;

namespace {

// Checks how timetable, live feed, audit and offer comparison records decode from JSON, as keyed
// objects and as arrays in field order. The usual path is expect_forms on a full record, field
// comparisons on the result, then a table of bodies whose outcome failure_of gives as "ok" or an
// exact message. Several cases probe limits of the number types, time offsets and lists nested in
// a record. No test relies on another.
TEST(Records2Timetable, GraphTripForms) {
    auto t = expect_forms<GraphTripDto>(
        R"({"id":"00000000-0000-0000-0000-000000000001","code":"1203","routeIndex":2,"headsign":"Gare","blockCode":"B7",
            "arrivals":[-300,0,90000],"departures":[-240],"servicePatternId":"00000000-0000-0000-0000-000000000002",
            "vehicleBlockId":"00000000-0000-0000-0000-000000000003","vehicleBlockCode":"V7",
            "nextInBlock":"00000000-0000-0000-0000-000000000004","reliefStop":-1,"platforms":["A",""],"units":2,
            "operationalNotes":"n","isDuplicate":true,"minVehicleCapacity":80})",
        R"(["00000000-0000-0000-0000-000000000001","1203",2,"Gare","B7",[-300,0,90000],[-240],
            "00000000-0000-0000-0000-000000000002","00000000-0000-0000-0000-000000000003","V7",
            "00000000-0000-0000-0000-000000000004",-1,["A",""],2,"n",true,80])");
    EXPECT_EQ(t.routeIndex, 2u);
    // The extra parentheses are needed: without them the preprocessor would split the braced list
    // at its commas and pass too many arguments to the macro.
    EXPECT_EQ(t.arrivals, (std::vector<std::int32_t>{-300, 0, 90000}));
    // Three arrivals against one departure is accepted, so code that walks both lists by a common
    // index must check their lengths itself.
    EXPECT_EQ(t.departures.size(), 1u);
    EXPECT_EQ(t.vehicleBlockCode, std::string("V7"));
    EXPECT_EQ(t.reliefStop, -1);
    EXPECT_EQ(t.minVehicleCapacity, 80);
    EXPECT_TRUE(decoded<GraphTripDto>("[]") == GraphTripDto{});
    auto two = decoded<GraphTripDto>(R"(["00000000-0000-0000-0000-000000000001","1203"])");
    EXPECT_EQ(two.code, "1203");
    // The route index is unsigned and must be written as an integer: 1e0 is refused although it
    // equals 1, and the message shows the parsed number, 1.0, not the source text. Arrivals must
    // be a list, while platforms may be null; inside either list a null element is an error.
    const rec2::Case cases[] = {
        {R"({"arrivals":[3600,null]})", "invalid type: null, expected i32 at line 1 column 22"},
        {R"({"arrivals":null})", "invalid type: null, expected a sequence at line 1 column 16"},
        {R"({"routeIndex":1e0})", "invalid type: floating point `1.0`, expected u64 at line 1 column 17"},
        {R"({"platforms":null})", "ok"},
        {R"({"platforms":["A",null]})", "invalid type: null, expected a string at line 1 column 22"},
        {R"({"units":2.5})", "invalid type: floating point `2.5`, expected i32 at line 1 column 12"},
        {R"({"units":null,"isDuplicate":false})", "ok"},
        {R"({"isDuplicate":null})", "invalid type: null, expected a boolean at line 1 column 19"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<GraphTripDto>(c.body), c.expected) << c.body;
    EXPECT_FALSE(decoded<GraphTripDto>(R"({"platforms":null})").platforms);
    // An empty list is present, unlike null above, so callers can tell "no platforms" from "not
    // given".
    EXPECT_TRUE(decoded<GraphTripDto>(R"({"platforms":[]})").platforms);
}

TEST(Records2Timetable, ServicePatternForms) {
    auto p = expect_forms<ServicePatternDto>(
        R"({"id":"00000000-0000-0000-0000-000000000001","code":"LMJV","name":"Scolaire","weekdays":"monday, Tuesday",
            "startDate":"2025-09-01","endDate":"2026-07-04","activeOnDate":true,"tripCount":-1,
            "addedDates":["2025-09-06","2025-09-06"],"removedDates":[],"operatingDayCount":140,"weekParity":"Odd",
            "kind":"School"})",
        R"(["00000000-0000-0000-0000-000000000001","LMJV","Scolaire","monday, Tuesday","2025-09-01","2026-07-04",true,
            -1,["2025-09-06","2025-09-06"],[],140,"Odd","School"])");
    // The weekday text is kept verbatim, with its mixed case and the space after the comma;
    // splitting it is left to the reader of the field.
    EXPECT_EQ(p.weekdays, "monday, Tuesday");
    EXPECT_TRUE(p.activeOnDate);
    EXPECT_EQ(p.tripCount, -1);
    // ASSERT stops the test if the list is absent, which keeps the arrow access below from
    // dereferencing an empty optional.
    ASSERT_TRUE(p.addedDates);
    // The same date appears twice and both copies are kept, so a consumer that needs distinct days
    // has to remove duplicates.
    EXPECT_EQ(p.addedDates->size(), 2u);
    ASSERT_TRUE(p.removedDates);
    EXPECT_TRUE(p.removedDates->empty());
    EXPECT_EQ(p.operatingDayCount, 140);
    EXPECT_EQ(p.weekParity, "Odd");
    auto three = decoded<ServicePatternDto>(R"(["00000000-0000-0000-0000-000000000001","C",null])");
    EXPECT_FALSE(three.name);
    EXPECT_EQ(decoded<ServicePatternDto>(R"({"name":""})").name, std::string());
    // The code must be text, but the list of added dates may be null as a whole. A null inside it
    // is still refused, at column 32, where that element ends.
    const rec2::Case cases[] = {
        {R"({"code":null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"addedDates":null})", "ok"},
        {R"({"addedDates":["2025-09-06",null]})", "invalid type: null, expected a formatted date string at line 1 column 32"},
        {R"({"tripCount":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 23"},
        {R"({"kind":"a","kind":"a"})", "duplicate field `kind` at line 1 column 18"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<ServicePatternDto>(c.body), c.expected) << c.body;
}

TEST(Records2Live, ChangeAndPersonForms) {
    auto c = expect_forms<LiveChangeDto>(
        R"({"seq":-9007199254740993,"type":"updated","id":"00000000-0000-0000-0000-000000000001","what":"Segment",
            "user":"jdupont","session":"abc","network":"00000000-0000-0000-0000-000000000002"})",
        R"([-9007199254740993,"updated","00000000-0000-0000-0000-000000000001","Segment","jdupont","abc",
            "00000000-0000-0000-0000-000000000002"])");
    // This is -(2^53 + 1), which a double cannot hold. A reader that went through floating point
    // would return -9007199254740992 and fail here.
    EXPECT_EQ(c.seq, -9007199254740993LL);
    EXPECT_EQ(c.what, "Segment");
    EXPECT_EQ(c.network, uuid("00000000-0000-0000-0000-000000000002"));
    auto two = decoded<LiveChangeDto>(R"([5,"created"])");
    EXPECT_EQ(two.type, "created");
    auto p = expect_forms<LivePersonDto>(
        R"({"session":"abc","user":"jdupont","page":"Poste de contrôle","item":"00000000-0000-0000-0000-000000000001"})",
        R"(["abc","jdupont","Poste de contrôle","00000000-0000-0000-0000-000000000001"])");
    EXPECT_EQ(p.page, std::string("Poste de contrôle"));
    EXPECT_FALSE(decoded<LivePersonDto>(R"(["s","u","p",null])").item);
    // One more than the largest signed 64-bit value, 9223372036854775807, so it is refused rather
    // than wrapped.
    EXPECT_EQ(failure_of<LiveChangeDto>(R"({"seq":9223372036854775808})"),
              "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 26");
    // The session may be null on a change, but the next check shows that a person's session may
    // not, although both records use the same key name.
    EXPECT_EQ(failure_of<LiveChangeDto>(R"({"session":null})"), "ok");
    EXPECT_EQ(failure_of<LivePersonDto>(R"({"session":null})"),
              "invalid type: null, expected a string at line 1 column 15");
    EXPECT_EQ(decoded<std::vector<LiveChangeDto>>("[{},{}]").size(), 2u);
}

TEST(Records2Audit, AuditEntryForms) {
    auto a = expect_forms<AuditEntryDto>(
        R"({"at":"2025-03-14 09:30:00+01:00","user":"jdupont","action":"update","entityType":"Segment",
            "entityId":"00000000-0000-0000-0000-000000000001","subject":"S12","changes":"code: S1 -> S12"})",
        R"(["2025-03-14 09:30:00+01:00","jdupont","update","Segment","00000000-0000-0000-0000-000000000001","S12",
            "code: S1 -> S12"])");
    // A space may stand in for the T between date and time, and the +01:00 offset turns 09:30 into
    // 08:30 UTC.
    EXPECT_EQ(a.at, rec2::utc(2025, 3, 14, 8, 30, 0));
    EXPECT_EQ(a.entityType, "Segment");
    EXPECT_EQ(a.subject, "S12");
    // Four spellings of one instant: the separator may be T, t or a space, and UTC may be marked
    // by Z or by the letters UTC in either case.
    for (const char* at : {"2025-03-14T08:30:00Z", "2025-03-14t08:30:00z", "2025-03-14T08:30:00UTC",
                           "2025-03-14 08:30:00utc"}) {
        // The first piece is wrapped in std::string because two plain character pointers cannot be
        // added. For the first entry the result is {"at":"2025-03-14T08:30:00Z"}.
        EXPECT_EQ(decoded<AuditEntryDto>(std::string(R"({"at":")") + at + "\"}").at, rec2::utc(2025, 3, 14, 8, 30, 0))
            << at;
    }
    const rec2::Case cases[] = {
        {R"({"at":null,"entityId":null})", "ok"},
        {R"({"entityId":""})", "UUID parsing failed: invalid length: found 0 at line 1 column 14"},
        {R"({"EntityType":"x","user":"a","user":"a"})", "duplicate field `user` at line 1 column 35"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<AuditEntryDto>(c.body), c.expected) << c.body;
    EXPECT_EQ(failure_of<std::vector<AuditEntryDto>>(""), "invalid type: null, expected a sequence at line 1 column 4");
}

TEST(Records2Audit, OfferRevisionForms) {
    auto r = expect_forms<OfferRevisionDto>(
        R"({"id":"00000000-0000-0000-0000-000000000001","at":"2025-06-01T10:00:00+02:00","user":"jdupont",
            "summary":"3 courses","undoneAt":"2025-06-02T00:00:00Z","undoneBy":"admin","canUndo":true})",
        R"(["00000000-0000-0000-0000-000000000001","2025-06-01T10:00:00+02:00","jdupont","3 courses",
            "2025-06-02T00:00:00Z","admin",true])");
    EXPECT_EQ(r.at, rec2::utc(2025, 6, 1, 8, 0, 0));
    EXPECT_EQ(r.undoneAt, rec2::utc(2025, 6, 2, 0, 0, 0));
    EXPECT_EQ(r.undoneBy, std::string("admin"));
    EXPECT_TRUE(r.canUndo);
    // A date alone is not a timestamp; the error points to column 18, the closing quote, where a
    // time was still expected.
    EXPECT_EQ(failure_of<OfferRevisionDto>(R"({"at":"2025-06-01"})"), "premature end of input at line 1 column 18");
    EXPECT_EQ(failure_of<OfferRevisionDto>(R"({"canUndo":null})"),
              "invalid type: null, expected a boolean at line 1 column 15");
}

TEST(Records2OfferCompare, RowAndSectionForms) {
    auto row = expect_forms<OfferCompareRow>(R"({"label":"Km","reference":12500,"variant":12480.5,"decimals":-1})",
                                             R"(["Km",12500,12480.5,-1])");
    EXPECT_EQ(row.reference, 12500.0);
    EXPECT_EQ(row.variant, 12480.5);
    EXPECT_EQ(row.decimals, -1);
    EXPECT_EQ(failure_of<OfferCompareRow>(R"({"reference":null})"),
              "invalid type: null, expected f64 at line 1 column 17");
    // Rows can mix spellings inside one list: each text writes one row as an array and the other
    // as an object. The second text also omits decimals where the first gives 0.
    auto s = expect_forms<OfferCompareSection>(R"({"title":"Production","rows":[["Km",1,2,0],{"label":"h"}]})",
                                               R"(["Production",[{"label":"Km","reference":1,"variant":2},["h"]]])");
    EXPECT_EQ(s.title, "Production");
    // The size is asserted first because indexing a vector past its end is undefined behaviour,
    // and rows[1] is read next.
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[1].label, "h");
    // Unknown keys are skipped along with what they contain, so the title inside "x" does not
    // count as a duplicate of the outer one. Arrays are stricter: a section has two slots, and a
    // third value is refused as trailing characters at column 9. For a map in place of the list,
    // the column is 8, just before the opening brace.
    const rec2::Case cases[] = {
        {R"({"rows":null})", "invalid type: null, expected a sequence at line 1 column 12"},
        {R"({"rows":{}})", "invalid type: map, expected a sequence at line 1 column 8"},
        {R"({"rows":[true]})", "invalid type: boolean `true`, expected struct OfferCompareRow at line 1 column 13"},
        {R"({"x":{"title":1},"title":"t"})", "ok"},
        {R"({"title":"a","title":"a"})", "duplicate field `title` at line 1 column 20"},
        {R"(["t",[],1])", "trailing characters at line 1 column 9"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<OfferCompareSection>(c.body), c.expected) << c.body;
}

}  // namespace
