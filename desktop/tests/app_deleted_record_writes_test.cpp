// A write that waits for its record while the record's delete is on its way: once the delete is
// accepted the write does not go (a PUT would bring the record back on a server that creates on
// PUT), and the user is told once; a refused delete lets it go as it was pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/message/blocks.hpp"
#include "app/message/map.hpp"
#include "app/message/records.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace deleted_record_writes {

using testing::Reply;

Uuid dr_id(int n) { return test::numbered_uuid(n, 0x74, 0x81); }

const Uuid kNetwork = dr_id(1);
const Uuid kCustomer = dr_id(2);
const Uuid kStop = dr_id(3);
const Uuid kBlock = dr_id(4);
const Uuid kRegime = dr_id(5);

const std::string kNet = "/api/networks/" + kNetwork.to_string();

/// A record of one kind: how the client comes to hold it, its delete, and a save of it typed
/// while the delete is out.
struct Kind {
    const char* name;
    std::function<void(test::LoggedInHarness&)> hold;
    Message remove;
    std::vector<Message> edit_and_save;
    std::string path;
    /// How the waiting line and the warning name it.
    std::string named;
};

std::vector<Kind> kinds() {
    return {
        {"a customer (a declared record)",
         [](test::LoggedInHarness& h) {
             Customer c;
             c.id = kCustomer;
             c.code = "LJM";
             c.name = "Lycée Jean Moulin";
             h.server.on("GET", "/api/customers", Reply::json(200, json::encode(std::vector<Customer>{c})));
             h.app.customers = std::vector<Customer>{c};
             h.send(SelectCustomer{kCustomer});
         },
         DeleteCustomer{kCustomer},
         {SelectCustomer{kCustomer}, CustomerFieldChanged{"city", "Vichy"}, SaveCustomer{}},
         "/api/customers/" + kCustomer.to_string(), "Client « Lycée Jean Moulin »"},
        {"a stop of the map",
         [](test::LoggedInHarness& h) {
             const std::string map = R"({"networkId":")" + kNetwork.to_string() + R"(","name":"Réseau","stops":[{"id":")" +
                                     kStop.to_string() + R"(","code":"GAR","name":"Gare","kind":1,"lon":3.1,"lat":45.9}],"links":[],"lines":[]})";
             h.server.on("GET", "/api/networks", Reply::json(200, R"([{"id":")" + kNetwork.to_string() + R"(","name":"Réseau"}])"));
             h.server.on("GET", kNet + "/map", Reply::json(200, map));
             h.server.on("GET", kNet + "/travel-time-rules", Reply::json(200, R"({"mode":"AverageSpeed"})"));
             h.app.enter_screen(Screen::NetworkMap);
             h.app.enter(Scope::Network, kNetwork);
             h.app.basemap = Basemap::None;
             h.drive(h.app.reload_screen());
         },
         DeleteStop{kStop},
         {SelectStop{kStop}, StopFieldChanged{"Gare SNCF", "name"}, SaveStop{}},
         "/api/stops/" + kStop.to_string(), "Arrêt « Gare SNCF »"},
        {"a vehicle block",
         [](test::LoggedInHarness& h) {
             BlockBoardDto board;
             ServicePatternDto& p = board.patterns.emplace_back();
             p.id = kRegime;
             p.code = "R1";
             p.activeOnDate = true;
             VehicleBlockDto& b = board.blocks.emplace_back();
             b.id = kBlock;
             b.code = "V01";
             b.servicePatternId = kRegime;
             h.server.on("GET", kNet + "/vehicle-blocks", Reply::json(200, json::encode(board)));
             h.server.on("GET", kNet + "/lines", Reply::json(200, "[]"));
             h.server.on("GET", "/api/vehicles", Reply::json(200, "[]"));
             h.server.on("GET", "/api/vehicle-categories", Reply::json(200, "[]"));
             h.app.enter(Scope::Network, kNetwork);
             h.app.enter_screen(Screen::VehicleBlocks);
             h.drive(h.app.reload_screen());
         },
         DeleteVehicleBlock{kBlock},
         {SelectVehicleBlock{kBlock}, VehicleBlockFieldChanged{"notes", "Recharge midi"}, SaveVehicleBlock{}},
         "/api/vehicle-blocks/" + kBlock.to_string(), "Voiture « V01 »"},
    };
}

