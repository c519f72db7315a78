// Back-office endpoints against the fake server: list reads, work-order creation and record
// replies, downloads, the workshop and settings loads, logout; the workshop status records.

#include <gtest/gtest.h>
#include <limits>

#include "api/calls.hpp"
#include "api/endpoints/accounts.hpp"
#include "api/endpoints/downloads.hpp"
#include "api/endpoints/lists.hpp"
#include "api/endpoints/paths.hpp"
#include "api/endpoints/session.hpp"
#include "api/endpoints/workshop.hpp"
#include "endpoints_support.hpp"
#include "records/network.hpp"

using namespace melvora;
using namespace melvora::api;
using namespace ep;

namespace {
// `std::string` copies of the ids: the literals below are joined to them with `+`, and a
// `std::string_view` operand does not concatenate with a string literal.
const std::string kEndpointsWorkshopA(kIdA), kEndpointsWorkshopB(kIdB);

// Turns a list read into the `run` step of a `Call`. The wrapper returns void because
// `ASSERT_TRUE` leaves its function with a bare `return`; a failed read therefore ends this step
// alone, and `run_calls` still compares the request that was sent.
template <class F>
std::function<void(const ApiClient&)> two_elements(F read) {
    // `read` is captured by copy, since the returned function is called long after this parameter
    // is gone.
    return [=](const ApiClient& c) {
        auto r = read(c);
        ASSERT_TRUE(r) << outcome(r);
        EXPECT_EQ(r->size(), 2u);
    };
}
}  // namespace

TEST(EndpointsLists, EightBackOfficeReads) {
    // Two empty objects: the eight record types must decode with no field present, and a count of
    // 2 cannot be confused with a list that fell back to empty.
    const Reply two = Reply::json(200, "[{},{}]");
    run_calls({
        {"establishments", two_elements(&api_list_establishments), "GET", "api/establishments", std::nullopt, two},
        {"subcontractors", two_elements(&api_list_subcontractors), "GET", "api/subcontractors", std::nullopt, two},
        {"contracts", two_elements(&api_list_contracts), "GET", "api/contracts", std::nullopt, two},
        {"vehicle categories", two_elements(&api_list_vehicle_categories), "GET", "api/vehicle-categories", std::nullopt, two},
        {"drivers", two_elements(&api_list_drivers), "GET", "api/drivers", std::nullopt, two},
        {"segments", two_elements(&api_list_segments), "GET", "api/segments", std::nullopt, two},
        {"vehicles", two_elements(&api_list_vehicles), "GET", "api/vehicles", std::nullopt, two},
        {"customers", two_elements(&api_list_customers), "GET", "api/customers", std::nullopt, two},
    });
    // One refused element fails the whole list, although its neighbours are valid. Column 19 is
    // the closing quote of `"yes"` in `[{},{"active":"yes"},{}]`. A byte order mark is not
    // skipped, so the read already stops at column 1.
    auto drivers = [](const ApiClient& c) { return outcome(api_list_drivers(c)); };
    run_outcomes({
        {"BOM", drivers, Reply::json(200, "\xEF\xBB\xBF[]"), bad_json("expected value at line 1 column 1")},
        {"second element refused", drivers, Reply::json(200, R"([{},{"active":"yes"},{}])"),
         bad_json("invalid type: string \"yes\", expected a boolean at line 1 column 19")},
    });
}

// The expected body is the encoding of the same `order`, so this pins that the call sends that
// encoding, not how the encoding looks. The id is set in the reply alone, which shows that the
// result is read from the reply and not copied from the input.
TEST(EndpointsWorkshop, WorkOrderCreation) {
    WorkOrder order;
    order.kind = "Preventive";
    order.title = "Vidange";
    // Capturing `order` by reference is fine here because `run_calls` runs its lambdas before it
    // returns.
    run_calls({
        {"create", [&](const ApiClient& c) {
             auto r = api_create_work_order(c, "work-orders", order);
             ASSERT_TRUE(r) << outcome(r);
             EXPECT_EQ(r->id, uuid(kIdA));
             EXPECT_EQ(r->title, "Vidange");
         },
         "POST", "api/work-orders", json::encode(order),
         Reply::json(201, R"({"id":")" + kEndpointsWorkshopA + R"(","title":"Vidange"})")},
    });
    // An empty 201 body is read as the text `null`, hence column 4, the last letter of that word.
    // For the 409 the outcome is the fixed conflict text; the title in the reply does not appear
    // in it.
    auto create = [&](const ApiClient& c) { return outcome(api_create_work_order(c, "work-orders", order)); };
    run_outcomes({
        {"accepted with an empty body", create, Reply::empty(201),
         bad_json("invalid type: null, expected struct WorkOrder at line 1 column 4")},
        {"edit conflict first", create, Reply::json(409, R"({"title":"Fiche modifiée"})"),
         std::to_string(int(ApiError::EditConflict)) + " Conflit de modification : Cette fiche a été modifiée ailleurs."},
    });
}

