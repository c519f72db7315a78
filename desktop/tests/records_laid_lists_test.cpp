// A declared list (settings, records, workshop) read record by record: a read of the list started
// before a record's save, answered after its acceptance, lands with the saved record laid over
// the one it holds, the other records as it read them, and nothing is read again for it. A read
// that lands or is dropped so frees no write waiting for a read of the list.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/message/settings.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/declared_forms.hpp"
#include "app_test_support.hpp"
#include "declared_form_cases.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace laid_lists_test {

using testing::Reply;

const Uuid kSaved = test::numbered_uuid(1, 0xe1);
const Uuid kOther = test::numbered_uuid(2, 0xe1);
const Uuid kAdded = test::numbered_uuid(3, 0xe1);
const Uuid kDriver = test::numbered_uuid(4, 0xe1);
const Uuid kMade = test::numbered_uuid(5, 0xe1);

/// A record of the list, its free text fields "Initiale" but those given in `texts`.
template <DeclaredForm D>
typename D::Record listed(const App& app, const Uuid& id, const std::vector<std::pair<std::string, std::string>>& texts = {}) {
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

// The lists, each with the read that holds it: the screen's own load or the list's.
struct EstablishmentsInTheSettingsRead {
    using D = EstablishmentDecl;
    static constexpr const char* name = "establishments, in the settings' read";
    static constexpr Screen screen = Screen::Settings;
    static Task read(App& a) { return task_load_settings_data(a.api); }
    static Task other_read(App& a) { return D::load(a); }
};
struct VehicleCategoriesInTheirOwnRead {
    using D = VehicleCategoryDecl;
    static constexpr const char* name = "vehicle categories, in their own read";
    static constexpr Screen screen = Screen::Settings;
    static Task read(App& a) { return D::load(a); }
    static Task other_read(App& a) { return task_load_settings_data(a.api); }
};
struct Customers {
    using D = CustomerDecl;
    static constexpr const char* name = "customers";
    static constexpr Screen screen = Screen::Customers;
    static Task read(App& a) { return D::load(a); }
};
struct PartsInTheWorkshopRead {
    using D = PartDecl;
    static constexpr const char* name = "parts, in the workshop's read";
    static constexpr Screen screen = Screen::Workshop;
    static Task read(App& a) { return app::task_load_workshop(a.api, a.selected_date); }
    static Task other_read(App& a) { return D::load(a); }
};
struct SubcontractorsInTheStatementRead {
    using D = SubcontractorDecl;
    static constexpr const char* name = "subcontractors, in the month's statement read";
    static constexpr Screen screen = Screen::Subcontracting;
    static Task read(App& a) { return task_load_subcontracting(a.api, a.period_year, a.period_month); }
};
using Lists = std::tuple<EstablishmentsInTheSettingsRead, VehicleCategoriesInTheirOwnRead, Customers, PartsInTheWorkshopRead,
                         SubcontractorsInTheStatementRead>;

/// The lists stored by two loads (`other_read`).
using TwoLoads = std::tuple<EstablishmentsInTheSettingsRead, VehicleCategoriesInTheirOwnRead, PartsInTheWorkshopRead>;

template <class L = Lists, class F>
void each_list(F&& f) {
    [&]<class... Cs>(const std::tuple<Cs...>*) {
        (
            [&] {
                SCOPED_TRACE(Cs::name);
                f.template operator()<Cs>();
            }(),
            ...);
    }(static_cast<const L*>(nullptr));
}

/// Logged in on the list's screen, the records `kSaved` and `kOther` loaded and `kSaved`'s form
/// open; the server's list has `kOther` changed by another user and `kAdded` created.
template <class C>
struct Rig : test::LoggedInHarness {
    using D = typename C::D;
    std::string path = "/api/" + std::string(D::key);
    std::vector<std::string> keys = test::free_text_keys<D>();

    Rig() {
        app.enter_screen(C::screen);
        D::list(app) = std::vector<typename D::Record>{listed<D>(app, kSaved), listed<D>(app, kOther)};
        server.on("GET", "/api/work-orders", Reply::json(200, "[]"));
        server.on("GET", path,
                  Reply::json(200, json::encode(std::vector<typename D::Record>{
                                       listed<D>(app, kSaved), listed<D>(app, kOther, {{keys[0], "Changé ailleurs"}}),
                                       listed<D>(app, kAdded)})));
        server.on("PUT", path + "/" + kSaved.to_string(), Reply::echo(200));
        send(typename D::Select{kSaved});
        app.toasts.clear();
    }
    Message edit(std::string_view key, std::string text) {
        typename D::Edit e;
        e.key = std::string(key);
        e.text = std::move(text);
        return Message{std::move(e)};
    }
    /// `key` typed in the form and saved, accepted; the reload its outcome starts is held.
    Task saved(std::string_view key, std::string text) {
        send(edit(key, std::move(text)));
        std::vector<Message> save = held(app.update(Message{typename D::Save{}}));
        EXPECT_EQ(save.size(), 1u);
        return save.empty() ? Task::none() : deliver(std::move(save[0]));
    }
    /// The listed record's text of `key`, as the declaration shows it.
    std::string listed_text(const Uuid& id, std::string_view key) {
        const auto* r = D::list(app).find(id);
        if (!r) return "<not listed>";
        typename D::FormType f = D::blank(app);
        const EditedFields none;
        for (const auto& field : D::fields())
            if (field.key == key) field.fill(field, Refill(none), f, *r);
        return *declared_text<D>(f, key);
    }
    std::string form_text(std::string_view key) { return *declared_text<D>(D::form(app), key); }
    std::size_t list_reads(std::size_t from) const {
        std::size_t n = 0;
        for (const std::string& t : targets(from)) n += t == "GET " + path ? 1 : 0;
        return n;
    }
};

// The read started, the record saved and accepted (its own reload held), then the read answers: it
// lands with the saved record laid over the one it holds, the other records as read, and it starts
// no read of the list; the record's next save carries what was saved.
TEST(LaidDeclaredLists, AnOlderReadLandsWithTheSavedRecordLaidOverIt) {
    each_list([]<class C>() {
        Rig<C> h;
        std::vector<Message> read = h.held(h.app.within(C::read(h.app), Within{}));
        ASSERT_FALSE(read.empty());
        const Task reload = h.saved(h.keys[0], "Valeur A");
        (void)reload;
        ASSERT_TRUE(h.toasts_of({ToastKind::Error, ToastKind::Warning}).empty()) << h.app.toasts.back().text;
        const std::size_t from = h.mark();
        for (Message& m : read) h.drive(h.deliver(std::move(m)));

        EXPECT_EQ(h.listed_text(kSaved, h.keys[0]), "Valeur A");
        EXPECT_EQ(h.form_text(h.keys[0]), "Valeur A");
        EXPECT_EQ(h.listed_text(kOther, h.keys[0]), "Changé ailleurs") << "the other records as read";
        EXPECT_NE(C::D::list(h.app).find(kAdded), nullptr) << "a record made elsewhere shows at once";
        EXPECT_EQ(h.list_reads(from), 0u) << "read again";

        const std::size_t again = h.mark();
        h.send(h.edit(h.keys[1], "Valeur B"));
        h.send(typename C::D::Save{});
        const auto sent = h.writes(again);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].body.find("Valeur A"), std::string::npos) << sent[0].body;
        EXPECT_NE(sent[0].body.find("Valeur B"), std::string::npos) << sent[0].body;
    });
}

