// Records of the timetable graph (line, stop axis, routes), the offer audit and the day note.

#include <gtest/gtest.h>

#include "records/operating_day.hpp"
#include "records/timetable.hpp"
#include "records1_support.hpp"

using namespace melvora;
using rec1::decoded;
using rec1::expect_forms;
using rec1::failure_of;
using rec1::reader_failure;
using rec1::reader_value;

namespace {

// Pins down how the timetable, audit and day-note records are read from JSON: which values are
// taken, which fall back to defaults, and the exact failure text with its column. Form tests give
// one record as an object and as an array to expect_forms, then check fields of the record it
// returns. Failure tests walk tables of this struct, whose decode pointer is an instantiation of
// failure_of, so one loop can cover several record types. The from_json readers, which read a
// whole list or an optional note, go through reader_value and reader_failure instead. The tests
// share no state and can run in any order.
struct Records1TimetableCase {
    std::string (*decode)(std::string_view);
    const char* body;
    const char* expected;
};

// Values are held without judging their sense: a colour that is no colour, a trip count of -1 and
// a direction of 2 are read here without failure. Adding validation to the records would break
// these checks.
TEST(Records1Timetable, GraphForms) {
    auto line = expect_forms<LineDto>(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"L1","shortName":"C1","longName":null,"mode":"tram",
            "color":"pas une couleur","textColor":"#FFFFFF","routeCount":3,"tripCount":-1})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","L1","C1",null,"tram","pas une couleur","#FFFFFF",3,-1])");
    EXPECT_EQ(line.mode, "tram");
    EXPECT_EQ(line.color, std::optional<std::string>("pas une couleur"));
    EXPECT_EQ(line.tripCount, -1);
    EXPECT_TRUE(decoded<LineDto>("{}") == LineDto{});
    // An array may stop early. Only two of the nine values are given, so shortName and the fields
    // after it keep their defaults.
    auto two = decoded<LineDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","L1"])");
    EXPECT_EQ(two.code, "L1");
    EXPECT_TRUE(two.shortName.empty());

    expect_forms<GraphStopDto>(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"GARE","name":"Gare"})",
                               R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","GARE","Gare"])");

    // The outer bracket is the last one in the array text, so the surplus 0 that expect_forms
    // inserts lands after 12500 and not inside the index list.
    auto route = expect_forms<GraphRouteDto>(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"R1","name":"Aller","direction":2,
            "axisIndexes":[0,3,2,3,7],"lengthMeters":12500})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","R1","Aller",2,[0,3,2,3,7],12500])");
    // Index 3 occurs twice and 2 follows it, so sorting the list or dropping repeats while reading
    // would fail here.
    EXPECT_EQ(route.axisIndexes, (std::vector<std::uint64_t>{0, 3, 2, 3, 7}));  // held as received
    EXPECT_EQ(route.lengthMeters, 12500.0);
    auto short_route = decoded<GraphRouteDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","R2","Retour",1])");
    EXPECT_EQ(short_route.direction, 1);
    EXPECT_TRUE(short_route.axisIndexes.empty());
    EXPECT_EQ(short_route.lengthMeters, 0.0);

    // The axis and the routes are read as whole lists.
    auto stops = reader_value(&GraphStopDto::from_json, R"([{"code":"A"},["6f9619ff-8b86-d011-b42d-00c04fc964ff","B"]])");
    // Stops the test before stops[1] could be read out of bounds. The two elements also show that
    // one list may mix object and array forms.
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[1].code, "B");
    EXPECT_TRUE(reader_value(&GraphStopDto::from_json, "[]").empty());
    // Both {} and [] count as a route with default fields, so neither is dropped from the list.
    EXPECT_EQ(reader_value(&GraphRouteDto::from_json, "[{},[]]").size(), 2u);
}