// Feeds hand-built `Response` values to `decode_json`, without a server, to fix how a body's edges
// are read. Empty and blank bodies count as `null`, which a record refuses; a final newline is
// accepted; a second value is refused where it starts, at column 3 of `{}{}`.
TEST(EndpointsWorkshop, RecordReplyDecoders) {
    auto reply = [](std::string body) {
        Response r;
        r.status = 200;
        r.body = std::move(body);
        return r;
    };
    EXPECT_EQ(outcome(decode_json<Driver>(reply(""))), bad_json("invalid type: null, expected struct Driver at line 1 column 4"));
    EXPECT_EQ(outcome(decode_json<Vehicle>(reply("{}\n"))), "ok");
    EXPECT_EQ(outcome(decode_json<Customer>(reply("{}{}"))), bad_json("trailing characters at line 1 column 3"));
    EXPECT_EQ(outcome(decode_json<MapLinkDto>(reply(" "))), bad_json("invalid type: null, expected struct MapLinkDto at line 1 column 4"));
    EXPECT_EQ(outcome(decode_json<CheckListDto>(reply("{}"))), "ok");
    // The lone `{` would also fail as JSON. With `body_error` set, the outcome is Unreachable
    // instead, so a transfer that broke off is not reported as a malformed reply.
    Response cut = reply("{");
    cut.body_error = "request or response body error";
    EXPECT_EQ(outcome(decode_json<Driver>(cut)),
              std::to_string(int(ApiError::Unreachable)) + " Impossible de joindre le serveur : request or response body error");
}

TEST(EndpointsWorkshop, CheckList) {
    auto cl = &failure_of<CheckListDto>;
    // Columns count from 1 and point at the last character read: the final letter of `null` (13),
    // the closing quote of `"Feux"` (15), or the closing quote of the repeated key (19), before
    // its second value is read. An unknown key is skipped with its nested content. A record may
    // also come as an array holding its fields by position; this one has a single field, so a
    // second element is trailing text, found at column 11.
    run_reads({
        {cl, "{}", "ok"},
        {cl, R"({"items":[]})", "ok"},
        {cl, R"({"items":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {cl, R"({"items":"Feux"})", "invalid type: string \"Feux\", expected a sequence at line 1 column 15"},
        {cl, R"({"items":[1]})", "invalid type: integer `1`, expected a string at line 1 column 11"},
        {cl, R"({"items":["a",null]})", "invalid type: null, expected a string at line 1 column 18"},
        {cl, R"({"x":{"y":[]},"items":[]})", "ok"},
        {cl, R"({"items":[],"items":[]})", "duplicate field `items` at line 1 column 19"},
        {cl, R"([["Feux"],["Portes"]])", "trailing characters at line 1 column 11"},
        {cl, "[]", "ok"},
        {cl, "", "invalid type: null, expected struct CheckListDto at line 1 column 4"},
    });
    // Entries are kept exactly as received: the order, the empty string, the repeated `Feux` and
    // the spaces around ` EAD ` survive decoding, and encoding gives the same text back.
    auto list = decoded<CheckListDto>(R"({"items":["Feux","","Feux"," EAD "]})");
    EXPECT_EQ(list.items, (std::vector<std::string>{"Feux", "", "Feux", " EAD "}));
    // The positional form and the object form must give equal records.
    EXPECT_EQ(decoded<CheckListDto>(R"([["Feux"]])"), decoded<CheckListDto>(R"({"items":["Feux"]})"));
    EXPECT_EQ(json::encode(list), R"({"items":["Feux","","Feux"," EAD "]})");
}

