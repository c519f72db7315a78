// Every declared form, from its declaration: an accepted save (the record the server saved) is
// the base of the next one while the reload is held, a read started before the acceptance does not put the old record back, and a
// created record saved again before its list reloads is updated, not created twice, also when the
// session's end left its create unanswered; a record a read no longer lists is saved from the
// record the form holds, or as a new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api/endpoints/lists.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/session.hpp"
#include "app/message/settings.hpp"
#include "app/update/declared_forms.hpp"
#include "app_test_support.hpp"
#include "declared_form_cases.hpp"
#include "json/codec.hpp"
#include "sequence_rig.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace declared_forms_test {

using testing::Reply;

const Uuid kRecord = test::numbered_uuid(1, 0xd1);
const Uuid kCreated = test::numbered_uuid(2, 0xd1);

using test::free_text_keys;

/// A record of the collection, its free text fields read from "Initiale" (or the text given for
/// the field in `texts`) through the declaration.
template <DeclaredForm D>
typename D::Record listed_record(const App& app, const Uuid& id,
                                 const std::vector<std::pair<std::string_view, std::string>>& texts = {}) {
    typename D::Record r = D::fresh(app, app.selected_date);
    r.id = id;
    typename D::FormType f = D::blank(app);
    FormReader in;
    for (const auto& field : D::fields())
        if (field.kind == FormField<typename D::Record, typename D::FormType>::Kind::Text && field.caption.empty()) {
            std::string text = "Initiale";
            for (const auto& [key, given] : texts)
                if (key == field.key) text = given;
            *field.text(field, f) = text;
            field.read(field, in, f, r);
        }
    return r;
}

template <DeclaredForm D>
Message edit(std::string_view key, std::string text) {
    typename D::Edit e;
    e.key = std::string(key);
    e.text = std::move(text);
    return Message{std::move(e)};
}

/// A client with the record `kRecord` listed and its form open; replies are handed over by hand.
template <DeclaredForm D>
struct FormRig : test::LoggedInHarness {
    std::string path = "/api/" + std::string(D::key);

    FormRig() {
        D::list(app) = std::vector<typename D::Record>{listed_record<D>(app, kRecord)};
        send(typename D::Select{kRecord});
        app.toasts.clear();
    }
    std::string text(std::string_view key) { return *declared_text<D>(D::form(app), key); }
    /// The list read as the rig lists it (what it does not list was absent); read again only once
    /// a test serves it anew.
    void read_list() {
        server.on("GET", path, Reply::json(200, json::encode(std::vector<typename D::Record>{listed_record<D>(app, kRecord)})));
        drive(app.within(D::load(app), Within{}));
        server.on("GET", path, Reply::json(503, R"({"detail":"Indisponible"})"));
    }
};

template <class F>
void for_each_form(F&& f) {
    each_declared_form([&]<class D>() {
        SCOPED_TRACE(std::string(D::key));
        f.template operator()<D>();
    });
}

// Edit A, save, accept, the reload held; edit B, save: the second body carries A and B.
TEST(DeclaredForms, AnAcceptedSaveIsTheBaseOfTheNextWhileTheReloadIsHeld) {
    for_each_form([]<class D>() {
        const auto keys = free_text_keys<D>();
        ASSERT_GE(keys.size(), 2u) << "a declared form has two free text fields";
        FormRig<D> h;
        h.server.on("PUT", h.path + "/" + kRecord.to_string(), Reply::echo(200));
        h.send(edit<D>(keys[0], "Valeur A"));
        auto first = h.held(h.app.update(Message{typename D::Save{}}));
        ASSERT_EQ(first.size(), 1u);
        const Task held_reload = h.deliver(std::move(first[0]));
        (void)held_reload;
        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Success) << h.app.toasts[0].text;

        h.send(edit<D>(keys[1], "Valeur B"));
        const std::size_t from = h.mark();
        for (Message& m : h.held(h.app.update(Message{typename D::Save{}}))) (void)h.deliver(std::move(m));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "PUT");
        EXPECT_NE(sent[0].body.find("Valeur A"), std::string::npos) << sent[0].body;
        EXPECT_NE(sent[0].body.find("Valeur B"), std::string::npos) << sent[0].body;
    });
}

// A load of the list started before the acceptance, answered after it with the old record, does
// not put the old record back: the form and the list show A.
TEST(DeclaredForms, AReadStartedBeforeTheAcceptanceLeavesTheAcceptedRecord) {
    for_each_form([]<class D>() {
        const auto keys = free_text_keys<D>();
        FormRig<D> h;
        const std::string old_list = "[" + json::encode(listed_record<D>(h.app, kRecord)) + "]";
        h.server.on("GET", h.path, Reply::json(200, old_list));
        h.server.on("PUT", h.path + "/" + kRecord.to_string(), Reply::echo(200));
        h.send(edit<D>(keys[0], "Valeur A"));
        auto save = h.held(h.app.update(Message{typename D::Save{}}));
        auto read = h.held(h.app.within(D::load(h.app), Within{}));
        ASSERT_EQ(save.size(), 1u);
        ASSERT_EQ(read.size(), 1u);
        (void)h.deliver(std::move(save[0]));
        (void)h.deliver(std::move(read[0]));

        EXPECT_EQ(h.text(keys[0]), "Valeur A");
        EXPECT_FALSE(D::form(h.app).edited.edited(keys[0])) << "the accepted save settled its mark";
        // Filled afresh from the list, the form still shows the accepted value.
        fill_declared<D>(h.app, kRecord);
        EXPECT_EQ(h.text(keys[0]), "Valeur A");
    });
}