std::vector<std::string> sent_since(const test::Harness& h, std::size_t from) {
    std::vector<std::string> out;
    for (const auto& w : h.writes(from)) out.push_back(w.method + " " + w.path);
    return out;
}

// The delete pressed, its reply held; the record opened again, typed and saved: the save waits.
// The delete accepted: the save is dropped, said once with the record's name, and nothing waits.
// The delete refused: the save goes as it was pressed.
TEST(DeletedRecordWrites, ASaveWaitingForItsRecordsDeleteGoesOnlyWhenTheDeleteIsRefused) {
    for (const Kind& k : kinds())
        for (const bool accepted : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (accepted ? ", delete accepted" : ", delete refused"));
            test::LoggedInHarness h;
            k.hold(h);
            h.server.on("DELETE", k.path, accepted ? Reply::empty(204) : Reply::json(409, R"({"detail":"Fiche utilisée"})"));
            h.server.on("PUT", k.path, Reply::empty(204));
            h.app.toasts.clear();
            const std::size_t from = h.mark();
            std::vector<Message> gone = h.held(h.app.update(Message(k.remove)));
            ASSERT_EQ(gone.size(), 1u) << "the delete was not sent";
            for (const Message& m : k.edit_and_save) EXPECT_TRUE(h.held(h.app.update(Message(m))).empty());
            ASSERT_EQ(sent_since(h, from).size(), 1u) << "the save went beside its record's delete";
            ASSERT_EQ(h.app.replies.waiting.size(), 1u) << "the save does not wait";
            h.drive(h.deliver(std::move(gone[0])));
            const std::vector<std::string> sent = sent_since(h, from);
            const auto puts = std::count(sent.begin(), sent.end(), "PUT " + k.path);
            EXPECT_TRUE(h.app.replies.waiting.empty()) << "a write still waits";
            const std::string warning = k.named + " : modification non enregistrée, la fiche a été supprimée.";
            const auto warned = std::count_if(h.app.toasts.begin(), h.app.toasts.end(),
                                              [&](const Toast& t) { return t.kind == ToastKind::Warning && t.text == warning; });
            if (accepted) {
                EXPECT_EQ(puts, 0) << ::testing::PrintToString(sent);
                std::vector<std::string> texts;
                for (const Toast& t : h.app.toasts) texts.push_back(t.text);
                EXPECT_EQ(warned, 1) << ::testing::PrintToString(texts);
                EXPECT_FALSE(std::any_of(h.app.toasts.begin(), h.app.toasts.end(),
                                         [](const Toast& t) { return t.text.find("enregistré") != std::string::npos && t.kind == ToastKind::Success; }))
                    << "the dropped save reported as saved";
            } else {
                EXPECT_EQ(puts, 1) << ::testing::PrintToString(sent);
                EXPECT_EQ(warned, 0);
            }
        }
}

// A delete pressed again while the first waits behind a save of its record is sent once.
TEST(DeletedRecordWrites, ADeletePressedAgainWhileItWaitsIsSentOnce) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        test::LoggedInHarness h;
        k.hold(h);
        h.server.on("DELETE", k.path, Reply::empty(204));
        h.server.on("PUT", k.path, Reply::empty(204));
        h.app.toasts.clear();
        const std::size_t from = h.mark();
        std::vector<Message> save;
        for (const Message& m : k.edit_and_save)
            for (Message& r : h.held(h.app.update(Message(m)))) save.push_back(std::move(r));
        ASSERT_EQ(save.size(), 1u) << "the save was not sent";
        EXPECT_TRUE(h.held(h.app.update(Message(k.remove))).empty()) << "the delete went beside the save";
        EXPECT_TRUE(h.held(h.app.update(Message(k.remove))).empty());
        h.drive(h.deliver(std::move(save[0])));
        const std::vector<std::string> sent = sent_since(h, from);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "DELETE " + k.path), 1) << ::testing::PrintToString(sent);
        EXPECT_TRUE(h.app.replies.waiting.empty()) << "a write still waits";
    }
}

}  // namespace deleted_record_writes
}  // namespace melvora::app