// Fixes the strictness of the three status records field by field, as "ok" or the exact failure
// text, then looks at the decoded values, which the texts cannot show.
TEST(EndpointsWorkshop, StatusRecords) {
    using Due = std::vector<MaintenanceDueDto>;
    auto md = &failure_of<Due>;
    auto pv = &failure_of<PrepareVehicleDto>;
    auto cd = &failure_of<ConsumptionDto>;
    // `nextKm` may be null but must be a whole number in i32 range: 2147483648 is one above the
    // maximum and fails as a value, while 12000.5 fails as a type. `vehicle` and `openOrders` may
    // be missing but not null. `PrepareVehicleDto` has eight positions, so in the long array the
    // ninth element, the 0 at column 68, is trailing. `perHundred` takes the integer 32, yet
    // `readings` refuses 4.0 even though its fraction is zero.
    run_reads({
        {md, "[{}]", "ok"},
        {md, R"([{"nextKm":12000.5}])", "invalid type: floating point `12000.5`, expected i32 at line 1 column 18"},
        {md, R"([{"nextKm":2147483648}])", "invalid value: integer `2147483648`, expected i32 at line 1 column 21"},
        {md, R"([{"nextKm":null}])", "ok"},
        {md, R"([{"vehicle":null}])", "invalid type: null, expected a string at line 1 column 16"},
        {md, R"([{"lastDone":"2025-03-01"}])", "ok"},
        {md, R"([{"lastDone":"01/03/2025"}])", "input contains invalid characters at line 1 column 25"},
        {md, R"([{"state":"Ok","state":"Ok"}])", "duplicate field `state` at line 1 column 22"},
        {md, R"([{"x":{"a":[{}]}}])", "ok"},
        {pv, R"([")" "a1b2c3d4-0000-4000-8000-000000000001" R"(","Bus 12",3])", "ok"},
        {pv, R"(["a1b2c3d4-0000-4000-8000-000000000001","B",3,null,null,[],[],null,0])", "trailing characters at line 1 column 68"},
        {pv, R"({"openOrders":["OT-1"]})", "ok"},
        {pv, R"({"openOrders":[1]})", "invalid type: integer `1`, expected a string at line 1 column 16"},
        {pv, R"({"openOrders":null})", "invalid type: null, expected a sequence at line 1 column 18"},
        {cd, R"({"perHundred":32})", "ok"},
        {cd, R"({"readings":4.0})", "invalid type: floating point `4.0`, expected i32 at line 1 column 15"},
        {cd, "null", "invalid type: null, expected struct ConsumptionDto at line 1 column 4"},
    });
    // An empty object must equal a default-constructed record, so a missing field leaves the
    // member's initial value.
    EXPECT_EQ(decoded<Due>("[{}]").at(0), MaintenanceDueDto{});
    // An array shorter than the record is accepted: the third element fills `services`, and the
    // fields after it keep their defaults.
    auto three = decoded<PrepareVehicleDto>(R"(["a1b2c3d4-0000-4000-8000-000000000001","Bus 12",3])");
    EXPECT_EQ(three.services, 3);
    EXPECT_TRUE(three.openOrders.empty());
    EXPECT_EQ(three.odometer, std::nullopt);
    EXPECT_EQ(decoded<ConsumptionDto>(R"({"perHundred":32})").perHundred, 32.0);
}