// The server answers a save with the record it saved, a field filled in its own way: that record
// is the loaded one at once, and the next save is built from it.
TEST(DeclaredForms, TheAcceptedRecordIsTheOneTheServerSaved) {
    for_each_form([]<class D>() {
        const auto keys = free_text_keys<D>();
        FormRig<D> h;
        const std::string record = h.path + "/" + kRecord.to_string();
        h.server.on("PUT", record,
                    Reply::json(200, json::encode(listed_record<D>(h.app, kRecord, {{keys[0], "Valeur A"}, {keys[1], "Du serveur"}}))));
        h.send(edit<D>(keys[0], "Valeur A"));
        auto first = h.held(h.app.update(Message{typename D::Save{}}));
        ASSERT_EQ(first.size(), 1u);
        (void)h.deliver(std::move(first[0]));
        EXPECT_EQ(h.text(keys[1]), "Du serveur") << "the form shows the record saved";

        h.server.on("PUT", record, Reply::echo(200));
        h.send(edit<D>(keys[0], "Valeur C"));
        const std::size_t from = h.mark();
        for (Message& m : h.held(h.app.update(Message{typename D::Save{}}))) (void)h.deliver(std::move(m));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].body.find("Du serveur"), std::string::npos) << sent[0].body;
        EXPECT_NE(sent[0].body.find("Valeur C"), std::string::npos) << sent[0].body;
    });
}

// The server answers a save with part of the record (its id and the field it took): the listed
// record is the one sent, that field included, and no other field loses what was sent.
TEST(DeclaredForms, AReplyHoldingPartOfTheRecordKeepsWhatWasSentForTheRest) {
    for_each_form([]<class D>() {
        const auto keys = free_text_keys<D>();
        FormRig<D> h;
        json::Value whole = *json::decode<json::Value>(json::encode(listed_record<D>(h.app, kRecord, {{keys[0], "Valeur A"}})));
        json::Value::Object part;
        for (const auto& [key, value] : *whole.get_if<json::Value::Object>())
            if (key == "id" || value == json::Value("Valeur A")) part.emplace(key, value);
        ASSERT_EQ(part.size(), 2u) << json::encode(whole);
        h.server.on("PUT", h.path + "/" + kRecord.to_string(), Reply::json(200, json::encode(json::Value(part))));
        h.send(edit<D>(keys[0], "Valeur A"));
        const std::size_t from = h.mark();
        for (Message& m : h.held(h.app.update(Message{typename D::Save{}}))) (void)h.deliver(std::move(m));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        const auto* listed = D::list(h.app).find(kRecord);
        ASSERT_NE(listed, nullptr);
        const auto body = json::decode<typename D::Record>(sent[0].body);
        ASSERT_TRUE(body) << sent[0].body;
        EXPECT_EQ(json::encode(*listed), json::encode(*body));
        EXPECT_EQ(h.text(keys[1]), "Initiale") << "the form shows the record as sent";
    });
}

// A new record saved, accepted with the server's id, then saved again before the list reloads:
// a PUT to that id, and the list holds it once.
TEST(DeclaredForms, ACreateSavedAgainBeforeTheReloadUpdatesTheRecordItCreated) {
    for_each_form([]<class D>() {
        const auto keys = free_text_keys<D>();
        FormRig<D> h;
        h.send(typename D::Select{std::nullopt});
        for (std::string_view k : keys) h.send(edit<D>(k, "Nouveau"));
        h.server.on("POST", h.path, Reply::json(201, json::encode(listed_record<D>(h.app, kCreated))));
        h.server.on("PUT", h.path + "/" + kCreated.to_string(),
                    Reply::json(200, json::encode(listed_record<D>(h.app, kCreated))));
        const std::size_t from = h.mark();
        for (Message& m : h.held(h.app.update(Message{typename D::Save{}}))) (void)h.deliver(std::move(m));
        h.send(edit<D>(keys[0], "Nouveau 2"));
        for (Message& m : h.held(h.app.update(Message{typename D::Save{}}))) (void)h.deliver(std::move(m));

        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[1].method + " " + sent[1].target, "PUT " + h.path + "/" + kCreated.to_string());
        EXPECT_NE(sent[1].body.find("Nouveau 2"), std::string::npos) << sent[1].body;
        std::size_t listed = 0;
        for (const auto& r : D::list(h.app)) listed += r.id == kCreated ? 1 : 0;
        EXPECT_EQ(listed, 1u);
    });
}