TEST(Records1Timetable, GraphFailures) {
    // The column is that of the last character of the refused value: in {"routeCount":3.0} the
    // number fills columns 15 to 17, hence 17. A missing mode or lengthMeters gets a default, but
    // an explicit null fails. A whole number written as 3.0 is still no i32.
    const Records1TimetableCase cases[] = {
        {&failure_of<LineDto>, "null", "invalid type: null, expected struct LineDto at line 1 column 4"},
        {&failure_of<LineDto>, R"({"mode":null})", "invalid type: null, expected a string at line 1 column 12"},
        {&failure_of<LineDto>, R"({"routeCount":3.0})", "invalid type: floating point `3.0`, expected i32 at line 1 column 17"},
        {&failure_of<GraphRouteDto>, R"({"axisIndexes":[-1]})", "invalid value: integer `-1`, expected u64 at line 1 column 18"},
        {&failure_of<GraphRouteDto>, R"({"axisIndexes":[1.5]})",
         "invalid type: floating point `1.5`, expected u64 at line 1 column 19"},
        {&failure_of<GraphRouteDto>, R"({"lengthMeters":null})", "invalid type: null, expected f64 at line 1 column 20"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(c.body), c.expected) << c.body;

    // null is not taken as an empty list; an empty list has to be written as [].
    EXPECT_EQ(reader_failure(&GraphStopDto::from_json, "null"), "invalid type: null, expected a sequence at line 1 column 4");
    // One bad element fails the whole list, even after a good one. Two positions appear in the
    // text: `g` is character 1 of the UUID, while column 16 is the closing quote of "gare" counted
    // from the start of the list.
    EXPECT_EQ(reader_failure(&GraphStopDto::from_json, R"([{},{"id":"gare"}])"),
              "UUID parsing failed: invalid character: found `g` at 1 at line 1 column 16");
    EXPECT_EQ(reader_failure(&GraphRouteDto::from_json, "[true]"),
              "invalid type: boolean `true`, expected struct GraphRouteDto at line 1 column 5");
}

TEST(Records1Timetable, AuditForms) {
    auto issue = expect_forms<OfferAuditIssueDto>(
        R"({"severity":"Error","kind":"Gap","title":"Trou","detail":"Aucun régime","sampleDate":"2025-03-14",
            "affectedDays":0,"entityId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","actionScreen":"graph"})",
        R"(["Error","Gap","Trou","Aucun régime","2025-03-14",0,"6f9619ff-8b86-d011-b42d-00c04fc964ff","graph"])");
    EXPECT_EQ(issue.sampleDate, rec1::date(2025, 3, 14));
    EXPECT_TRUE(decoded<OfferAuditIssueDto>("{}") == OfferAuditIssueDto{});

    auto day = expect_forms<CalendarCoverageDayDto>(
        R"({"date":"2025-05-01","activePatternCount":2,"isHoliday":true,"patternCodes":["LV","FER"]})",
        R"(["2025-05-01",2,true,["LV","FER"]])");
    EXPECT_EQ(day.patternCodes, (std::vector<std::string>{"LV", "FER"}));
    // A null date reads as unset, the same as a missing one.
    EXPECT_FALSE(decoded<CalendarCoverageDayDto>(R"({"date":null})").date);

    // totalDays is not reconciled with the list: the thirteen entries add up to 215 while the
    // total says 250, and the record is still read.
    auto counts = expect_forms<PatternMonthlyCountDto>(
        R"({"patternId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"LV","name":"Lundi-vendredi","kind":"Normal",
            "totalDays":250,"monthlyDays":[21,20,21,22,20,21,0,0,21,23,20,21,5]})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","LV","Lundi-vendredi","Normal",250,[21,20,21,22,20,21,0,0,21,23,20,21,5]])");
    EXPECT_EQ(counts.monthlyDays.size(), 13u);  // any length is held
    auto four = decoded<PatternMonthlyCountDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","LV","Lundi-vendredi","Normal"])");
    EXPECT_EQ(four.totalDays, 0);
    EXPECT_TRUE(four.monthlyDays.empty());
}