// The work orders decide the load. If that first read fails, the task returns its error after one
// request; if a later list fails, the result is still "ok" with that list empty, and the remaining
// requests are still sent.
TEST(EndpointsWorkshop, WorkshopLoad) {
    // Routes are registered with the leading slash and without the query. The `targets` further
    // down have no slash, because `expect_request` adds it, and do carry the query.
    const std::string wo = "/api/work-orders", due = "/api/maintenance/due", parts = "/api/parts",
                      prep = "/api/vehicle-checks/prepare", cons = "/api/vehicle-checks/consumption";
    // `sizes` follows the order of the requests: work orders, maintenance due, parts, vehicles to
    // prepare, consumption. It is not read when the load fails, so the zeros in those rows have no
    // effect.
    struct Case {
        const char* name;
        Reply work_orders, due, parts, prepare, consumption;
        std::size_t requests;
        std::string expected;
        std::size_t sizes[5];
    };
    const Reply one = Reply::json(200, "[{}]");
    // The third row fails four lists in four ways: a fractional `nextKm`, an empty body, a 401 and
    // text after the JSON. Even the 401 stops neither the load nor the request after it, whereas a
    // 401 on the work orders ends the load as an expired session.
    const Case cases[] = {
        {"all lists", Reply::json(200, "[{},{}]"), one, one, one, one, 5, "ok", {2, 1, 1, 1, 1}},
        {"only maintenance refused", one, Reply::json(500, "{}"), one, one, one, 5, "ok", {1, 0, 1, 1, 1}},
        {"later failures give empty lists", one, Reply::json(200, R"([{"nextKm":1.5}])"), Reply::empty(200),
         Reply::json(401, "{}"), Reply::json(200, "[{}] x"), 5, "ok", {1, 0, 0, 0, 0}},
        {"work orders refused", Reply::json(401, "{}"), one, one, one, one, 1,
         std::to_string(int(ApiError::SessionExpired)) + " Erreur serveur.", {0, 0, 0, 0, 0}},
        {"work orders empty body", Reply::empty(200), one, one, one, one, 1,
         bad_json("invalid type: null, expected a sequence at line 1 column 4"), {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session per case, so the recorded requests start at zero and can be compared with
        // `c.requests`.
        Session s;
        s.server.on("GET", wo, c.work_orders);
        s.server.on("GET", due, c.due);
        s.server.on("GET", parts, c.parts);
        s.server.on("GET", prep, c.prepare);
        s.server.on("GET", cons, c.consumption);
        auto r = task_load_workshop(s.client, date(2026, 3, 14));
        EXPECT_EQ(outcome(r), c.expected);
        auto sent = s.server.requests();
        // Must be an ASSERT: the loop below indexes the five `targets` by the number of requests
        // received, and a sixth would read past the array.
        ASSERT_EQ(sent.size(), c.requests);
        const std::string targets[] = {"api/work-orders", "api/maintenance/due", "api/parts",
                                       "api/vehicle-checks/prepare?date=2026-03-14",
                                       "api/vehicle-checks/consumption?from=2026-02-12&to=2026-03-14"};
        // Comparing by index also fixes the order in which the task sends its requests. The
        // consumption period runs from 30 days before the given day: 2026-03-14 gives 2026-02-12.
        for (std::size_t i = 0; i < sent.size(); ++i) expect_request(sent[i], "GET", targets[i], std::nullopt);
        if (r) {
            EXPECT_EQ(r->work_orders.size(), c.sizes[0]);
            EXPECT_EQ(r->maintenance_due.size(), c.sizes[1]);
            EXPECT_EQ(r->parts.size(), c.sizes[2]);
            EXPECT_EQ(r->vehicles_to_prepare.size(), c.sizes[3]);
            EXPECT_EQ(r->consumption.size(), c.sizes[4]);
        }
    }
    // The 30 days are counted on the calendar, leap day included: from 2024-03-01, one day back is
    // February 29, and 29 more reach January 31.
    EXPECT_EQ(consumption_period_start(date(2024, 3, 1)), date(2024, 1, 31));
    // Nothing listens here any more: only the work-order request is tried.
    std::shared_ptr<ApiClient> gone;
    {
        // The session ends with this block and takes its server along; the shared pointer keeps
        // the client alive, still aimed at the old address.
        Session s;
        gone = s.client;
    }
    auto r = task_load_workshop(gone, date(2026, 3, 14));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ApiError::Unreachable);
}

// A list after the work orders whose read fails is marked unread with its failure (the screen
// keeps what it shows); a part record that does not read is left out and counted.
TEST(EndpointsWorkshop, WorkshopLoadSaysWhatItDidNotRead) {
    using Unread = WorkshopData::Unread;
    // `failure` is a piece of text to look for in the reported error; `nullopt` means that the
    // text is not compared, not that no failure is expected. `parts_read` and `parts_left_out` add
    // up to the elements received when the parts list itself could be read.
    struct Case {
        const char* name;
        Reply due, parts, prepare;
        Unread unread;
        std::optional<std::string> failure;
        std::size_t parts_read, parts_left_out;
    };
    const Reply one = Reply::json(200, "[{}]");
    // When two lists fail, both are flagged but one failure is kept, that of the earlier request:
    // maintenance due comes before parts. A bad `stock` in one of three parts leaves two read and
    // one left out, with no flag and no failure. A body cut after its first part is not valid
    // JSON, so the whole list is unread and nothing counts as left out.
    const Case cases[] = {
        {"all read", one, one, one, {}, std::nullopt, 1, 0},
        {"parts refused", one, Reply::json(500, R"({"title":"Base indisponible"})"), one, {.parts = true},
         "Base indisponible", 0, 0},
        {"two refused, the first said", Reply::json(500, R"({"title":"Échéances indisponibles"})"),
         Reply::json(500, R"({"title":"Base indisponible"})"), one,
         {.maintenance_due = true, .parts = true}, "Échéances indisponibles", 0, 0},
        {"a part that does not read", one, Reply::json(200, R"([{"name":"Filtre"},{"stock":"beaucoup"},{"name":"Joint"}])"),
         one, {}, std::nullopt, 2, 1},
        {"parts not JSON", one, Reply::json(200, R"([{"name":"Filtre"},)"), one, {.parts = true}, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // The work orders and the consumption always succeed here, so a flag in `unread` can come
        // only from the three replies that vary.
        s.server.on("GET", "/api/work-orders", one);
        s.server.on("GET", "/api/maintenance/due", c.due);
        s.server.on("GET", "/api/parts", c.parts);
        s.server.on("GET", "/api/vehicle-checks/prepare", c.prepare);
        s.server.on("GET", "/api/vehicle-checks/consumption", one);
        auto r = task_load_workshop(s.client, date(2026, 3, 14));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->unread, c.unread);
        // The flags and the failure go together: a failure is present exactly when at least one
        // list is unread.
        EXPECT_EQ(r->failure.has_value(), c.unread != Unread{});
        // Both sides are tested before they are dereferenced; a failure that is missing although
        // expected has already been reported by the check above.
        if (c.failure && r->failure) {
            // A search rather than an equality, because the formatted error may put its own words
            // around the title from the server.
            EXPECT_NE(r->failure->fmt().find(*c.failure), std::string::npos) << r->failure->fmt();
        }
        EXPECT_EQ(r->parts.size(), c.parts_read);
        EXPECT_EQ(r->parts_left_out, c.parts_left_out);
    }
}

// `task_load_accounts` returns plain data, not a result: a read that fails leaves its list empty
// or its settings absent, and the caller gets no error from it. The five requests are sent in a
// fixed order whatever the earlier replies were.
TEST(EndpointsWorkshop, AccountsLoadNeverFails) {
    struct Case {
        const char* name;
        Reply establishments, categories, users, accounts, settings;
        // In order: establishments, vehicle categories, users, driver accounts. The settings are a
        // single record, so their presence is tracked by the flag below.
        std::size_t sizes[4];
        bool settings_present;
    };
    const Reply one = Reply::json(200, "[{}]");
    const Reply settings = Reply::json(200, R"({"id":1,"payroll":true})");
    // Lists are dropped whole: in `[{},{"state":null}]` the valid first account is lost with the
    // second, giving size 0, unlike the parts of the workshop load, where a bad element is left
    // out singly. An unreadable date has the same effect, while the settings of that case still
    // load.
    const Case cases[] = {
        {"everything", one, Reply::json(200, "[{},{}]"), one, Reply::json(200, R"([{"driverId":")" + kEndpointsWorkshopA + R"("}])"), settings,
         {1, 2, 1, 1}, true},
        {"settings refused", one, one, one, one, Reply::json(403, "{}"), {1, 1, 1, 1}, false},
        {"expired session everywhere", Reply::json(401, "{}"), Reply::json(401, "{}"), Reply::json(401, "{}"),
         Reply::json(401, "{}"), Reply::json(401, "{}"), {0, 0, 0, 0}, false},
        {"bad elements and bodies", one, Reply::empty(200), Reply::json(200, "[] x"),
         Reply::json(200, R"([{},{"state":null}])"), Reply::empty(200), {1, 0, 0, 0}, false},
        {"account with a bad date", one, one, one, Reply::json(200, R"([{"temporaryPasswordUntil":"demain"}])"), settings,
         {1, 1, 1, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.server.on("GET", "/api/establishments", c.establishments);
        s.server.on("GET", "/api/vehicle-categories", c.categories);
        s.server.on("GET", "/api/users", c.users);
        s.server.on("GET", "/api/driver-accounts", c.accounts);
        s.server.on("GET", "/api/driver-accounts/settings", c.settings);
        AccountsData data = task_load_accounts(s.client);
        auto sent = s.server.requests();
        // Stops the case before the loop indexes five requests that may not be there.
        ASSERT_EQ(sent.size(), 5u);
        const char* targets[] = {"api/establishments", "api/vehicle-categories", "api/users", "api/driver-accounts",
                                 "api/driver-accounts/settings"};
        for (std::size_t i = 0; i < 5; ++i) expect_request(sent[i], "GET", targets[i], std::nullopt);
        EXPECT_EQ(data.establishments.size(), c.sizes[0]);
        EXPECT_EQ(data.vehicle_categories.size(), c.sizes[1]);
        EXPECT_EQ(data.users.size(), c.sizes[2]);
        EXPECT_EQ(data.driver_accounts.size(), c.sizes[3]);
        EXPECT_EQ(data.driver_app_settings.has_value(), c.settings_present);
        if (data.driver_app_settings) {
            EXPECT_TRUE(data.driver_app_settings->payroll);
        }
        // Even when the five reads answer 401, the load leaves the client's token in place.
        EXPECT_EQ(s.client->token(), std::optional<std::string>("tok-1"));
    }
}

TEST(EndpointsWorkshop, Downloads) {
    // Builds the `run` step for a download. Path and expected bytes are captured by copy, as both
    // parameters are gone when the step runs. `api_download` receives the path from the builder
    // under test, while the `Call` spells the target out by hand, so a wrong builder shows up as a
    // target mismatch.
    auto bytes = [](std::string path, std::string expected) {
        return [=](const ApiClient& c) {
            auto r = api_download(c, path);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(*r, expected);
        };
    };
    // The explicit length keeps the bytes after the embedded zero, where a plain conversion from
    // the literal would stop. The count of 12 covers the eleven characters written and the
    // literal's own terminating zero.
    const std::string pdf("%PDF-1.7\0\xFF\n", 12);
    // Success bodies come back byte for byte: the odd spacing inside the JSON is kept, and an
    // empty 200 is a valid download, not the `null` error of the record calls. The two road sheet
    // rows show the optional driver: `nullopt` leaves the query out altogether.
    run_calls({
        {"empty body", bytes(map_tile_path(12, 2075, 1409), ""), "GET", "api/map/tiles/12/2075/1409", std::nullopt,
         Reply::empty(200)},
        {"JSON kept undecoded", bytes(network_gtfs_path(uuid(kIdA)), "{ \"a\" : 1 }"), "GET", "api/networks/" + kEndpointsWorkshopA + "/gtfs",
         std::nullopt, Reply::json(200, "{ \"a\" : 1 }")},
        {"binary", bytes(quote_pdf_path(uuid(kIdB)), pdf), "GET", "api/quotes/" + kEndpointsWorkshopB + "/pdf", std::nullopt,
         Reply::text(200, pdf, "application/pdf")},
        {"export", bytes(network_export_path(uuid(kIdA), "netex"), "x"), "GET", "api/networks/" + kEndpointsWorkshopA + "/export/netex",
         std::nullopt, Reply::text(200, "x", "application/xml")},
        {"timetable", bytes(line_timetable_pdf_path(uuid(kIdA), date(2025, 9, 1)), "p"), "GET",
         "api/lines/" + kEndpointsWorkshopA + "/timetable.pdf?date=2025-09-01", std::nullopt, Reply::text(200, "p", "application/pdf")},
        {"crew template", bytes(crew_template_path(uuid(kNetwork)), "t"), "GET",
         "api/networks/" + std::string(kNetwork) + "/crew/template", std::nullopt, Reply::text(200, "t")},
        {"collective tickets", bytes(collective_tickets_path(date(2025, 3, 5)), "c"), "GET",
         "api/collective-tickets?date=2025-03-05", std::nullopt, Reply::text(200, "c")},
        {"segment ticket", bytes(segment_collective_ticket_path(uuid(kIdA), date(2025, 3, 5)), "c"), "GET",
         "api/segments/" + kEndpointsWorkshopA + "/collective-ticket?date=2025-03-05", std::nullopt, Reply::text(200, "c")},
        {"invoice", bytes(invoice_pdf_path(uuid(kIdA)), "i"), "GET", "api/invoices/" + kEndpointsWorkshopA + "/pdf", std::nullopt,
         Reply::text(200, "i")},
        {"sales journal", bytes(invoice_export_path(date(2025, 1, 1), date(2025, 1, 31)), "j"), "GET",
         "api/invoices/export?from=2025-01-01&to=2025-01-31", std::nullopt, Reply::text(200, "j")},
        {"purchase order", bytes(subcontracting_order_path(uuid(kIdB), date(2025, 1, 1), date(2025, 1, 31)), "o"), "GET",
         "api/subcontracting/order?subcontractorId=" + kEndpointsWorkshopB + "&from=2025-01-01&to=2025-01-31", std::nullopt,
         Reply::text(200, "o")},
        {"road sheets", bytes(road_sheets_path(date(2025, 3, 5), std::nullopt), "r"), "GET",
         "api/planning/2025-03-05/road-sheets", std::nullopt, Reply::text(200, "r")},
        {"road sheet of one driver", bytes(road_sheets_path(date(2025, 3, 5), uuid(kIdA)), "r"), "GET",
         "api/planning/2025-03-05/road-sheets?driverId=" + kEndpointsWorkshopA, std::nullopt, Reply::text(200, "r")},
    });
    // Raw bytes on success do not mean raw errors: a refused download still has its JSON body read
    // for the `detail` text, and a 503 still becomes the Maintenance kind.
    auto call = [](const ApiClient& c) { return outcome(api_download(c, "api/quotes/x/pdf")); };
    run_outcomes({
        {"404 with a detail", call, Reply::json(404, R"({"detail":"Devis introuvable"})"), server_error("Devis introuvable")},
        {"503", call, Reply::json(503, "{}"), std::to_string(int(ApiError::Maintenance)) + " Erreur serveur."},
    });
    Session s;
    // The status is 200, but the body breaks off after its first bytes. The download must fail as
    // a whole and not hand over the partial file.
    s.server.enqueue(Reply::cut_body(200, "%PDF", 1000));
    auto cut = api_download(*s.client, "api/quotes/x/pdf");
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, ApiError::Unreachable);
}

TEST(EndpointsWorkshop, Logout) {
    {
        // The first queued reply refuses the leave call with a 404, and the logout must be sent
        // all the same. Queue order matters, since the replies are meant for the two requests in
        // turn.
        Session s;
        s.server.enqueue(Reply::json(404, "{}"));
        s.server.enqueue(Reply::empty(204));
        // Read before the logout, for the query of the first request and for the comparison at the
        // end.
        const std::string session_id = s.client->session_id();
        task_logout(s.client);
        auto sent = s.server.requests();
        ASSERT_EQ(sent.size(), 2u);
        expect_request(sent[0], "POST", "api/live/leave?session=" + session_id, std::nullopt);
        // `expect_request` also wants the bearer token on both requests, so the token may be
        // cleared only once the second one has been built.
        expect_request(sent[1], "POST", "api/auth/logout", std::nullopt);
        // Logging out forgets the token but keeps the session id of the client.
        EXPECT_EQ(s.client->token(), std::nullopt);
        EXPECT_EQ(s.client->session_id(), session_id);
    }
    std::shared_ptr<ApiClient> gone;
    {
        Session s;
        gone = s.client;
    }
    // With no server left, both requests are bound to fail, and the token must still be cleared
    // locally.
    task_logout(gone);
    EXPECT_EQ(gone->token(), std::nullopt);
}

TEST(EndpointsWorkshop, StockMovementsAndWorkOrderParts) {
    // One reply shared by the load, the issue and the removal, since the three answer with the
    // same record.
    const std::string parts = R"({"total":49,"parts":[{"id":")" + kEndpointsWorkshopB + R"(","part":"Filtre","quantity":2,"cost":49}]})";
    auto has_one_part = [](const ApiResult<WorkOrderPartsDto>& r) {
        ASSERT_TRUE(r) << outcome(r);
        EXPECT_EQ(r->parts.size(), 1u);
        EXPECT_EQ(r->total, 49);
    };
    // The two stock movements ignore the body of a success: text that is not JSON and an empty 204
    // both give "ok". Their inputs write an absent value as `null` instead of dropping the key,
    // and a whole quantity as `5.0`. The removal's reply ends in a space and a newline, which its
    // decoder accepts.
    run_calls({
        {"receipt",
         [](const ApiClient& c) {
             EXPECT_EQ(outcome(api_receive_part_stock(c, uuid(kIdA), {5.0, std::nullopt, std::string("Réception magasin")})),
                       "ok");
         },
         "POST", "api/parts/" + kEndpointsWorkshopA + "/receipts", R"({"quantity":5.0,"unitCost":null,"note":"Réception magasin"})",
         Reply::text(200, "pas du JSON")},
        {"count",
         [](const ApiClient& c) {
             EXPECT_EQ(outcome(api_count_part_stock(c, uuid(kIdA), {2.5, std::string("Comptage inventaire")})), "ok");
         },
         "POST", "api/parts/" + kEndpointsWorkshopA + "/count", R"({"stock":2.5,"note":"Comptage inventaire"})", Reply::empty(204)},
        {"parts of an order", [&](const ApiClient& c) { has_one_part(api_work_order_parts(c, uuid(kIdA))); }, "GET",
         "api/work-orders/" + kEndpointsWorkshopA + "/parts", std::nullopt, Reply::json(200, parts)},
        {"issue",
         [&](const ApiClient& c) {
             has_one_part(api_issue_work_order_part(c, uuid(kIdA), {uuid(kIdB), 2.5}));
         },
         "POST", "api/work-orders/" + kEndpointsWorkshopA + "/parts", R"({"partId":")" + kEndpointsWorkshopB + R"(","quantity":2.5})",
         Reply::json(200, parts)},
        {"removal", [&](const ApiClient& c) { has_one_part(api_remove_work_order_part(c, uuid(kIdA), uuid(kIdB))); },
         "DELETE", "api/work-orders/" + kEndpointsWorkshopA + "/parts/" + kEndpointsWorkshopB, std::nullopt, Reply::json(200, parts + " \n")},
        {"check list",
         [](const ApiClient& c) {
             // The reply lists no items although two were sent; the save needs a readable record,
             // not an echo of its input.
             auto r = api_save_check_list(c, CheckListDto{{"Feux", "Pneus \"AV\""}});
             ASSERT_TRUE(r) << outcome(r);
         },
         "PUT", "api/vehicle-checks/list", R"({"items":["Feux","Pneus \"AV\""]})", Reply::json(200, R"({"items":[]})")},
    });
    // A non-finite quantity is written as null.
    EXPECT_EQ(json::encode(PartIssueInput{uuid(kIdB), std::numeric_limits<double>::infinity()}),
              R"({"partId":")" + kEndpointsWorkshopB + R"(","quantity":null})");

    // These wrappers reduce a call to its outcome text. The removal gets its own cases because its
    // reply is decoded by stricter rules for an empty body.
    auto remove = [](const ApiClient& c) { return outcome(api_remove_work_order_part(c, uuid(kIdA), uuid(kIdB))); };
    auto receive = [](const ApiClient& c) { return outcome(api_receive_part_stock(c, uuid(kIdA), {1.0, 2.0, std::nullopt})); };
    auto load = [](const ApiClient& c) { return outcome(api_work_order_parts(c, uuid(kIdA))); };
    auto issue = [](const ApiClient& c) { return outcome(api_issue_work_order_part(c, uuid(kIdA), {uuid(kIdB), 1.0})); };
    // Column 4 is the last letter of `null`, whether the server sent that word or the body was
    // blank and read as such.
    const std::string null_parts = bad_json("invalid type: null, expected struct WorkOrderPartsDto at line 1 column 4");
    run_outcomes({
        // The load and the issue read a blank body as null; the removal finds it ended.
        {"parts of an order with an empty body", load, Reply::empty(200), null_parts},
        {"parts of an order with a blank body", load, Reply::json(200, " \r\n"), null_parts},
        {"issue with an empty body", issue, Reply::empty(200), null_parts},
        {"issue answered null", issue, Reply::json(200, "null"), null_parts},
        {"removal with an empty body", remove, Reply::empty(200), bad_json("EOF while parsing a value at line 1 column 0")},
        {"removal answered null", remove, Reply::json(200, "null"),
         bad_json("invalid type: null, expected struct WorkOrderPartsDto at line 1 column 4")},
        {"removal with trailing text", remove, Reply::json(200, R"({"total":0,"parts":[]} x)"),
         bad_json("trailing characters at line 1 column 24")},
        {"receipt refused", receive, Reply::json(500, "{}"), server_error("Erreur serveur (500 Internal Server Error).")},
    });
}