/// The demo's first record of the form's collection, every field as the demo server fills it,
/// under the id `kRecord`.
template <DeclaredForm D>
typename D::Record demo_record() {
    static test::SequenceRig rig(test::sequence_server(), Screen::ControlStation);
    auto list = api::get_list<typename D::Record>(*rig.h.app.api, D::key);
    EXPECT_TRUE(list && !list->empty()) << "the demo lists no " << D::key;
    typename D::Record r = list && !list->empty() ? list->front() : D::fresh(rig.h.app, rig.h.app.selected_date);
    r.id = kRecord;
    return r;
}

// A load that lists the record no more (deleted by another user) lands while its form is open,
// then the user types and saves: the body is the record the form was filled from, every field it
// does not show as loaded, with the typed field on top; a form whose record then becomes a new
// one (an incident) creates it.
TEST(DeclaredForms, ARecordNoLongerListedIsSavedFromTheRecordTheFormHolds) {
    for_each_form([]<class D>() {
        using R = typename D::Record;
        using Loaded = std::tuple_element_t<0, typename D::Loaded>;
        using Listed = std::remove_cvref_t<decltype(*std::declval<Loaded&>().result)>;
        const auto keys = free_text_keys<D>();
        const R listed = demo_record<D>();
        FormRig<D> h;
        D::list(h.app) = std::vector<R>{listed};
        h.send(typename D::Select{std::nullopt});
        h.send(typename D::Select{kRecord});
        h.send(Message{Loaded{Listed{}}});
        ASSERT_EQ(D::list(h.app).find(kRecord), nullptr);

        h.server.on("PUT", h.path + "/" + kRecord.to_string(), Reply::echo(200));
        h.server.on("POST", h.path, Reply::echo(201));
        h.send(edit<D>(keys[0], "Valeur A"));
        const std::size_t from = h.mark();
        for (Message& m : h.held(h.app.update(Message{typename D::Save{}}))) (void)h.deliver(std::move(m));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        if (D::unlisted == WhenUnlisted::New) {
            EXPECT_EQ(sent[0].method + " " + sent[0].target, "POST " + h.path);
            return;
        }
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "PUT " + h.path + "/" + kRecord.to_string());
        R want = listed;
        typename D::FormType f = D::blank(h.app);
        FormReader in;
        for (const auto& field : D::fields())
            if (field.key == keys[0]) {
                *field.text(field, f) = "Valeur A";
                field.read(field, in, f, want);
            }
        const auto body = json::decode<R>(sent[0].body);
        ASSERT_TRUE(body) << sent[0].body;
        EXPECT_EQ(json::encode(*body), json::encode(want));
    });
}

/// What a save does once another user deleted the form's record and a read lists it no more.
enum class Gone {
    /// Sent again to its id: the server refuses it, the list stays without it.
    SentToItsId,
    /// A new record made from what the form shows, which the form then edits.
    New,
};