// A list stored by two loads: a read of one started after the save lands first, then a read of the
// other started before the save: the record stays as saved.
TEST(LaidDeclaredLists, ANewerReadOfTheOtherLoadLeavesTheSavedRecordLaidOverAnOlderRead) {
    each_list<TwoLoads>([]<class C>() {
        using D = typename C::D;
        Rig<C> h;
        std::vector<Message> older = h.held(h.app.within(C::read(h.app), Within{}));
        ASSERT_FALSE(older.empty());
        (void)h.saved(h.keys[0], "Valeur A");
        h.server.on("GET", h.path,
                    Reply::json(200, json::encode(std::vector<typename D::Record>{listed<D>(h.app, kSaved, {{h.keys[0], "Valeur A"}}),
                                                                                 listed<D>(h.app, kOther)})));
        h.drive(h.app.within(C::other_read(h.app), Within{}));
        ASSERT_EQ(h.listed_text(kSaved, h.keys[0]), "Valeur A");
        for (Message& m : older) h.drive(h.deliver(std::move(m)));
        EXPECT_EQ(h.listed_text(kSaved, h.keys[0]), "Valeur A");
        EXPECT_EQ(h.form_text(h.keys[0]), "Valeur A");
    });
}

// The month's statement read with the partners, before a partner's rename was accepted: its line
// of the statement is named as saved, the other lines as read.
TEST(LaidDeclaredLists, AnOlderStatementReadNamesThePartnerAsItsSaveDid) {
    using C = SubcontractorsInTheStatementRead;
    Rig<C> h;
    SubcontractingDto statement;
    for (const auto& [id, name] : {std::pair{kSaved, "Initiale"}, std::pair{kOther, "Changé ailleurs"}}) {
        SubcontractTotalDto line;
        line.subcontractorId = id;
        line.subcontractor = name;
        statement.totals.push_back(line);
    }
    h.server.on("GET", "/api/subcontracting", Reply::json(200, json::encode(statement)));
    std::vector<Message> read = h.held(h.app.within(C::read(h.app), Within{}.in(Scope::Month)));
    ASSERT_EQ(read.size(), 1u);
    (void)h.saved("name", "Valeur A");
    for (Message& m : read) h.drive(h.deliver(std::move(m)));
    const SubcontractingDto* shown = h.app.get(h.app.subcontracting_statement);
    ASSERT_NE(shown, nullptr);
    std::vector<std::string> names;
    for (const SubcontractTotalDto& line : shown->totals) names.push_back(line.subcontractor);
    EXPECT_EQ(names, (std::vector<std::string>{"Valeur A", "Changé ailleurs"}));
}

