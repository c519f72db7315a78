// The vehicle block and duty sheets through a refusal that lands late: once another record is
// chosen, its toast names the record refused; while the sheet still shows it, the server's text is
// enough.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "app/state/blocks_state.hpp"
#include "app_test_support.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace blocks_refusals {

using test::Harness;
using testing::Reply;

Uuid sheet_id(int n) { return test::numbered_uuid(n, 0x72, 0x80); }

/// A sheet of two records (ids 10 and 11), as the board loaded them.
struct Sheet {
    const char* name;
    std::function<void(App&)> load;
    std::function<Message(int id)> select;
    std::function<Message(std::string)> type;
    std::function<std::string(const App&)> typed;
    Message save;
    std::string path;
    std::string what;  ///< record 10 as a late refusal names it
};

std::vector<Sheet> sheets() {
    return {
        {"block",
         [](App& a) {
             BlockBoardDto board;
             for (int n : {10, 11}) {
                 VehicleBlockDto& b = board.blocks.emplace_back();
                 b.id = sheet_id(n);
                 b.code = "V" + std::to_string(n);
             }
             a.block_board = board;
         },
         [](int id) { return Message(SelectVehicleBlock{sheet_id(id)}); },
         [](std::string text) { return Message(VehicleBlockFieldChanged{"notes", std::move(text)}); },
         [](const App& a) { return a.block_form_notes; }, SaveVehicleBlock{}, "/api/vehicle-blocks/" + sheet_id(10).to_string(),
         "Voiture « V10 »"},
        {"duty",
         [](App& a) {
             DutyBoardDto board;
             for (int n : {10, 11}) {
                 DutyDto& d = board.duties.emplace_back();
                 d.id = sheet_id(n);
                 d.code = "S" + std::to_string(n);
             }
             a.duty_board = board;
         },
         [](int id) { return Message(SelectDriverDuty{sheet_id(id)}); },
         [](std::string text) { return Message(DutyFieldChanged{"notes", std::move(text)}); },
         [](const App& a) { return a.duty_form_notes; }, SaveDriverDuty{}, "/api/driver-duties/" + sheet_id(10).to_string(),
         "Service « S10 »"},
    };
}

// Select record 10, type, save with the refusal held, (select record 11 and type there,) then the
// refusal lands: one error toast with the server's text, naming record 10 only once the sheet
// shows another record; what was typed stays.
TEST(BlockAndDutyRefusals, ALateRefusalNamesItsRecordOnceAnotherIsShown) {
    for (const Sheet& s : sheets())
        for (const bool moved_on : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (moved_on ? ", moved on" : ""));
            Harness h;
            h.login();
            h.app.enter(Scope::Network, sheet_id(1));
            s.load(h.app);
            h.server.on("PUT", s.path, Reply::json(409, R"({"detail":"Refusé"})"));
            h.app.toasts.clear();
            h.send(s.select(10));
            h.send(s.type("texte 1"));
            const std::size_t from = h.mark();
            Task held = h.app.update(Message(s.save));
            if (moved_on) {
                h.send(s.select(11));
                h.send(s.type("texte 2"));
            }
            h.drive(std::move(held));
            ASSERT_EQ(h.writes(from).size(), 1u);
            EXPECT_EQ(h.writes(from)[0].path, s.path);
            ASSERT_EQ(h.app.toasts.size(), 1u);
            const Toast& t = h.app.toasts[0];
            EXPECT_EQ(t.kind, ToastKind::Error);
            EXPECT_NE(t.text.find("Refusé"), std::string::npos) << t.text;
            EXPECT_EQ(t.text.find(s.what) != std::string::npos, moved_on) << t.text;
            EXPECT_EQ(s.typed(h.app), moved_on ? "texte 2" : "texte 1");
        }
}

}  // namespace blocks_refusals
}  // namespace melvora::app