// Another user deletes the record whose form is open, a read of the list no longer lists it, the
// user types and saves: against the demo server, each form does what its own rules say.
TEST(DeclaredForms, ASaveAfterAnotherUserDeletedTheRecordFollowsTheFormsRules) {
    const std::vector<std::pair<std::string_view, Gone>> cases = {
        {"drivers", Gone::New},
        {"vehicles", Gone::New},
        {"customers", Gone::New},
        {"subcontractors", Gone::New},
        {"segments", Gone::New},
        {"quotes", Gone::New},
        {"contracts", Gone::New},
        {"establishments", Gone::SentToItsId},
        {"vehicle-categories", Gone::SentToItsId},
        {"incidents", Gone::New},
        {"work-orders", Gone::New},
        {"maintenance-plans", Gone::SentToItsId},
        {"parts", Gone::SentToItsId},
    };
    const Uuid gone = test::numbered_uuid(9, 0xd1);
    for_each_form([&]<class D>() {
        using R = typename D::Record;
        const auto c = std::find_if(cases.begin(), cases.end(), [](const auto& one) { return one.first == D::key; });
        ASSERT_NE(c, cases.end()) << "every declared form has its case";
        const Gone want = c->second;
        const std::string path = "/api/" + std::string(D::key);
        const auto keys = free_text_keys<D>();
        auto& server = test::sequence_server();
        test::SequenceRig user(server, Screen::ControlStation);
        test::SequenceRig other(server, Screen::ControlStation);
        App& app = user.h.app;

        // Another user's record, opened and typed in.
        R made = demo_record<D>();
        made.id = gone;
        ASSERT_TRUE((api::post_json<R>(*other.h.app.api, "api/" + std::string(D::key), made)));
        user.h.drive(app.within(D::load(app), Within{}));
        ASSERT_NE(D::list(app).find(gone), nullptr);
        user.h.send(typename D::Select{gone});
        user.h.send(edit<D>(keys[0], "Après suppression"));
        const std::string untyped = *declared_text<D>(D::form(app), keys[1]);

        // The other user deletes it; the list read again lists it no more.
        ASSERT_TRUE(api::api_delete(*other.h.app.api, D::key, gone));
        user.h.drive(app.within(D::load(app), Within{}));
        ASSERT_EQ(D::list(app).find(gone), nullptr);
        const std::size_t on_server = api::get_list<R>(*app.api, D::key)->size();

        app.toasts.clear();
        const std::size_t from = server.requests().size();
        user.h.send(typename D::Save{});
        std::vector<std::string> writes;
        const auto requests = server.requests();
        for (std::size_t i = from; i < requests.size(); ++i)
            if (!requests[i].starts_with("GET ")) writes.push_back(requests[i]);
        ASSERT_EQ(writes.size(), 1u);
        ASSERT_FALSE(app.toasts.empty());
        const Toast& told = app.toasts.front();
        const auto now = api::get_list<R>(*app.api, D::key);
        ASSERT_TRUE(now);
        EXPECT_EQ(D::list(app).find(gone), nullptr);
        if (want == Gone::SentToItsId) {
            EXPECT_EQ(writes[0], "PUT " + path + "/" + gone.to_string());
            EXPECT_EQ(told.kind, ToastKind::Error) << told.text;
            EXPECT_NE(told.text.find("Fiche introuvable"), std::string::npos) << told.text;
            EXPECT_EQ(now->size(), on_server);
            EXPECT_EQ(D::form(app).editing_id, std::optional<Uuid>(gone));
            EXPECT_EQ(*declared_text<D>(D::form(app), keys[0]), "Après suppression");
            return;
        }
        EXPECT_EQ(writes[0], "POST " + path);
        EXPECT_EQ(told.kind, ToastKind::Success) << told.text;
        EXPECT_EQ(now->size(), on_server + 1);
        const auto id = D::form(app).editing_id;
        ASSERT_TRUE(id && *id != gone);
        const R* listed = D::list(app).find(id);
        ASSERT_NE(listed, nullptr);
        const auto kept = std::find_if(now->begin(), now->end(), [&](const R& r) { return r.id == *id; });
        ASSERT_NE(kept, now->end());
        EXPECT_EQ(json::encode(*kept), json::encode(*listed));
        // Made from what the form showed: the field typed, and one as the deleted record had it.
        typename D::FormType shown = D::blank(app);
        for (const auto& field : D::fields()) field.fill(field, Refill(shown.edited), shown, *kept);
        EXPECT_EQ(*declared_text<D>(shown, keys[0]), "Après suppression");
        EXPECT_EQ(*declared_text<D>(shown, keys[1]), untyped);
        EXPECT_TRUE(api::api_delete(*app.api, D::key, *id));
    });
}

// A form that holds the id of a record no load brought (nothing listed, nothing filled from):
// its save sends nothing and says so, rather than the record's defaults over the server's copy.
TEST(DeclaredForms, AFormWhoseRecordNeverLoadedCannotSaveIt) {
    for_each_form([]<class D>() {
        const auto keys = free_text_keys<D>();
        test::LoggedInHarness h;
        D::form(h.app).editing_id = kRecord;
        h.send(edit<D>(keys[0], "Valeur A"));
        const std::size_t from = h.mark();
        h.send(Message{typename D::Save{}});
        EXPECT_TRUE(h.writes(from).empty());
        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Warning);
        EXPECT_EQ(D::form(h.app).editing_id, kRecord);
        EXPECT_EQ(*declared_text<D>(D::form(h.app), keys[0]), "Valeur A");
    });
}

/// `r` with the JSON key `key` set to `value`, or nothing when the record does not take it.
template <DeclaredForm D>
std::optional<typename D::Record> with_key(const typename D::Record& r, const std::string& key, const json::Value& value) {
    json::Value v = *json::decode<json::Value>(json::encode(r));
    (*v.get_if<json::Value::Object>())[key] = value;
    auto out = json::decode<typename D::Record>(json::encode(v));
    if (!out || json::encode(*out) == json::encode(r)) return std::nullopt;
    return *out;
}

/// `r` with one field it was sent without (null) given a value: another user's record, equal in
/// every other field.
template <DeclaredForm D>
typename D::Record with_one_more_field(const typename D::Record& r) {
    const json::Value v = *json::decode<json::Value>(json::encode(r));
    for (const auto& [key, value] : *v.get_if<json::Value::Object>())
        if (value.is_null())
            for (const json::Value& given : {json::Value(kCreated.to_string()), json::Value(7), json::Value("Autre")})
                if (auto out = with_key<D>(r, key, given)) return *out;
    ADD_FAILURE() << "no field sent null in " << json::encode(r);
    return r;
}

