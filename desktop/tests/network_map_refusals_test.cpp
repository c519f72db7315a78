// A refusal of a map form's save that lands late: once the user opened another record or left the
// form, its error names the record it refused; while the form is still shown it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/message/map.hpp"
#include "app/state/map_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace network_map_refusals {

using testing::Reply;

constexpr const char* kNet = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a71";
constexpr const char* kGare = "0190a1b2-c3d4-7e5f-8a9b-000000000711";
constexpr const char* kMairie = "0190a1b2-c3d4-7e5f-8a9b-000000000712";
constexpr const char* kOut = "0190a1b2-c3d4-7e5f-8a9b-000000000721";
constexpr const char* kBack = "0190a1b2-c3d4-7e5f-8a9b-000000000722";
constexpr const char* kL1 = "0190a1b2-c3d4-7e5f-8a9b-000000000731";
constexpr const char* kL2 = "0190a1b2-c3d4-7e5f-8a9b-000000000732";

Uuid id_of(const char* text) { return *Uuid::parse(text); }
std::string net(std::string_view tail) { return "/api/networks/" + std::string(kNet) + std::string(tail); }
std::string link_path(const char* link, std::string_view tail) { return "/api/links/" + std::string(link) + std::string(tail); }

const std::string kMap =
    R"({"networkId":")" + std::string(kNet) + R"(","name":"Réseau","stops":[{"id":")" + kGare +
    R"(","code":"GAR","name":"Gare","kind":1,"lon":3.1,"lat":45.9},{"id":")" + kMairie +
    R"(","code":"MAI","name":"Mairie","kind":0,"lon":3.2,"lat":45.8}],"links":[{"id":")" + kOut + R"(","from":")" + kGare +
    R"(","to":")" + kMairie + R"(","geometry":[3.1,45.9,3.2,45.8],"length":1200,"travelTime":150,"tracks":1},{"id":")" +
    kBack + R"(","from":")" + kMairie + R"(","to":")" + kGare +
    R"(","geometry":[3.2,45.8,3.1,45.9],"length":1250}],"lines":[{"id":")" + kL1 +
    R"(","code":"L1","shortName":"1","mode":"Bus","color":"#FF0000","routes":[]},{"id":")" + kL2 +
    R"(","code":"L2","shortName":"2","mode":"Bus","color":"#00FF00","routes":[]}]})";

/// Logged in on the map of one network: two stops, a link each way between them, two lines.
struct RefusalMapRig : test::LoggedInHarness {
    RefusalMapRig() {
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, id_of(kNet));
        app.basemap = Basemap::None;
        server.on("GET", "/api/networks", Reply::json(200, R"([{"id":")" + std::string(kNet) + R"(","name":"Réseau"}])"));
        server.on("GET", net("/map"), Reply::json(200, kMap));
        server.on("GET", net("/travel-time-rules"),
                  Reply::json(200, json::encode(TravelTimeRulesDto{"AverageSpeed", 110, 22, 50, {}})));
        drive(app.reload_screen());
        app.toasts.clear();
    }
    std::vector<Toast> errors() const { return toasts_of({ToastKind::Error}); }
};

void open_line(RefusalMapRig& h, const char* line) {
    h.send(SelectLine{id_of(line)});
    h.send(EditLine{});
}

/// A form of the map opened on its first record, one field typed, and the save the server refuses.
struct MapForm {
    const char* name;
    std::function<void(RefusalMapRig&)> open;
    Message edit;
    Message save;
    std::string method, target;
    std::string record;  ///< how a late refusal names it
    std::function<std::string(const App&)> typed;  ///< the field edited, as the form shows it
    std::function<bool(const App&)> marked;
};

std::vector<MapForm> map_forms() {
    return {
        {"stop", [](RefusalMapRig& h) { h.send(SelectStop{id_of(kGare)}); }, StopFieldChanged{"60", "dwell_seconds"}, SaveStop{},
         "PUT", std::string("/api/stops/") + kGare, "Arrêt « Gare »",
         [](const App& a) { return a.stop_form ? a.stop_form->dwell_seconds : "<closed>"; },
         [](const App& a) { return a.stop_form_edited.edited("dwell_seconds"); }},
        {"stop renamed", [](RefusalMapRig& h) { h.send(SelectStop{id_of(kGare)}); }, StopFieldChanged{"Gare SNCF", "name"},
         SaveStop{}, "PUT", std::string("/api/stops/") + kGare, "Arrêt « Gare SNCF »",
         [](const App& a) { return a.stop_form ? a.stop_form->name : "<closed>"; },
         [](const App& a) { return a.stop_form_edited.edited("name"); }},
        {"line", [](RefusalMapRig& h) { open_line(h, kL1); }, LineFieldChanged{"Nord", "sector"}, SaveLine{}, "PUT",
         std::string("/api/lines/") + kL1, "Ligne « L1 »",
         [](const App& a) { return a.line_form ? a.line_form->sector : "<closed>"; },
         [](const App& a) { return a.line_form && a.line_form->edited.edited("sector"); }},
        {"new line with a code", [](RefusalMapRig& h) { h.send(NewLine{}); }, LineFieldChanged{"L9", "code"}, SaveLine{},
         "POST", net("/lines"), "Ligne « L9 »", [](const App& a) { return a.line_form ? a.line_form->code : "<closed>"; },
         [](const App& a) { return a.line_form && a.line_form->edited.edited("code"); }},
        {"new line without a code", [](RefusalMapRig& h) { h.send(NewLine{}); }, LineFieldChanged{"Gare - Lycée", "long_name"},
         SaveLine{}, "POST", net("/lines"), "Nouvelle ligne",
         [](const App& a) { return a.line_form ? a.line_form->long_name : "<closed>"; },
         [](const App& a) { return a.line_form && a.line_form->edited.edited("long_name"); }},
        {"link time", [](RefusalMapRig& h) { h.send(SelectLink{id_of(kOut)}); }, LinkTravelTimeChanged{"180"},
         SaveLinkTravelTime{}, "PUT", link_path(kOut, "/travel-time"), "Tronçon « Gare → Mairie »",
         [](const App& a) { return a.link_travel_time_text; },
         [](const App& a) { return a.link_form_edited.edited("travel_time"); }},
        {"link length", [](RefusalMapRig& h) { h.send(SelectLink{id_of(kOut)}); }, LinkLengthChanged{"1300"}, SaveLinkLength{},
         "PUT", link_path(kOut, "/geometry"), "Tronçon « Gare → Mairie »", [](const App& a) { return a.link_length_text; },
         [](const App& a) { return a.link_form_edited.edited("length"); }},
        {"link tracks", [](RefusalMapRig& h) { h.send(SelectLink{id_of(kOut)}); }, LinkTrackFieldChanged{"tracks", "2"},
         SaveLinkTracks{}, "PUT", link_path(kOut, "/tracks"), "Tronçon « Gare → Mairie »",
         [](const App& a) { return a.link_tracks_text; }, [](const App& a) { return a.link_form_edited.edited("tracks"); }},
    };
}