// A record a read listed no more (deleted elsewhere), saved to its id from its form and accepted,
// then a read of the list that does not list it either, started before the save, answers: the
// record saved stays listed, as saved.
TEST(LaidDeclaredLists, ARecordSavedToItsIdOnceUnlistedStaysListedOverAnOlderRead) {
    using C = EstablishmentsInTheSettingsRead;
    Rig<C> h;
    h.server.on("GET", h.path, Reply::json(200, json::encode(std::vector<Establishment>{listed<EstablishmentDecl>(h.app, kOther)})));
    h.drive(h.app.within(C::read(h.app), Within{}));
    ASSERT_EQ(EstablishmentDecl::list(h.app).find(kSaved), nullptr);
    std::vector<Message> read = h.held(h.app.within(C::read(h.app), Within{}));
    ASSERT_FALSE(read.empty());
    (void)h.saved(h.keys[0], "Valeur A");
    ASSERT_TRUE(h.toasts_of({ToastKind::Error, ToastKind::Warning}).empty()) << h.app.toasts.back().text;
    for (Message& m : read) h.drive(h.deliver(std::move(m)));
    EXPECT_EQ(h.listed_text(kSaved, h.keys[0]), "Valeur A");
}

// A stock receipt of a part accepted while a read of the workshop is out: the read lands with the
// part's stock as received, the other parts as read, and nothing is read again for it.
TEST(LaidDeclaredLists, AnOlderWorkshopReadLandsWithAStockReceiptLaidOverIt) {
    using C = PartsInTheWorkshopRead;
    Rig<C> h;
    h.server.on("POST", "/api/parts/" + kSaved.to_string() + "/receipts", Reply::empty(204));
    std::vector<Message> read = h.held(h.app.within(C::read(h.app), Within{}));
    ASSERT_EQ(read.size(), 1u);
    std::vector<Message> receipt = h.held(h.app.update(ReceivePartStock{kSaved}));
    ASSERT_EQ(receipt.size(), 1u);
    (void)h.deliver(std::move(receipt[0]));
    ASSERT_TRUE(h.toasts_of({ToastKind::Error, ToastKind::Warning}).empty()) << h.app.toasts.back().text;
    const std::size_t from = h.mark();
    for (Message& m : read) h.drive(h.deliver(std::move(m)));
    ASSERT_NE(h.app.parts.find(kSaved), nullptr);
    EXPECT_EQ(h.app.parts.find(kSaved)->stock, 1.0);
    EXPECT_EQ(h.listed_text(kOther, h.keys[0]), "Changé ailleurs");
    EXPECT_EQ(h.list_reads(from), 0u) << "read again";
}