// A new record saved, the session ended before the reply, logged in again: the list loaded then
// tells what became of the create. Found by the id sent where the server kept it, else by every
// field sent (those the server fills aside) on a record absent before; with two such records,
// none is taken and the user is told.
TEST(DeclaredForms, ACreateTheSessionsEndLeftUnansweredIsFoundByWhatItSent) {
    const Uuid sent_id = test::numbered_uuid(5, 0xd1);
    const Uuid other = test::numbered_uuid(6, 0xd1);
    enum class Made { ByItsId, ByItsFields, NotMade, Twice };
    for_each_form([&]<class D>() {
        using R = typename D::Record;
        for (const Made made : {Made::ByItsId, Made::ByItsFields, Made::NotMade, Made::Twice}) {
            SCOPED_TRACE(static_cast<int>(made));
            const auto keys = free_text_keys<D>();
            FormRig<D> h;
            h.server.on("POST", "/api/auth/logout", Reply::empty(204));
            h.server.on("POST", h.path, Reply::echo(201));
            h.app.services.new_uuid = [sent_id] { return sent_id; };
            h.read_list();
            h.send(typename D::Select{std::nullopt});
            for (std::string_view k : keys) h.send(edit<D>(k, "Nouveau"));
            const std::size_t from = h.mark();
            const std::vector<Message> late = h.held(h.app.update(Message{typename D::Save{}}));
            const auto posted = h.writes(from);
            ASSERT_EQ(posted.size(), 1u);
            const R sent = *json::decode<R>(posted[0].body);
            ASSERT_EQ(sent.id, sent_id);

            // What the server lists: the record made, as it keeps it.
            R kept = sent;
            kept.id = other;
            if constexpr (requires { D::filled_by_server; })
                for (std::string_view key : D::filled_by_server)
                    if (auto filled = with_key<D>(kept, std::string(key), json::Value("Du serveur"))) kept = *filled;
            std::vector<R> after{listed_record<D>(h.app, kRecord)};
            std::optional<Uuid> adopted;
            switch (made) {
                case Made::ByItsId:
                    // Kept with the id sent, one text changed by the server; an equal record beside it.
                    after.push_back(listed_record<D>(h.app, sent_id, {{keys[0], "Du serveur"}}));
                    after.push_back(kept);
                    adopted = sent_id;
                    break;
                case Made::ByItsFields:
                    after.push_back(kept);
                    adopted = other;
                    break;
                case Made::NotMade: after.push_back(with_one_more_field<D>(kept)); break;
                case Made::Twice:
                    after.push_back(kept);
                    kept.id = kCreated;
                    after.push_back(kept);
                    break;
            }

            h.send(Logout{});
            h.app.login_password = "pw";
            h.send(Login{});
            for (const Message& m : late) (void)h.deliver(Message(m));
            h.app.toasts.clear();
            h.server.on("GET", h.path, Reply::json(200, json::encode(after)));
            h.drive(h.app.within(D::load(h.app), Within{}));

            EXPECT_EQ(D::form(h.app).editing_id, adopted);
            const bool told_made = std::any_of(h.app.toasts.begin(), h.app.toasts.end(), [](const Toast& t) {
                return t.kind == ToastKind::Info && t.text.starts_with("Enregistré avant la fin de la session : ");
            });
            EXPECT_EQ(told_made, adopted.has_value());
            const bool told_twice = std::any_of(h.app.toasts.begin(), h.app.toasts.end(), [](const Toast& t) {
                return t.kind == ToastKind::Warning && t.text.starts_with("Plusieurs fiches correspondent");
            });
            EXPECT_EQ(told_twice, made == Made::Twice);
        }
    });
}

// A new incident is sent with its reporter, empty: the client fills it, the server keeps it. So a
// create the session's end left unanswered is the record absent before that holds that reporter
// too, not another user's incident equal in every other field.
TEST(DeclaredForms, AnIncidentsCreateOverTheSessionsEndIsFoundByItsReporterToo) {
    using D = IncidentDecl;
    const Uuid sent_id = test::numbered_uuid(5, 0xd1);
    const Uuid other = test::numbered_uuid(6, 0xd1);
    const struct {
        const char* reporter;
        bool taken;
    } cases[] = {{"", true}, {"Régulation", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reporter);
        FormRig<D> h;
        h.server.on("POST", "/api/auth/logout", Reply::empty(204));
        h.server.on("POST", h.path, Reply::echo(201));
        h.app.services.new_uuid = [sent_id] { return sent_id; };
        h.read_list();
        h.send(D::Select{std::nullopt});
        for (std::string_view k : free_text_keys<D>()) h.send(edit<D>(k, "Nouveau"));
        const std::size_t from = h.mark();
        const std::vector<Message> late = h.held(h.app.update(Message{D::Save{}}));
        const auto posted = h.writes(from);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_NE(posted[0].body.find(R"("reportedBy":"")"), std::string::npos) << posted[0].body;

        Incident listed = *json::decode<Incident>(posted[0].body);
        listed.id = other;
        listed.reportedBy = c.reporter;
        h.send(Logout{});
        h.app.login_password = "pw";
        h.send(Login{});
        for (const Message& m : late) (void)h.deliver(Message(m));
        h.server.on("GET", h.path, Reply::json(200, json::encode(std::vector<Incident>{listed_record<D>(h.app, kRecord), listed})));
        h.drive(h.app.within(D::load(h.app), Within{}));
        EXPECT_EQ(D::form(h.app).editing_id, c.taken ? std::optional<Uuid>(other) : std::nullopt);
    }
}

