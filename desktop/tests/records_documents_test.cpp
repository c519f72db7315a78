// Documents written to the private temporary folder, the collective tickets and purchase
// orders, user accounts and messages to drivers, through the update step against the fake server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/message/day_planning.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app/tasks/day_tasks.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app_test_support.hpp"

namespace melvora::app {
namespace {

using test::TempRoot;

namespace fs = std::filesystem;
using test::Harness;
using testing::Reply;

// The two ids differ only in their last digit. They stay plain text so that a test can splice the
// same value into a route, a JSON body and the expected request; uuid() makes the typed form from
// them.
constexpr const char* kIdA = "0190a1b2-0000-7000-8000-00000000000a";
constexpr const char* kIdB = "0190a1b2-0000-7000-8000-00000000000b";

// The parse result is dereferenced unchecked, so pass only well-formed literals such as kIdA.
Uuid uuid(const char* s) { return *Uuid::parse(s); }

// Binary mode keeps the bytes exactly as written. A path that cannot be opened also yields empty
// text, so only a comparison with non-empty text proves that the file exists.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds the payload of a successful download. The bytes are copied, so the view only has to live
// through the call, and an empty view gives a file of zero bytes.
DownloadedFile file_of(std::string name, std::string_view bytes) {
    return DownloadedFile{std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

// Starts each test logged in with no toasts left from the login, so a test can count toasts from
// zero. The drive overload for a WriteJob would hide the base ones, hence the using declaration:
// tests that call start_write themselves need those too.
struct DocsHarness : Harness {
    DocsHarness() {
        login();
        app.toasts.clear();
    }
    // Kind and full text must both match, but the toast may sit anywhere in the list, so other
    // toasts do not disturb the check.
    bool toasted(ToastKind kind, const std::string& text) const {
        return std::any_of(app.toasts.begin(), app.toasts.end(),
                           [&](const Toast& t) { return t.kind == kind && t.text == text; });
    }
    // Returns the requests recorded after the first `from` ones: with 7 recorded and `from` at 5,
    // the last two. The clamp turns a `from` beyond the end into an empty list instead of an
    // iterator past the end.
    std::vector<testing::RecordedRequest> since(std::size_t from) const {
        auto all = server.requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    /// Runs a write as an update arm starts it, to the end.
    void drive(WriteJob job) { Harness::drive(app.start_write(std::move(job), TouchesNone::of("test"))); }
    using Harness::drive;
};

TEST(ExportFileName, EveryFileSystemTakesTheName) {
    struct Case {
        std::string in, out;
    };
    // Separators, colons, wildcards and control characters each become one underscore: in
    // "x\ny\t*?.csv" the newline gives one and the tab, star and question mark give three, hence
    // "x_y___.csv". Trailing dots and spaces are replaced too, while inner dots stay. Device names
    // get a leading underscore whatever their case or extension, but only when the whole stem
    // matches, so COM10 and console pass unchanged. An empty name falls back to "document".
    for (const Case& c : std::vector<Case>{{"a/b:c.pdf", "a_b_c.pdf"},
                                           {"journal-ventes.csv", "journal-ventes.csv"},
                                           {"..\\..\\evil.pdf", ".._.._evil.pdf"},
                                           {"..", "__"},
                                           {".", "_"},
                                           {"", "document"},
                                           {"rapport. ", "rapport__"},
                                           {"x\ny\t*?.csv", "x_y___.csv"},
                                           {"CON", "_CON"},
                                           {"nul.pdf", "_nul.pdf"},
                                           {"Com1.csv", "_Com1.csv"},
                                           {"lpt9", "_lpt9"},
                                           {"COM10.pdf", "COM10.pdf"},
                                           {"console.pdf", "console.pdf"},
                                           {"Ligne «A» é.csv", "Ligne «A» é.csv"}}) {
        // The path is compared as UTF-8 bytes, which keeps the accented case independent of the
        // locale. u8string has its own character type in C++20, so it is copied into a std::string
        // first.
        const std::u8string got = export_file_name(c.in).u8string();
        EXPECT_EQ(std::string(got.begin(), got.end()), c.out) << c.in;
    }
}

TEST(ExportAndOpen, WritesIntoThePrivateFolderReplacesAndOpens) {
    TempRoot tmp;
    DocsHarness h;
    // The name holds a slash and a colon: the file lands under the cleaned name, while the toast
    // below still shows the name as it was received.
    h.send(FileDownloaded{file_of("a/b:c.pdf", "%PDF-1")});
    const fs::path written = tmp.folder() / "a_b_c.pdf";
    EXPECT_EQ(read_text(written), "%PDF-1");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Exporté et ouvert : a/b:c.pdf"));
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened[0], written.string());
    struct stat st {};
    ASSERT_EQ(stat(tmp.folder().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner,
    // none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing outside the folder, whatever the name said.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.root), fs::directory_iterator()), 1);

    // The same name again, now with no bytes: the six earlier ones must be gone, not partly
    // overwritten, and an empty file is still opened, which makes the second entry in opened.
    h.send(FileDownloaded{file_of("a/b:c.pdf", "")});
    EXPECT_EQ(read_text(written), "");
    EXPECT_EQ(h.opened.size(), 2u);
}

TEST(ExportAndOpen, AFolderOpenToOthersIsClosedAndAForeignOneRefused) {
    {
        TempRoot tmp;
        fs::create_directory(tmp.folder());
        // The mode is set by a separate chmod because the process umask may strip bits when the
        // folder is created.
        chmod(tmp.folder().c_str(), 0777);
        DocsHarness h;
        h.send(FileDownloaded{file_of("devis.pdf", "x")});
        struct stat st {};
        ASSERT_EQ(stat(tmp.folder().c_str(), &st), 0);
        // The existing folder is kept and narrowed to its owner, and the export then goes on as
        // usual.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(read_text(tmp.folder() / "devis.pdf"), "x");
    }
    {
        // A link planted where the folder goes: nothing is written through it.
        TempRoot tmp;
        // The link's target is a real, writable folder, so a write that followed the link would
        // succeed and leave devis.pdf here for the check to find.
        const fs::path elsewhere = tmp.root / "elsewhere";
        fs::create_directory(elsewhere);
        fs::create_directory_symlink(elsewhere, tmp.folder());
        DocsHarness h;
        h.send(FileDownloaded{file_of("devis.pdf", "x")});
        EXPECT_FALSE(fs::exists(elsewhere / "devis.pdf"));
        EXPECT_TRUE(h.opened.empty());
        // Stops the test here if there is no toast, since back() on an empty list is undefined.
        ASSERT_FALSE(h.app.toasts.empty());
        EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    }
}

TEST(ExportAndOpen, AFailedWriteShowsTheSystemTextAndOpensNothing) {
    TempRoot tmp;
    // A directory with the target's name cannot be replaced by a file, which forces the write to
    // fail. The call also creates the export folder above it.
    fs::create_directories(tmp.folder() / "facture.pdf");  // a folder holds the name
    DocsHarness h;
    h.send(FileDownloaded{file_of("facture.pdf", "%PDF")});
    EXPECT_TRUE(h.opened.empty());
    ASSERT_EQ(h.app.toasts.size(), 1u);
    EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Error);
    EXPECT_EQ(h.app.toasts[0].text.find("Exporté"), std::string::npos);

    // A failed fetch starts no export at all.
    h.app.toasts.clear();
    // The same message carries an error instead of a file. The toast is then the connection text
    // followed by the given cause, and nothing reaches the opener.
    h.send(FileDownloaded{failure(api::ApiError::unreachable("connexion refusée"))});
    EXPECT_TRUE(h.opened.empty());
    ASSERT_EQ(h.app.toasts.size(), 1u);
    EXPECT_EQ(h.app.toasts[0].text, "Impossible de joindre le serveur : connexion refusée");
}

TEST(DocumentDownloads, CollectiveTicketsAndPurchaseOrderOfTheSelectedMonth) {
    TempRoot tmp;
    DocsHarness h;
    // The day is left on 2 March while the month moves to February, so the requests below show
    // which of the two each download uses. The year is entered first with the month kept, then the
    // month with the year kept.
    h.app.enter_day(Date{2026, 3, 2});
    h.app.enter_month(2026, h.app.period_month);
    h.app.enter_month(h.app.period_year, 2);
    // February's statement is shown, with the partner whose order is asked.
    SubcontractingDto february;
    february.year = 2026;
    february.month = 2;
    february.totals.push_back(SubcontractTotalDto{});
    february.totals[0].subcontractorId = uuid(kIdB);
    h.app.put(h.app.subcontracting_statement, february);
    // Routes are registered by path alone; the query strings are checked on the recorded targets.
    h.server.on("GET", "/api/collective-tickets", Reply::text(200, "%PDF-all", "application/pdf"));
    h.server.on("GET", std::string("/api/segments/") + kIdA + "/collective-ticket", Reply::text(200, "%PDF-one", "application/pdf"));
    h.server.on("GET", "/api/subcontracting/order", Reply::text(200, "%PDF-bc", "application/pdf"));
    std::size_t from = h.server.requests().size();
    h.send(DownloadCollectiveTickets{});
    h.send(DownloadCollectiveTicket{uuid(kIdA)});
    h.send(DownloadSubcontractingOrder{uuid(kIdB)});
    auto sent = h.since(from);
    ASSERT_EQ(sent.size(), 3u);
    // Both ticket downloads carry the selected day, although the selected month is February.
    EXPECT_EQ(sent[0].target, "/api/collective-tickets?date=2026-03-02");
    EXPECT_EQ(sent[1].target, std::string("/api/segments/") + kIdA + "/collective-ticket?date=2026-03-02");
    EXPECT_EQ(sent[2].target, std::string("/api/subcontracting/order?subcontractorId=") + kIdB +
                                  "&from=2026-02-01&to=2026-03-03");
    // The file names follow the same split: the full day for all tickets, year and month for the
    // order. The single ticket's name has no date.
    EXPECT_EQ(read_text(tmp.folder() / "billets-collectifs-2026-03-02.pdf"), "%PDF-all");
    EXPECT_EQ(read_text(tmp.folder() / "billet-collectif.pdf"), "%PDF-one");
    EXPECT_EQ(read_text(tmp.folder() / "bon-de-commande-2026-02.pdf"), "%PDF-bc");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Exporté et ouvert : bon-de-commande-2026-02.pdf"));

    // The plain Harness does not log in, unlike DocsHarness.
    Harness out;  // logged out: nothing is asked
    const std::size_t before = out.server.requests().size();
    out.send(DownloadCollectiveTickets{});
    out.send(DownloadCollectiveTicket{uuid(kIdA)});
    out.send(DownloadSubcontractingOrder{uuid(kIdB)});
    EXPECT_EQ(out.server.requests().size(), before);
}

TEST(UserAccountSave, CreateUpdateAndPasswordRequestsInOrder) {
    DocsHarness h;
    const std::string user = std::string(R"({"id":")") + kIdA + R"(","username":"l.roux","displayName":"Léa Roux"})";
    h.server.on("POST", "/api/users", Reply::json(200, user));
    h.server.on("PUT", std::string("/api/users/") + kIdA, Reply::json(200, user));
    h.server.on("PUT", std::string("/api/users/") + kIdA + "/password", Reply::text(200, "pas du JSON", "text/plain"));
    UserInput in;
    in.username = "l.roux";
    in.displayName = "Léa Roux";
    in.role = "Operator";
    in.active = true;
    in.password = "s3cret";

    std::size_t from = h.server.requests().size();
    // Without an id the save is a creation, and the password travels inside the one POST.
    h.drive(task_save_user(h.app.api, in, std::nullopt));
    auto sent = h.since(from);
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "POST /api/users");
    // Comparing the whole text pins the key order as well as the values, and shows that unset
    // fields are sent as null rather than left out.
    EXPECT_EQ(sent[0].body,
              R"({"username":"l.roux","displayName":"Léa Roux","role":"Operator","active":true,"expiresOn":null,)"
              R"("password":"s3cret","modules":null,"readOnlyModules":null,"driverId":null})");
    // Only writes are counted, because GET requests may follow a successful save.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.method != "GET"; }), 1);
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Compte utilisateur enregistré"));

    from = h.server.requests().size();
    // With an id the save takes two steps: the account first, then the password on its own route.
    h.drive(task_save_user(h.app.api, in, uuid(kIdA)));
    sent = h.since(from);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, std::string("PUT /api/users/") + kIdA);
    EXPECT_EQ(sent[1].method + " " + sent[1].target, std::string("PUT /api/users/") + kIdA + "/password");
    EXPECT_EQ(sent[1].body, R"({"password":"s3cret"})");
    for (const auto& r : {sent[0], sent[1]})
        EXPECT_TRUE(std::none_of(r.headers.begin(), r.headers.end(), [](const auto& hl) { return hl.name == "X-Melvora-Version"; }));

    // With no password set, the second PUT disappears and the account body still has the key, with
    // null.
    in.password.reset();
    from = h.server.requests().size();
    h.drive(task_save_user(h.app.api, in, uuid(kIdA)));
    sent = h.since(from);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.method == "PUT"; }), 1);
    EXPECT_NE(sent[0].body.find(R"("password":null)"), std::string::npos) << sent[0].body;
}

TEST(UserAccountSave, ARefusedPasswordOrAnEmptyReplyIsTheOnlyOutcome) {
    DocsHarness h;
    h.server.on("PUT", std::string("/api/users/") + kIdA, Reply::json(200, std::string(R"({"id":")") + kIdA + "\"}"));
    h.server.on("PUT", std::string("/api/users/") + kIdA + "/password",
                Reply::json(422, R"({"detail":"Mot de passe trop court"})"));
    // A 200 with no body: creation has to read the account from the reply, so this counts as a
    // failure.
    h.server.on("POST", "/api/users", Reply::empty(200));
    UserInput in;
    in.username = "l.roux";
    in.displayName = "Léa Roux";
    in.password = "a";
    h.drive(task_save_user(h.app.api, in, uuid(kIdA)));
    EXPECT_FALSE(h.toasted(ToastKind::Success, "Compte utilisateur enregistré"));
    // The account was updated: a save done in part, its password's refusal said as a warning.
    EXPECT_TRUE(std::any_of(h.app.toasts.begin(), h.app.toasts.end(), [](const Toast& t) {
        return t.kind == ToastKind::Warning &&
               t.text.find("le mot de passe n'a pas été changé : Mot de passe trop court") != std::string::npos;
    }));

    h.app.toasts.clear();
    const std::size_t from = h.server.requests().size();
    h.drive(task_save_user(h.app.api, in, std::nullopt));
    ASSERT_EQ(h.app.toasts.size(), 1u);
    // rfind from position 0 tests the prefix only, since the parser's own detail after it may
    // vary.
    EXPECT_EQ(h.app.toasts[0].text.rfind("Réponse JSON invalide : ", 0), 0u) << h.app.toasts[0].text;
    EXPECT_EQ(h.since(from).size(), 1u);  // no reload after a failure

    // For a deletion an empty 204 is a success, in contrast to the empty creation reply above.
    h.server.on("DELETE", std::string("/api/users/") + kIdA, Reply::empty(204));
    h.drive(task_delete_user(h.app.api, uuid(kIdA)));
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Compte supprimé"));
}

TEST(DriverMessage, BodyKeysInOrderAndTheReplyIsNotRead) {
    DocsHarness h;
    // The reply is plain text, not JSON, and the success toast must appear all the same.
    h.server.on("POST", "/api/messages", Reply::text(201, "créé", "text/plain"));
    h.server.on("DELETE", std::string("/api/messages/") + kIdB, Reply::empty(204));
    DriverMessageInput all;
    // The quote, the backslash and the newline must each be escaped in the JSON body, while the
    // accented letters go out as they are.
    all.title = "Déviation \"centre\"";
    all.body = "Ligne 2\\3\nRue barrée";
    all.important = true;
    std::size_t from = h.server.requests().size();
    // start_write is called directly here so that the job runs under the message's own operation
    // rather than the helper's "test" one.
    h.drive(h.app.start_write(task_send_driver_message(h.app.api, all), SendDriverMessage{}.op()));
    auto sent = h.since(from);
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "POST /api/messages");
    EXPECT_EQ(sent[0].body, R"({"title":"Déviation \"centre\"","body":"Ligne 2\\3\nRue barrée","important":true,)"
                            R"("driverIds":null,"visibleUntil":null})");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Message envoyé"));

    // Only the recipients are set: empty texts are sent as empty strings, and the ids become an
    // array where the message above sent null.
    DriverMessageInput one;
    one.driverIds = std::vector<Uuid>{uuid(kIdA)};
    from = h.server.requests().size();
    h.drive(h.app.start_write(task_send_driver_message(h.app.api, one), SendDriverMessage{}.op()));
    sent = h.since(from);
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, std::string(R"({"title":"","body":"","important":false,"driverIds":[")") + kIdA +
                                R"("],"visibleUntil":null})");

    h.drive(task_delete_driver_message(h.app.api, uuid(kIdB)));
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Message supprimé"));

    // Registering the route again replaces the earlier 201 reply, so the same message is now
    // refused.
    h.server.on("POST", "/api/messages", Reply::json(403, R"({"error":"Droits insuffisants"})"));
    h.app.toasts.clear();
    h.drive(h.app.start_write(task_send_driver_message(h.app.api, all), SendDriverMessage{}.op()));
    ASSERT_EQ(h.app.toasts.size(), 1u);
    EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Error);
}

}  // namespace
}  // namespace melvora::app