/// Another record of the same form, opened while the save of the first is on its way.
void open_other(RefusalMapRig& h, const MapForm& f) {
    if (f.save.get_if<SaveStop>()) h.send(SelectStop{id_of(kMairie)});
    else if (f.save.get_if<SaveLine>()) open_line(h, kL2);
    else h.send(SelectLink{id_of(kBack)});
}

// Edit record 1, save with the refusal held, open record 2 or not, then the refusal: one error,
// naming record 1 only once record 2 is open; the text typed on record 1 stays while it is shown.
TEST(MapRefusals, ALateRefusalNamesItsRecordOnceAnotherIsOpen) {
    for (const MapForm& f : map_forms())
        for (const bool moved_on : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (moved_on ? ", moved on" : ", still shown"));
            RefusalMapRig h;
            h.server.on(f.method, f.target, Reply::json(409, R"({"detail":"Refusé"})"));
            f.open(h);
            const std::string typed = f.typed(h.app);
            h.send(Message(f.edit));
            const std::string edited = f.typed(h.app);
            ASSERT_NE(edited, typed);
            Task held = h.app.update(Message(f.save));
            ASSERT_FALSE(held.is_none());
            if (moved_on) open_other(h, f);
            const std::string shown = f.typed(h.app);
            h.drive(std::move(held));
            const auto errors = h.errors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].text.find("Refusé"), std::string::npos) << errors[0].text;
            EXPECT_EQ(errors[0].text.find(f.record) != std::string::npos, moved_on) << errors[0].text;
            EXPECT_EQ(f.typed(h.app), shown);
            if (!moved_on) {
                EXPECT_EQ(shown, edited);
                EXPECT_TRUE(f.marked(h.app));
            }
        }
}

// Leaving a form by any way but reopening it counts as moving on: the form closed, another kind
// of record chosen, the map's health report opened in its place.
TEST(MapRefusals, AFormLeftOtherwiseStillGetsItsRefusalNamed) {
    struct Case {
        const char* form;
        const char* leave;
        std::function<void(RefusalMapRig&)> run;
    };
    const std::vector<Case> cases = {
        {"stop", "a link chosen", [](RefusalMapRig& h) { h.send(SelectLink{id_of(kOut)}); }},
        {"stop", "closed", [](RefusalMapRig& h) { h.send(SelectStop{std::nullopt}); }},
        {"stop", "new line", [](RefusalMapRig& h) { h.send(NewLine{}); }},
        {"stop", "a line chosen", [](RefusalMapRig& h) { h.send(SelectLine{id_of(kL1)}); }},
        {"line", "closed", [](RefusalMapRig& h) { h.send(CloseLineForm{}); }},
        {"line", "a stop chosen", [](RefusalMapRig& h) { h.send(SelectStop{id_of(kGare)}); }},
        {"line", "a link chosen", [](RefusalMapRig& h) { h.send(SelectLink{id_of(kOut)}); }},
        {"link time", "a stop chosen", [](RefusalMapRig& h) { h.send(SelectStop{id_of(kGare)}); }},
        {"link time", "closed", [](RefusalMapRig& h) { h.send(SelectLink{std::nullopt}); }},
        {"link time", "new line", [](RefusalMapRig& h) { h.send(NewLine{}); }},
    };
    const auto forms = map_forms();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + ", " + c.leave);
        const auto f = std::find_if(forms.begin(), forms.end(), [&](const MapForm& m) { return m.name == std::string(c.form); });
        ASSERT_NE(f, forms.end());
        RefusalMapRig h;
        h.server.on(f->method, f->target, Reply::json(409, R"({"detail":"Refusé"})"));
        f->open(h);
        h.send(Message(f->edit));
        Task held = h.app.update(Message(f->save));
        c.run(h);
        h.drive(std::move(held));
        const auto errors = h.errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].text.find(f->record + " : "), std::string::npos) << errors[0].text;
    }
}

}  // namespace network_map_refusals
}  // namespace melvora::app