// A delete asked while a save of the record is out waits for it, then goes; accepted, the record
// leaves the list at once.
TEST(DeclaredForms, AWriteOfARecordWaitsForTheOtherWritesOfIt) {
    for_each_form([]<class D>() {
        const auto keys = free_text_keys<D>();
        FormRig<D> h;
        const std::string record = h.path + "/" + kRecord.to_string();
        h.server.on("PUT", record, Reply::echo(200));
        h.server.on("DELETE", record, Reply::empty(204));
        h.send(edit<D>(keys[0], "Valeur A"));
        auto save = h.held(h.app.update(Message{typename D::Save{}}));
        ASSERT_EQ(save.size(), 1u);
        const std::size_t from = h.mark();
        EXPECT_TRUE(h.held(h.app.update(Message{typename D::Delete{kRecord}})).empty());
        EXPECT_TRUE(h.writes(from).empty()) << "the delete waits for the save";
        for (Message& m : h.held(h.deliver(std::move(save[0])))) (void)h.deliver(std::move(m));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "DELETE " + record);
        EXPECT_EQ(D::list(h.app).find(kRecord), nullptr);
    });
}

// A delete that waits for a save of its record goes for that record when another is opened (and
// typed in) meanwhile; the record opened since keeps its id, so its own save is an update.
TEST(DeclaredForms, AWaitingWriteGoesForItsOwnRecordWhateverIsOpenedSince) {
    const Uuid other = test::numbered_uuid(3, 0xd1);
    for_each_form([&]<class D>() {
        const auto keys = free_text_keys<D>();
        FormRig<D> h;
        D::list(h.app) = std::vector<typename D::Record>{listed_record<D>(h.app, kRecord), listed_record<D>(h.app, other)};
        const std::string record = h.path + "/" + kRecord.to_string();
        const std::string other_path = h.path + "/" + other.to_string();
        h.server.on("PUT", record, Reply::echo(200));
        h.server.on("PUT", other_path, Reply::echo(200));
        h.server.on("DELETE", record, Reply::empty(204));
        h.send(edit<D>(keys[0], "Valeur A"));
        auto save = h.held(h.app.update(Message{typename D::Save{}}));
        ASSERT_EQ(save.size(), 1u);
        const std::size_t from = h.mark();
        EXPECT_TRUE(h.held(h.app.update(Message{typename D::Delete{kRecord}})).empty());
        h.send(typename D::Select{other});
        h.send(edit<D>(keys[0], "Valeur B"));
        for (Message& m : h.held(h.deliver(std::move(save[0])))) (void)h.deliver(std::move(m));
        auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "DELETE " + record);
        EXPECT_EQ(D::form(h.app).editing_id, std::optional<Uuid>(other));
        const std::size_t second = h.mark();
        h.send(typename D::Save{});
        sent = h.writes(second);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "PUT " + other_path);
        EXPECT_NE(sent[0].body.find("Valeur B"), std::string::npos) << sent[0].body;
    });
}

// A save that waits for another write of its record (a part's receipt, a quote's mission) goes as
// it was pressed when a new record is opened meanwhile: the body it sends with nothing between,
// the fields its declaration checks included (a part's name, a quote's status and dates).
TEST(DeclaredForms, AWaitingSaveGoesAsPressedWhenANewRecordIsOpenedMeanwhile) {
    const auto waiting_body = [&]<class D>(std::string other_path, Message other, std::vector<std::pair<std::string, std::string>> typed,
                                           bool opened_new) -> std::optional<std::string> {
        FormRig<D> h;
        const std::string record = h.path + "/" + kRecord.to_string();
        h.server.on("PUT", record, Reply::echo(200));
        h.server.on("POST", other_path, Reply::json(200, json::encode(listed_record<D>(h.app, kRecord))));
        auto first = h.held(h.app.update(std::move(other)));
        EXPECT_EQ(first.size(), 1u) << "the other write goes";
        if (first.size() != 1) return std::nullopt;
        for (std::string_view k : free_text_keys<D>()) h.send(edit<D>(k, "Valeur A"));
        for (const auto& [k, text] : typed) h.send(edit<D>(k, text));
        EXPECT_TRUE(h.held(h.app.update(Message{typename D::Save{}})).empty()) << "the save waits";
        if (opened_new) h.send(typename D::Select{std::nullopt});
        const std::size_t from = h.mark();
        for (Message& m : h.held(h.deliver(std::move(first[0])))) (void)h.deliver(std::move(m));
        std::optional<std::string> body;
        for (const auto& w : h.writes(from))
            if (w.method + " " + w.target == "PUT " + record) body = w.body;
        return body;
    };
    const auto same_as_alone = [&]<class D>(const std::string& other_path, const Message& other,
                                            const std::vector<std::pair<std::string, std::string>>& typed) {
        SCOPED_TRACE(std::string(D::key));
        const std::optional<std::string> alone = waiting_body.template operator()<D>(other_path, other, typed, false);
        ASSERT_TRUE(alone) << "the waiting save was not sent";
        EXPECT_EQ(waiting_body.template operator()<D>(other_path, other, typed, true), alone);
    };
    same_as_alone.template operator()<PartDecl>("/api/parts/" + kRecord.to_string() + "/receipts",
                                                 Message{ReceivePartStock{kRecord}}, {});
    same_as_alone.template operator()<QuoteDecl>("/api/quotes/" + kRecord.to_string() + "/mission",
                                                  Message{CreateMissionFromQuote{kRecord}},
                                                  {{"status", "Sent"}, {"trip_date", "15/01/2027"}});
}