// A driver's account reset (its result only the server knows: its next reset waits for the
// settings read after it), an establishment saved beside it, and a read of the settings that does
// not tell what the reset made: started before it and laid over the saved establishment, dropped
// for a read applied since, or dropped for an establishment deleted since. It frees neither the
// reset waiting; the establishment's next save carries what was saved; the read after the reset
// sends the waiting one.
TEST(LaidDeclaredLists, AReadThatDoesNotTellWhatAWriteMadeFreesNothingWaitingForIt) {
    using C = EstablishmentsInTheSettingsRead;
    enum class Read { LaidOver, OlderThanAReadApplied, OlderThanADelete, OlderThanACreate };
    struct Case {
        const char* name;
        Read read;
        /// What the list shows of the other record once the read is handled.
        const char* other;
    };
    const std::vector<Case> cases = {
        {"laid over the saved record", Read::LaidOver, "Changé ailleurs"},
        {"dropped for a read applied since", Read::OlderThanAReadApplied, "Changé ailleurs"},
        {"laid over another record deleted since", Read::OlderThanADelete, "<not listed>"},
        {"laid over a record created since", Read::OlderThanACreate, "Changé ailleurs"},
    };
    const std::string reset = "POST /api/driver-accounts/reset";
    for (const Case& c : cases) [&] {
        SCOPED_TRACE(c.name);
        Rig<C> h;
        h.server.on("POST", "/api/driver-accounts/reset", Reply::json(200, "[]"));
        h.server.on("DELETE", h.path + "/" + kOther.to_string(), Reply::empty(204));
        std::vector<Message> old_read = h.held(h.app.within(C::read(h.app), Within{}));
        std::vector<Message> newer_read;
        if (c.read == Read::OlderThanAReadApplied) newer_read = h.held(h.app.within(C::read(h.app), Within{}));
        std::vector<Task> held;
        if (c.read == Read::OlderThanADelete) {
            std::vector<Message> gone = h.held(h.app.update(DeleteEstablishment{kOther}));
            ASSERT_EQ(gone.size(), 1u);
            held.push_back(h.deliver(std::move(gone[0])));
            h.send(SelectEstablishment{kSaved});
        }
        if (c.read == Read::OlderThanACreate) {
            h.server.on("POST", h.path, Reply::json(201, json::encode(listed<EstablishmentDecl>(h.app, kMade))));
            h.send(SelectEstablishment{std::nullopt});
            h.send(h.edit(h.keys[0], "Initiale"));
            std::vector<Message> made = h.held(h.app.update(EstablishmentDecl::Save{}));
            ASSERT_EQ(made.size(), 1u);
            held.push_back(h.deliver(std::move(made[0])));
            h.send(SelectEstablishment{kSaved});
        }
        held.push_back(h.saved(h.keys[0], "Valeur A"));
        std::vector<Message> first_reset = h.held(h.app.update(ResetDriverAccount{kDriver}));
        ASSERT_EQ(first_reset.size(), 1u);
        held.push_back(h.deliver(std::move(first_reset[0])));
        ASSERT_TRUE(h.app.replies.records_awaiting.contains("driver-account:" + kDriver.to_string()));
        const std::size_t from = h.mark();
        h.send(ResetDriverAccount{kDriver});
        for (Message& m : newer_read) h.drive(h.deliver(std::move(m)));
        for (Message& m : old_read) h.drive(h.deliver(std::move(m)));

        EXPECT_TRUE(h.app.replies.records_awaiting.contains("driver-account:" + kDriver.to_string())) << "freed";
        for (const std::string& t : h.targets(from)) EXPECT_NE(t, reset) << "the second reset went before the read after the first";
        EXPECT_EQ(h.listed_text(kSaved, h.keys[0]), "Valeur A");
        EXPECT_EQ(h.listed_text(kOther, h.keys[0]), c.other);
        if (c.read == Read::OlderThanACreate) {
            EXPECT_EQ(h.listed_text(kMade, h.keys[0]), "Initiale");
        }

        const std::size_t again = h.mark();
        h.send(h.edit(h.keys[1], "Valeur B"));
        for (Message& m : h.held(h.app.update(EstablishmentDecl::Save{}))) held.push_back(h.deliver(std::move(m)));
        const auto sent = h.writes(again);
        ASSERT_EQ(sent.size(), 1u) << sent[1].method << " " << sent[1].target;
        EXPECT_NE(sent[0].body.find("Valeur A"), std::string::npos) << sent[0].body;
        EXPECT_NE(sent[0].body.find("Valeur B"), std::string::npos) << sent[0].body;

        // The read after the reset lands: the waiting reset goes, and nothing waits.
        const std::size_t after = h.mark();
        for (Task& t : held) h.drive(std::move(t));
        std::size_t resets = 0;
        for (const std::string& t : h.targets(after)) resets += t == reset ? 1 : 0;
        EXPECT_EQ(resets, 1u);
        EXPECT_TRUE(h.app.replies.waiting.empty());
    }();
}

