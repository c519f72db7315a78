#pragma once
// The workshop screen's record forms under test.

#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "test_ids.hpp"

namespace melvora::app::test {

/// Logged in on the workshop screen, every list answering empty but those routed after: vehicle
/// 1, work orders 10 and 11 with no parts, a check list of two points.
struct WorkshopFormRig : LoggedInHarness {
    static constexpr int kVehicle = 1, kFirst = 10, kSecond = 11;
    static Uuid id(int n) { return numbered_uuid(n, 0x71); }
    static std::string ids(int n) { return id(n).to_string(); }
    WorkshopFormRig() {
        app.enter_screen(Screen::Workshop);
        for (const char* p : {"/api/vehicle-categories", "/api/maintenance-plans", "/api/vehicle-checks",
                              "/api/work-orders", "/api/maintenance/due", "/api/vehicle-checks/prepare",
                              "/api/vehicle-checks/consumption", "/api/parts"})
            server.on("GET", p, testing::Reply::json(200, "[]"));
        server.on("GET", "/api/vehicles", testing::Reply::json(200, R"([{"id":")" + ids(kVehicle) + R"(","fleetNumber":"12"}])"));
        server.on("GET", "/api/vehicle-checks/list", testing::Reply::json(200, R"({"items":["Feux","Portes"]})"));
        for (int n : {kFirst, kSecond})
            server.on("GET", "/api/work-orders/" + ids(n) + "/parts", testing::Reply::json(200, R"({"total":0,"parts":[]})"));
    }
    void load(const std::string& path, const std::string& list) {
        server.on("GET", path, testing::Reply::json(200, list));
        drive(app.reload_screen());
        app.toasts.clear();
    }
    std::vector<Toast> errors() const { return toasts_of({ToastKind::Error}); }
};

}  // namespace melvora::app::test