// A save that waits for another write of its record is not asked twice: pressed again meanwhile
// (its button waits), the press sends nothing, and the record is saved once when the other write
// lands.
TEST(DeclaredForms, ASavePressedAgainWhileItWaitsIsSentOnce) {
    const auto puts_of = [&]<class D>(const std::string& other_path, Message other,
                                      const std::vector<std::pair<std::string, std::string>>& typed) {
        SCOPED_TRACE(std::string(D::key));
        FormRig<D> h;
        const std::string record = h.path + "/" + kRecord.to_string();
        h.server.on("PUT", record, Reply::echo(200));
        h.server.on("POST", other_path, Reply::json(200, json::encode(listed_record<D>(h.app, kRecord))));
        const std::size_t from = h.mark();
        auto first = h.held(h.app.update(std::move(other)));
        ASSERT_EQ(first.size(), 1u) << "the other write goes";
        for (std::string_view k : free_text_keys<D>()) h.send(edit<D>(k, "Valeur A"));
        for (const auto& [k, text] : typed) h.send(edit<D>(k, text));
        EXPECT_TRUE(h.held(h.app.update(Message{typename D::Save{}})).empty()) << "the save waits";
        EXPECT_TRUE(h.app.write_waits(typename D::Save{kRecord}.op()));
        EXPECT_TRUE(h.held(h.app.update(Message{typename D::Save{}})).empty()) << "pressed again";
        h.drive(h.deliver(std::move(first[0])));
        std::size_t puts = 0;
        for (const auto& w : h.writes(from)) puts += w.method + " " + w.target == "PUT " + record;
        EXPECT_EQ(puts, 1u) << "the record saved once";
        EXPECT_FALSE(h.app.write_waits(typename D::Save{kRecord}.op())) << "nothing waits";
    };
    puts_of.template operator()<PartDecl>("/api/parts/" + kRecord.to_string() + "/receipts", Message{ReceivePartStock{kRecord}}, {});
    puts_of.template operator()<QuoteDecl>("/api/quotes/" + kRecord.to_string() + "/mission", Message{CreateMissionFromQuote{kRecord}},
                                           {{"status", "Sent"}, {"trip_date", "15/01/2027"}});
}

// "Facturer" bills the quote as its save leaves it: the server builds the invoice from the quote
// it holds, so an invoice asked while the quote's save is on its way, or waits for the quote's
// mission, goes once that save has landed.
TEST(DeclaredForms, AQuoteIsInvoicedOnceItsSaveHasLanded) {
    for (const bool behind_mission : {false, true}) {
        SCOPED_TRACE(behind_mission ? "the save waiting for the mission" : "the save on its way");
        FormRig<QuoteDecl> h;
        const std::string record = h.path + "/" + kRecord.to_string();
        h.server.on("PUT", record, Reply::echo(200));
        h.server.on("POST", record + "/mission", Reply::json(200, json::encode(listed_record<QuoteDecl>(h.app, kRecord))));
        h.server.on("POST", record + "/invoice",
                    Reply::json(200, R"({"id":")" + kCreated.to_string() + R"(","number":"F-2026-014"})"));
        const std::size_t from = h.mark();
        std::vector<Message> mission;
        if (behind_mission) mission = h.held(h.app.update(Message{CreateMissionFromQuote{kRecord}}));
        for (std::string_view k : free_text_keys<QuoteDecl>()) h.send(edit<QuoteDecl>(k, "Valeur A"));
        h.send(edit<QuoteDecl>("status", "Sent"));
        h.send(edit<QuoteDecl>("trip_date", "15/01/2027"));
        h.send(edit<QuoteDecl>("price_ht", "1250"));
        std::vector<Message> save = h.held(h.app.update(Message{SaveQuote{}}));
        EXPECT_EQ(save.size(), behind_mission ? 0u : 1u);
        EXPECT_TRUE(h.held(h.app.update(Message{InvoiceQuote{kRecord}})).empty()) << "the invoice waits for the save";
        for (Message& m : mission) h.drive(h.deliver(std::move(m)));
        for (Message& m : save) h.drive(h.deliver(std::move(m)));
        std::vector<std::string> sent;
        for (const auto& w : h.writes(from)) sent.push_back(w.method + " " + w.target);
        const auto put = std::find(sent.begin(), sent.end(), "PUT " + record);
        const auto invoice = std::find(sent.begin(), sent.end(), "POST " + record + "/invoice");
        ASSERT_NE(put, sent.end());
        ASSERT_NE(invoice, sent.end()) << "the invoice was not sent";
        EXPECT_LT(put, invoice) << "the invoice went before the save";
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "POST " + record + "/invoice"), 1);
        EXPECT_TRUE(h.app.replies.waiting.empty()) << "nothing waits";
    }
}