// One save and one delete of a record at a time, keyed by the record, never by the list's kind:
// with a record's save (or delete) on its way, another record's save and delete go at once, and
// the first record's own stays held.
TEST(DeclaredKeys, AnotherRecordsSaveAndDeleteGoWhileTheFirstIsOnItsWay) {
    each_list([]<class C>() {
        using D = typename C::D;
        for (const bool deletes : {false, true}) {
            SCOPED_TRACE(deletes ? "a delete on its way" : "a save on its way");
            Rig<C> h;
            h.server.on("PUT", h.path + "/" + kOther.to_string(), Reply::echo(200));
            h.server.on("DELETE", h.path + "/" + kSaved.to_string(), Reply::empty(204));
            h.server.on("DELETE", h.path + "/" + kOther.to_string(), Reply::empty(204));
            h.send(h.edit(h.keys[0], "A"));
            std::vector<Message> first = h.held(h.app.update(deletes ? Message{typename D::Delete{kSaved}}
                                                                    : Message{typename D::Save{kSaved}}));
            ASSERT_EQ(first.size(), 1u);
            EXPECT_TRUE(deletes ? h.app.writing(typename D::Delete{kSaved}.op()) : h.app.writing(typename D::Save{kSaved}.op()));

            h.send(typename D::Select{kOther});
            EXPECT_FALSE(h.app.writing(typename D::Save{kOther}.op())) << "the other record's save button waits";
            EXPECT_FALSE(h.app.writing(typename D::Delete{kOther}.op())) << "the other record's delete waits";
            h.send(h.edit(h.keys[0], "B"));
            std::vector<Message> second = h.held(h.app.update(Message{typename D::Save{kOther}}));
            EXPECT_EQ(second.size(), 1u) << "the other record's save goes";
            for (Message& m : first) h.drive(h.deliver(std::move(m)));
            for (Message& m : second) h.drive(h.deliver(std::move(m)));
            std::vector<Message> other_delete = h.held(h.app.update(Message{typename D::Delete{kOther}}));
            EXPECT_EQ(other_delete.size(), 1u) << "the other record's delete goes";
            for (Message& m : other_delete) h.drive(h.deliver(std::move(m)));
            std::size_t puts = 0, deletes_sent = 0;
            for (const auto& r : h.server.requests()) {
                puts += r.method == "PUT" && r.path == h.path + "/" + kOther.to_string();
                deletes_sent += r.method == "DELETE" && r.path == h.path + "/" + kOther.to_string();
            }
            EXPECT_EQ(puts, 1u) << "the other record saved once";
            EXPECT_EQ(deletes_sent, 1u) << "the other record deleted once";
        }
    });
}

}  // namespace laid_lists_test
}  // namespace melvora::app