TEST(Records1Timetable, AuditFailures) {
    // Whether null is allowed depends on the field: sampleDate takes it, isHoliday and
    // patternCodes do not. A date must be exactly year, month and day, so a missing day ends too
    // early and an added time is trailing input. 2147483648 is one above the largest i32; being an
    // integer, it is reported as an invalid value and not as an invalid type.
    const Records1TimetableCase cases[] = {
        {&failure_of<OfferAuditIssueDto>, R"({"sampleDate":null})", "ok"},
        {&failure_of<OfferAuditIssueDto>, R"({"sampleDate":"2025-03"})", "premature end of input at line 1 column 23"},
        {&failure_of<OfferAuditIssueDto>, R"({"sampleDate":"2025-03-14T08:00:00"})", "trailing input at line 1 column 35"},
        {&failure_of<OfferAuditIssueDto>, R"({"entityId":"abc"})",
         "UUID parsing failed: invalid length: found 3 at line 1 column 17"},
        {&failure_of<CalendarCoverageDayDto>, R"({"activePatternCount":1.0})",
         "invalid type: floating point `1.0`, expected i32 at line 1 column 25"},
        {&failure_of<CalendarCoverageDayDto>, R"({"isHoliday":1})", "invalid type: integer `1`, expected a boolean at line 1 column 14"},
        {&failure_of<CalendarCoverageDayDto>, R"({"isHoliday":null})", "invalid type: null, expected a boolean at line 1 column 17"},
        {&failure_of<CalendarCoverageDayDto>, R"({"patternCodes":null})", "invalid type: null, expected a sequence at line 1 column 20"},
        {&failure_of<PatternMonthlyCountDto>, R"({"monthlyDays":[3.5]})",
         "invalid type: floating point `3.5`, expected i32 at line 1 column 19"},
        {&failure_of<PatternMonthlyCountDto>, R"({"monthlyDays":[2147483648]})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 26"},
        {&failure_of<PatternMonthlyCountDto>, R"({"monthlyDays":[]})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(c.body), c.expected) << c.body;

    EXPECT_EQ(reader_failure(&OfferAuditIssueDto::from_json, "null"), "invalid type: null, expected a sequence at line 1 column 4");
    EXPECT_EQ(reader_failure(&CalendarCoverageDayDto::from_json, R"([{},"x"])"),
              "invalid type: string \"x\", expected struct CalendarCoverageDayDto at line 1 column 7");
    // The column keeps counting across elements: 2.5 fills columns 23 to 25 of the whole text.
    EXPECT_EQ(reader_failure(&PatternMonthlyCountDto::from_json, R"([{},{"monthlyDays":[1,2.5]}])"),
              "invalid type: floating point `2.5`, expected i32 at line 1 column 25");
    EXPECT_EQ(reader_value(&PatternMonthlyCountDto::from_json, "[[],{}]").size(), 2u);
}

TEST(Records1DayNote, Forms) {
    auto note = expect_forms<OperationalDayNoteDto>(
        R"({"date":"2025-03-01","summary":"Neige, déviation ligne 2","activePtaId":"6f9619ff-8b86-d011-b42d-00c04fc964ff",
            "activePtaName":"Service garanti","updatedAt":"2025-03-01T09:30:00+01:00","updatedBy":"régulation"})",
        R"(["2025-03-01","Neige, déviation ligne 2","6f9619ff-8b86-d011-b42d-00c04fc964ff","Service garanti",
            "2025-03-01T09:30:00+01:00","régulation"])");
    ASSERT_TRUE(note.updatedAt);
    // 09:30 at +01:00 becomes 08:30 UTC. The offset itself is not shown again when the time is
    // formatted, only the instant is kept.
    EXPECT_EQ(format_rfc3339(*note.updatedAt), "2025-03-01T08:30:00Z");  // held in UTC

    // null is no note, as is a blank reply body; {} is an empty note.
    EXPECT_FALSE(reader_value(&OperationalDayNoteDto::from_json, "null"));
    // A blank text is not valid JSON, so this goes through decoded with an optional type and not
    // through from_json.
    EXPECT_FALSE(decoded<std::optional<OperationalDayNoteDto>>("  \n"));
    auto empty = reader_value(&OperationalDayNoteDto::from_json, "{}");
    // Needed before the dereference below: {} must give a note with default fields, unlike null,
    // which gives none.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(*empty == OperationalDayNoteDto{});
    auto two = reader_value(&OperationalDayNoteDto::from_json, R"(["2025-03-01","Neige"])");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->summary, "Neige");
    EXPECT_FALSE(two->activePtaId);
    // The name and the id are independent: a name without an id is read, and the id stays unset.
    auto name_only = reader_value(&OperationalDayNoteDto::from_json, R"({"activePtaName":"Grève"})");
    ASSERT_TRUE(name_only);
    EXPECT_FALSE(name_only->activePtaId);

    // Binds the note reader so that the table needs only texts. reader_failure also checks the end
    // of the input, so "ok" means nothing but whitespace was left over.
    auto note_failure = [](std::string_view t) { return reader_failure(&OperationalDayNoteDto::from_json, t); };
    struct NoteCase {
        const char* text;
        const char* expected;
    };
    // An initial n commits the reader to null, so nil fails at its second letter. updatedAt needs
    // an offset: without one the text ends too early at column 34. The last row holds seven values
    // for six fields, and column 30 is where the seventh begins.
    const NoteCase cases[] = {
        {"nil", "expected ident at line 1 column 2"},
        {"5", "invalid type: integer `5`, expected struct OperationalDayNoteDto at line 1 column 1"},
        {R"({"date":"01/03/2025"})", "input contains invalid characters at line 1 column 20"},
        {R"({"date":"2025-03-01T09:30:00Z"})", "trailing input at line 1 column 30"},
        {R"({"updatedAt":"2025-03-01T09:30:00"})", "premature end of input at line 1 column 34"},
        {R"({"updatedAt":null})", "ok"},
        {R"({"summary":null})", "invalid type: null, expected a string at line 1 column 15"},
        {R"({"summary":""})", "ok"},
        {R"([null,"",null,null,null,null,null])", "trailing characters at line 1 column 30"},
    };
    for (const auto& c : cases) EXPECT_EQ(note_failure(c.text), c.expected) << c.text;
}

}  // namespace