// The month's regular billing bills every contract as the server holds it: asked while a
// contract's save is on its way, it goes once that save has landed.
TEST(DeclaredForms, TheRegularBillingGoesOnceAContractsSaveHasLanded) {
    FormRig<ContractDecl> h;
    const std::string record = h.path + "/" + kRecord.to_string();
    h.server.on("PUT", record, Reply::echo(200));
    h.server.on("POST", "/api/invoices/regular", Reply::json(200, R"({"invoices":1,"services":0,"totalExclTax":118.0,"warnings":[]})"));
    const std::size_t from = h.mark();
    for (std::string_view k : free_text_keys<ContractDecl>()) h.send(edit<ContractDecl>(k, "Valeur A"));
    std::vector<Message> save = h.held(h.app.update(Message{SaveContract{}}));
    ASSERT_EQ(save.size(), 1u);
    EXPECT_TRUE(h.held(h.app.update(Message{RunRegularBilling{}})).empty()) << "the billing waits for the save";
    for (Message& m : save) h.drive(h.deliver(std::move(m)));
    std::vector<std::string> sent;
    for (const auto& w : h.writes(from)) sent.push_back(w.method + " " + w.path);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "PUT " + record);
    EXPECT_EQ(sent[1], "POST /api/invoices/regular");
    EXPECT_TRUE(h.app.replies.waiting.empty()) << "nothing waits";
}

// The jobs the server runs over every driver or every vehicle it holds read them as saved: pressed
// while a driver's (a vehicle's) save is on its way, a job waits, its waiting line naming it, and
// goes once that save has landed, once.
TEST(DeclaredForms, AJobOverEveryDriverOrVehicleGoesOnceTheirSaveHasLanded) {
    struct Job {
        const char* name;
        Message press;
        std::string method, path;
        std::string reply;
        std::string waiting_line;
    };
    const std::string plan = "/api/planning/" + Date{2026, 3, 5}.to_string();
    const auto run = []<class D>(const Job& j) {
        FormRig<D> h;
        h.server.on("PUT", h.path + "/" + kRecord.to_string(), Reply::echo(200));
        h.server.on(j.method, j.path, Reply::json(200, j.reply));
        const std::size_t from = h.mark();
        for (std::string_view k : free_text_keys<D>()) h.send(edit<D>(k, "Valeur A"));
        std::vector<Message> saved = h.held(h.app.update(Message{typename D::Save{}}));
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_TRUE(h.held(h.app.update(Message(j.press))).empty()) << "the job went beside the save";
        EXPECT_EQ(h.writes(from).size(), 1u) << "the job was sent before the save's reply";
        const std::vector<std::string> names = h.app.waiting_names();
        EXPECT_NE(std::find(names.begin(), names.end(), j.waiting_line), names.end()) << ::testing::PrintToString(names);
        for (Message& m : saved) h.drive(h.deliver(std::move(m)));
        std::vector<std::string> sent;
        for (const auto& w : h.writes(from)) sent.push_back(w.method + " " + w.path);
        ASSERT_EQ(sent.size(), 2u) << ::testing::PrintToString(sent);
        EXPECT_EQ(sent[0], "PUT " + h.path + "/" + kRecord.to_string());
        EXPECT_EQ(sent[1], j.method + " " + j.path);
        EXPECT_TRUE(h.app.replies.waiting.empty()) << "nothing waits";
    };
    const std::vector<Job> on_drivers = {
        {"Créer les comptes", CreateDriverAccounts{}, "POST", "/api/driver-accounts", "[]", "Création des comptes conducteurs"},
        {"Affecter conducteurs", AutoAssignDrivers{}, "POST", plan + "/drivers/auto", R"({"assigned":1,"message":"1 service affecté"})",
         "Affectation automatique des conducteurs"},
    };
    for (const Job& j : on_drivers) {
        SCOPED_TRACE(j.name);
        run.template operator()<DriverDecl>(j);
    }
    const Job vehicles{"Affecter véhicules", AutoAssignVehicles{}, "POST", plan + "/vehicles/auto",
                       R"({"assigned":1,"message":"1 véhicule affecté"})", "Affectation automatique des véhicules"};
    SCOPED_TRACE(vehicles.name);
    run.template operator()<VehicleDecl>(vehicles);
}

}  // namespace declared_forms_test
}  // namespace melvora::app
