/*
 * Puts the application through boot, login, live polling, logout, update offers and confirmations,
 * then checks the state it reaches and the requests it sent. Most tests build a Harness, which
 * pairs an App with a fake server. A message enters through send, which carries it through to its
 * reply, or through App::update, whose returned Task can be held and given to drive later, so that
 * the state between request and reply can be seen. Replies must be set on the server before the
 * task that needs them runs. A TaskLog must exist before the update it watches, because it names
 * the tasks started during its own lifetime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/tasks/session_tasks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/message/session.hpp"
#include "app_test_support.hpp"
#include "version.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

/// Unsets an environment variable for the scope, then puts it back.
class UnsetEnv {
public:
    // The value is copied into a string before the variable is removed, since the pointer from
    // getenv need not stay valid after unsetenv.
    explicit UnsetEnv(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
        unsetenv(name);
    }
    // A variable that was absent at the start has nothing saved, so nothing is set here.
    ~UnsetEnv() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
    }
    // A copy would restore the same variable twice, the first time while the other guard's scope
    // still relies on it being unset.
    UnsetEnv(const UnsetEnv&) = delete;
    UnsetEnv& operator=(const UnsetEnv&) = delete;

private:
    // The pointer is kept, not the text, so the name must outlive the guard; a string literal
    // does.
    const char* name_;
    std::optional<std::string> saved_;
};

// The harness clock stands at 5 March 2026. Form fields hold dates as text with the day first, so
// that day reads 05/03/2026 and not 03/05/2026.
TEST(Boot, StartValuesForAFixedClock) {
    Harness h;
    const App& a = h.app;
    EXPECT_EQ(a.selected_date, (Date{2026, 3, 5}));
    EXPECT_EQ(a.period_year, 2026);
    EXPECT_EQ(a.period_month, 3u);
    EXPECT_EQ(a.screen, Screen::ControlStation);
    EXPECT_EQ(a.contract_form.get("starts_on"), "05/03/2026");
    EXPECT_EQ(a.work_order_form.get("start_date"), "05/03/2026");
    EXPECT_EQ(a.quote_form.get("trip_date"), "05/03/2026");
    EXPECT_EQ(a.unavailability_form.get("start"), "05/03/2026");
    EXPECT_EQ(a.adoption_date_text, "05/03/2026");
    EXPECT_FALSE(a.api);
    // The pair of -1 means that no live answer has been taken yet; the next one counts as the
    // baseline.
    EXPECT_EQ(a.live_cursor, (std::pair<std::int64_t, std::int64_t>{-1, -1}));
}

// Theme names match by exact case: "light" turns the light theme on, "Light" does not. An unknown
// basemap id does not fail: with the dark theme, "whatever" ends as OsmDark. "none" is a choice of
// its own and stays None.
TEST(Boot, ThemeBasemapAndServerOverride) {
    struct Case {
        std::string theme, basemap;
        std::optional<std::string> env;
        bool light;
        Basemap expected;
    };
    const std::vector<Case> cases = {
        {"light", "osm", std::nullopt, true, Basemap::Osm},
        {"Light", "ign-photo", " http://x/ ", false, Basemap::IgnOrtho},
        {"dark", "whatever", "", false, Basemap::OsmDark},
        {"dark", "none", std::nullopt, false, Basemap::None},
    };
    for (const Case& c : cases) {
        Services s;
        s.today = [] { return Date{2026, 3, 5}; };
        s.load_settings = [&] {
            ClientSettings st;
            st.theme = c.theme;
            st.basemapId = c.basemap;
            st.server = "https://saved";
            return st;
        };
        s.server_override = [&] { return c.env; };
        // Stands before boot because boot itself creates the health check task that the log has to
        // catch.
        TaskLog log;
        auto [app, first] = App::boot(std::move(s));
        EXPECT_EQ(app.light_theme, c.light) << c.theme;
        EXPECT_EQ(app.basemap, c.expected) << c.basemap;
        EXPECT_EQ(app.server_url, c.env.value_or("https://saved"));
        // An override changes the address in use but not the settings, so a later save does not
        // pick it up from here.
        EXPECT_EQ(app.settings.server, "https://saved");
        EXPECT_EQ(log.names(), std::vector<std::string>{"task_health_check"});
    }
}

// Building the harness does not run the check: after one explicit drive the server has seen
// exactly one request. The fake server answers this route without any set-up in the test.
TEST(Boot, FirstTaskIsTheHealthCheck) {
    Harness h;
    h.drive(task_health_check(h.app.server_url, h.app.services.transport));
    EXPECT_EQ(h.app.read(h.app.connection_test), ConnectionTest::online("3.1.0"));
    EXPECT_EQ(h.targets(), std::vector<std::string>{"GET /api/health"});
}

// With the program's own transport (a client time-out of 180 s), a server that reads the check
// and never answers: the check ends at its own 5 s.
TEST(Boot, TheHealthCheckOfASilentServerEndsAtItsOwnTimeOut) {
    Harness h;
    h.server.on("GET", "/api/health", Reply::hang());
    const auto start = std::chrono::steady_clock::now();
    // Passing nullopt in place of the harness transport selects the real one, whose time-outs are
    // what is measured.
    h.drive(task_health_check(h.app.server_url, std::nullopt));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(h.app.read(h.app.connection_test).state, ConnectionTest::State::Failed);
    // The bound lies between the 5 s expected and the 180 s of the client: wide enough for a slow
    // machine, yet it fails if the shorter limit is not applied.
    EXPECT_LT(waited, std::chrono::seconds(60));
}

// A live poll holds its worker only its own 35 s, not the client's 180 s: polls do not pile up
// on the pool behind a server that stopped answering.
TEST(Live, APollOfASilentServerEndsAtItsOwnTimeOut) {
    testing::FakeServer server;
    server.on("GET", "/api/live", Reply::hang());
    InlineRuntime runtime;
    const auto start = std::chrono::steady_clock::now();
    // The task runs without an App, so the message it produces can be examined directly. The run
    // blocks until the poll gives up, which makes the elapsed time meaningful.
    runtime.run(task_live_feed(api::ApiClient::create(server.url()), "Planning du jour", -1, -1));
    std::vector<ui::AnyMessage> done = runtime.take_finished();
    ASSERT_EQ(done.size(), 1u);
    const auto waited = std::chrono::steady_clock::now() - start;
    const Message m = done.front().take<Message>();
    ASSERT_TRUE(m.is<LiveLoaded>());
    // A time-out still comes back as a LiveLoaded that carries an error; the poll does not vanish
    // without a message.
    EXPECT_FALSE(m.get_if<LiveLoaded>()->result.ok());
    // 90 s separates the poll's own 35 s from the client's 180 s, with room for a loaded machine.
    EXPECT_LT(waited, std::chrono::seconds(90));
}

TEST(Login, BlankFieldsWarnAndSendNothing) {
    // A username of spaces counts as blank. Each pair leaves one field valid, so both checks are
    // exercised separately.
    for (auto [user, password] : std::vector<std::pair<std::string, std::string>>{{"   ", "pw"}, {"marie", ""}}) {
        Harness h;
        h.app.login_username = user;
        h.app.login_password = password;
        TaskLog log;
        h.send(Login{});
        EXPECT_EQ(h.app.login_error, "Saisissez votre identifiant et votre mot de passe.");
        EXPECT_TRUE(log.names().empty());
        EXPECT_FALSE(h.app.api);
        EXPECT_TRUE(h.server.requests().empty());
    }
}

TEST(Login, ASecondLoginWhileTheFirstRunsStartsNothing) {
    Harness h;
    h.app.login_username = "marie.durand";
    h.app.login_password = "pw";
    // Set by hand to stand for a login still in flight. The fields are valid, so this flag is all
    // that can stop the second one.
    h.app.login_in_progress = true;
    TaskLog log;
    h.send(Login{});
    EXPECT_TRUE(log.names().empty());
    EXPECT_FALSE(h.app.api);
    EXPECT_TRUE(h.server.requests().empty());
}

// The username is trimmed before it is sent and saved, but the password goes out unchanged,
// because spaces may belong to it: "  marie.durand " becomes "marie.durand" while " pw " stays "
// pw ".
TEST(Login, SendsTheExactBodyAndOpensTheSession) {
    // The device name in the body can depend on these variables. They must be unset before the
    // update that builds the request, or the expected text would change with the machine.
    const UnsetEnv computer("COMPUTERNAME"), host("HOSTNAME");
    Harness h;
    h.server.on("POST", "/api/auth/login", Reply::json(200, test::login_reply(R"(,"operator":{"name":"Transports Durand"})")));
    h.server.on("GET", "/api/networks", Reply::json(200, "[]"));
    h.app.login_username = "  marie.durand ";
    h.app.login_password = " pw ";
    // The task is held so that the state before the reply can be checked: the login is marked as
    // running and the client already exists.
    Task t = h.app.update(Login{});
    EXPECT_TRUE(h.app.login_in_progress);
    ASSERT_TRUE(h.app.api);
    h.drive(std::move(t));
    const auto reqs = h.server.requests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(reqs[0].target, "/api/auth/login");
    EXPECT_FALSE(reqs[0].header("authorization"));
    // The body is compared as one string, so the order of the keys and the spacing count as well
    // as the values.
    EXPECT_EQ(reqs[0].body, R"({"username":"marie.durand","password":" pw ","clientVersion":")" +
                                std::string(kClientVersion) + R"(","deviceId":"device-1","deviceName":")" +
                                R"(Poste · Linux x64","platform":"linux","forceTakeover":false})");
    EXPECT_FALSE(h.app.login_in_progress);
    ASSERT_TRUE(h.app.user);
    EXPECT_EQ(h.app.user->displayName, "Marie Durand");
    EXPECT_EQ(h.app.operator_name, "Transports Durand");
    EXPECT_TRUE(h.app.login_password.empty());
    EXPECT_EQ(h.app.settings.username, "marie.durand");
    // The whole login writes the settings once.
    EXPECT_EQ(h.saves, 1);
    EXPECT_EQ(h.app.toasts.at(0).text, "Connecté au serveur Melvora");
    // Later requests carry the token.
    EXPECT_EQ(reqs.back().header("authorization"), "Bearer secret-token");
}

TEST(Login, TheServerAndUserStayWhileItRunsAndItsReplySavesTheAddressItWasSentTo) {
    Harness h;
    h.server.on("POST", "/api/auth/login", Reply::json(200, test::login_reply()));
    h.server.on("GET", "/api/networks", Reply::json(200, "[]"));
    const std::string address = h.app.server_url;
    h.app.login_username = "marie.durand";
    h.app.login_password = "pw";
    Task login = h.app.update(Login{});
    ASSERT_TRUE(h.app.login_in_progress);
    // While the login runs these edits are dropped: each returns an empty task and leaves its
    // field as it was. Otherwise the reply could be matched with a server or user it was not meant
    // for.
    for (const Message& edit : {Message{ServerUrlChanged{"http://ailleurs"}}, Message{ServerPresetChosen{"http://ailleurs"}},
                                Message{UsernameChanged{"paul.martin"}}}) {
        EXPECT_TRUE(h.app.update(edit).is_none());
    }
    EXPECT_EQ(h.app.server_url, address);
    EXPECT_EQ(h.app.login_username, "marie.durand");
    h.drive(std::move(login));
    ASSERT_TRUE(h.app.user);
    EXPECT_EQ(h.app.settings.server, address);
    EXPECT_EQ(h.app.settings.username, "marie.durand");
    // Once it answered the fields edit again.
    h.send(UsernameChanged{"paul.martin"});
    EXPECT_EQ(h.app.login_username, "paul.martin");

    // Whatever the field shows when the reply lands, the session's address is the one saved.
    Harness late;
    auto reply = json::decode<LoginResponse>(test::login_reply());
    ASSERT_TRUE(reply.ok());
    late.app.login_username = "marie.durand";
    // The field is moved to another address before the reply arrives. The result carries the
    // address the login went to, and that one must reach both the settings and the session owner.
    late.app.enter_server("http://ailleurs");
    late.send(LoginResult{std::move(*reply), "https://exploitation.exemple"});
    EXPECT_EQ(late.app.settings.server, "https://exploitation.exemple");
    ASSERT_TRUE(late.app.session_owner);
    EXPECT_EQ(late.app.session_owner->first, "https://exploitation.exemple");
}

TEST(Login, AConnectionTestAnswersOnlyForTheAddressItTested) {
    Harness h;
    const std::string tested = h.app.server_url;
    Task test = h.app.update(TestConnection{});
    // Another server picked before the answer: the late answer shows nothing.
    (void)h.app.update(ServerPresetChosen{"http://127.0.0.1:9"});
    h.drive(std::move(test));
    // The task returned by the preset choice was thrown away, so nothing has answered for the new
    // address and the state is still the initial one. An online state here would mean that the old
    // answer had been accepted.
    EXPECT_EQ(h.app.read(h.app.connection_test), ConnectionTest{});
    // Back on the tested address, its answer shows.
    h.send(ServerUrlChanged{tested});
    h.drive(h.app.update(TestConnection{}));
    EXPECT_EQ(h.app.read(h.app.connection_test), ConnectionTest::online("3.1.0"));
}

// A test of the address shown lands though a test of another address, started after it, was
// answered first.
TEST(Login, AConnectionTestOfTheAddressShownLandsAfterATestOfAnother) {
    Harness h;
    const std::string shown = h.app.server_url;
    // Run on the runtime and not through drive, so the answer is produced but kept back from the
    // App until the test delivers it.
    h.runtime.run(h.app.update(TestConnection{}));
    auto held = h.runtime.take_finished();
    ASSERT_EQ(held.size(), 1u);
    // Choosing a preset starts a test of its own. It fails, and its answer arrives before the one
    // held back.
    h.send(ServerPresetChosen{"http://127.0.0.1:9"});
    EXPECT_EQ(h.app.read(h.app.connection_test).state, ConnectionTest::State::Failed);
    h.send(ServerUrlChanged{shown});
    // The older answer is accepted because its address is the one shown again. Matching goes by
    // address, not by the order in which tests were started.
    h.drive(h.app.update(held[0].take<Message>()));
    EXPECT_EQ(h.app.read(h.app.connection_test), ConnectionTest::online("3.1.0"));
}

// A conflict is a question to the user and not a login error: it fills session_conflict, leaves
// login_error empty and drops the client. Taking over sends the login again with forceTakeover set
// and clears the conflict.
TEST(Login, SessionConflictWithAndWithoutTakeover) {
    Harness h;
    h.server.enqueue(Reply::json(409, R"({"code":"SESSION_CONFLICT","detail":"Déjà connecté","canTakeover":true,"activeDevice":"PC-ATELIER"})"));
    h.app.login_username = "marie.durand";
    h.app.login_password = "pw";
    h.send(Login{});
    ASSERT_TRUE(h.app.session_conflict);
    EXPECT_EQ(h.app.session_conflict->message, "Déjà connecté");
    EXPECT_EQ(h.app.session_conflict->active_device, "PC-ATELIER");
    EXPECT_TRUE(h.app.session_conflict->can_takeover);
    EXPECT_FALSE(h.app.api);
    EXPECT_FALSE(h.app.login_error);

    h.server.on("POST", "/api/auth/login", Reply::json(200, test::login_reply()));
    h.server.on("GET", "/api/networks", Reply::json(200, "[]"));
    // The count taken here is the index of the first request sent after it, which is the takeover
    // login.
    const std::size_t before = h.server.requests().size();
    h.send(LoginTakeover{});
    EXPECT_FALSE(h.app.session_conflict);
    EXPECT_TRUE(h.app.user);
    EXPECT_NE(h.server.requests().at(before).body.find(R"("forceTakeover":true)"), std::string::npos);
}

// The 401 has no body, so the text comes from the application. It belongs to the login form, hence
// no toast.
TEST(Login, RefusalShowsTheTextAndDropsTheClient) {
    Harness h;
    h.server.enqueue(Reply::empty(401));
    h.app.login_username = "marie";
    h.app.login_password = "bad";
    h.send(Login{});
    EXPECT_EQ(h.app.login_error, "Identifiant ou mot de passe incorrect, ou compte désactivé.");
    EXPECT_FALSE(h.app.api);
    EXPECT_TRUE(h.app.toasts.empty());
}

TEST(Session, TickOnlyWhileInSessionAndStatusEveryEighth) {
    Harness h;
    EXPECT_TRUE(h.app.subscription().timers().empty());
    // A tick that arrives outside a session must start nothing, even though no timer should
    // produce one then.
    EXPECT_TRUE(h.app.update(Tick{}).is_none());
    h.login();
    ASSERT_EQ(h.app.subscription().timers().size(), 1u);
    EXPECT_EQ(h.app.subscription().timers()[0].period, std::chrono::seconds(8));
    // Each tick gets a fresh log, so the names belong to that tick alone. With a period of 8 s,
    // the status request on the eighth tick comes about every 64 s.
    for (int i = 1; i <= 8; ++i) {
        TaskLog log;
        Task t = h.app.update(Tick{});
        if (i < 8) EXPECT_EQ(log.names(), std::vector<std::string>{"task_live_feed"}) << i;
        else EXPECT_EQ(log.names(), (std::vector<std::string>{"task_live_feed", "task_client_status"}));
    }
    h.send(Logout{});
    EXPECT_TRUE(h.app.subscription().timers().empty());
}

// The two values follow different rules. The operator is replaced by each status reply, and null
// clears it; the offer changes when a reply names one and is otherwise kept.
TEST(Session, StatusPollNamesTheOperatorAndKeepsTheOffer) {
    Harness h;
    h.server.on("POST", "/api/auth/login",
                Reply::json(200, test::login_reply(R"(,"operator":{"name":"Transports Durand"},"update":{"version":"3.0.0"})")));
    h.server.on("GET", "/api/networks", Reply::json(200, "[]"));
    h.app.login_username = "marie.durand";
    h.app.login_password = "pw";
    h.send(Login{});
    ASSERT_EQ(h.app.operator_name, "Transports Durand");
    ASSERT_TRUE(h.app.update_offer);

    struct Case {
        std::string body;
        std::optional<std::string> operator_name;
        std::string offered;
        bool banner;
    };
    // The order matters, since the cases share one session. The first keeps 3.0.0 from the login,
    // the second brings 3.1.0, and the third names no offer and must still show 3.1.0.
    const std::vector<Case> cases = {
        {R"({"operator":{"name":"Régie du Val"},"control":{"banners":[{"text":"Coupure à 22 h"}]}})", "Régie du Val",
         "3.0.0", true},
        {R"({"operator":null,"update":{"version":"3.1.0"}})", std::nullopt, "3.1.0", false},
        {R"({"operator":{"name":"Transports Durand"}})", "Transports Durand", "3.1.0", false},
    };
    for (const Case& c : cases) {
        h.server.on("GET", "/api/client/status", Reply::json(200, c.body));
        const std::size_t before = h.server.requests().size();
        h.drive(task_client_status(h.app.api));
        EXPECT_EQ(h.targets(before), std::vector<std::string>{"GET /api/client/status?clientVersion=" +
                                                              std::string(kClientVersion)});
        EXPECT_EQ(h.app.operator_name, c.operator_name) << c.body;
        ASSERT_TRUE(h.app.update_offer);
        EXPECT_EQ(h.app.update_offer->version, c.offered) << c.body;
        ASSERT_TRUE(h.app.server_control);
        // Banners are not carried over: a reply without a control part leaves none, even after one
        // that had some.
        EXPECT_EQ(h.app.server_control->banners.size(), c.banner ? 1u : 0u) << c.body;
        // Being logged in is not enough for the longer title; without an operator name the general
        // one returns.
        EXPECT_EQ(h.app.title(), c.operator_name ? "Melvora — Poste de contrôle · " + *c.operator_name
                                                 : "Melvora — Exploitation & Transport");
    }
}

TEST(Session, LiveRepliesReloadOnlyAfterTheBaselineAndTakeALowerSeqAsARestart) {
    Harness h;
    h.login();
    // Builds a successful live reply. The people version stays at 1 throughout, so the sequence
    // number and the presence of a change are all that differ between steps.
    auto live = [](std::int64_t seq, bool changes) {
        LiveStateDto s;
        s.seq = seq;
        s.peopleVersion = 1;
        if (changes) s.changes.resize(1);
        return LiveLoaded{std::optional<LiveStateDto>(s)};
    };
    {
        TaskLog log;
        (void)h.app.update(live(10, true));  // the first answer only sets the baseline
        EXPECT_TRUE(log.names().empty());
        EXPECT_EQ(h.app.live_cursor.first, 10);
    }
    {
        TaskLog log;
        (void)h.app.update(live(7, true));  // below the one held: a restarted server counts anew
        EXPECT_EQ(log.names(), (std::vector<std::string>{"task_load_day_plan", "task_load_alerts"}));
        EXPECT_EQ(h.app.live_cursor.first, 7);
    }
    {
        TaskLog log;
        (void)h.app.update(live(12, true));
        EXPECT_EQ(log.names(), (std::vector<std::string>{"task_load_day_plan", "task_load_alerts"}));
    }
    {
        // The sequence moves from 12 to 13 but the reply lists no change, so nothing is reloaded.
        TaskLog log;
        (void)h.app.update(live(13, false));
        EXPECT_TRUE(log.names().empty());
    }
}

TEST(Session, LiveCursorRestartsWithEachLogin) {
    Harness h;
    h.login();
    // A cursor left over from the old session would make the first answer of the new one look like
    // news or like a restart, instead of a baseline.
    h.app.live_cursor = {40, 3};
    h.send(Logout{});
    h.login();
    EXPECT_EQ(h.app.live_cursor, (std::pair<std::int64_t, std::int64_t>{-1, -1}));
}

// Each of these errors ends the session from any reply, here a failed day plan load. Passwords,
// issued credentials and the waiting confirmation must go, while the selected network stays for
// the next login.
TEST(Session, SessionEndingErrorsClearSecretsAndShowTheText) {
    for (auto kind : {api::ApiError::SessionExpired, api::ApiError::Maintenance, api::ApiError::UpdateRequired}) {
        Harness h;
        h.login();
        // Login leaves a toast of its own; clearing it lets the final check prove that the error
        // added none.
        h.app.toasts.clear();
        h.app.password_form.fields = {{"current", "old"}, {"new", "n"}};
        h.app.user_account_form.fields["password"] = "x";
        DriverCredentialsDto issued;
        issued.username = "p.martin";
        issued.password = "Provisoire-42";
        h.app.driver_credentials = {issued};
        PendingConfirmation c{"Supprimer", "?", "Supprimer", Boxed<Message>(Message{Logout{}}), true};
        h.app.pending_confirmation = c;
        const Uuid network = Uuid::new_v4();
        h.app.enter(Scope::Network, network);
        (void)h.app.update(DayPlanLoaded{LoadKey{std::nullopt, h.app.selected_date, std::nullopt, std::nullopt},
                                         failure(api::ApiError::of(kind, "Session expirée"))});
        EXPECT_FALSE(h.app.api);
        EXPECT_FALSE(h.app.user);
        EXPECT_FALSE(h.app.pending_confirmation);
        EXPECT_EQ(h.app.password_form.get("current"), "");
        EXPECT_EQ(h.app.user_account_form.get("password"), "");
        EXPECT_TRUE(h.app.driver_credentials.empty());
        // The reason is shown on the login form, where the user now is, and not as a toast.
        EXPECT_TRUE(h.app.login_error.has_value());
        EXPECT_TRUE(h.app.toasts.empty());
        EXPECT_EQ(h.app.selected_network, network);
        EXPECT_TRUE(h.app.subscription().timers().empty());
    }
}

// The map, the day plan and the networks go with the session. The drivers and the current screen
// stay, so that the same user finds them again after logging back in.
TEST(Session, LogoutClearsWhatBelongsToTheSessionOnly) {
    Harness h;
    h.login();
    h.server.on("POST", "/api/auth/logout", testing::Reply::empty(204));
    h.app.network_map = NetworkMapDto{};
    h.app.map_scene.points.resize(3);
    h.app.day_plan = DayPlanDto{};
    h.app.networks.resize(1);
    h.app.drivers = std::vector<Driver>(2);
    h.app.enter_screen(Screen::Staff);
    const std::size_t before = h.server.requests().size();
    h.send(Logout{});
    EXPECT_FALSE(h.app.api);
    EXPECT_FALSE(h.app.user);
    EXPECT_FALSE(h.app.network_map);
    EXPECT_TRUE(h.app.map_scene.points.empty());
    EXPECT_FALSE(h.app.day_plan);
    EXPECT_TRUE(h.app.networks.empty());
    EXPECT_EQ(h.app.drivers.size(), 2u);
    EXPECT_EQ(h.app.screen, Screen::Staff);
    // The server is still told about the logout although the client is dropped locally. The search
    // allows for other requests in the same span.
    const auto sent = h.targets(before);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "POST /api/auth/logout"), sent.end());
}

// What logout kept is dropped at the next login, once a different user is seen, and not at logout
// itself.
TEST(Session, ReloginAsAnotherUserStartsScreensAfresh) {
    Harness h;
    h.login();
    h.app.drivers = std::vector<Driver>(2);
    h.app.enter_screen(Screen::Staff);
    h.send(Logout{});
    h.login();  // same user, same server: kept
    EXPECT_EQ(h.app.screen, Screen::Staff);
    h.send(Logout{});
    h.app.login_username = "paul";
    h.app.login_password = "pw";
    h.app.drivers = std::vector<Driver>(2);
    h.send(Login{});
    EXPECT_EQ(h.app.screen, Screen::ControlStation);
    EXPECT_TRUE(h.app.drivers.empty());
}

// Unlike the errors that end a session, an unreachable server leaves the client in place, so later
// polls can succeed again.
TEST(Errors, UnreachableGivesOneToastAndKeepsTheSession) {
    Harness h;
    h.login();
    h.app.toasts.clear();
    h.app.handle_api_error(api::ApiError::unreachable("refusé"));
    ASSERT_EQ(h.app.toasts.size(), 1u);
    EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Error);
    EXPECT_TRUE(h.app.api);
}

// An empty offer means the client is up to date and gives a toast; a real one opens the dialog. A
// mandatory offer ignores the request to close it.
TEST(Update, OfferAndUpToDate) {
    Harness h;
    h.login();
    h.app.toasts.clear();
    (void)h.app.update(UpdateOfferLoaded{std::optional<UpdateInfoDto>{}});
    EXPECT_EQ(h.app.toasts.at(0).text, "Vous utilisez déjà la dernière version (v" + std::string(kClientVersion) + ")");
    UpdateInfoDto offer;
    offer.version = "3.0.0";
    offer.mandatory = true;
    (void)h.app.update(UpdateOfferLoaded{std::optional<UpdateInfoDto>(offer)});
    EXPECT_TRUE(h.app.update_dialog_open);
    (void)h.app.update(CloseUpdateDialog{});
    EXPECT_TRUE(h.app.update_dialog_open);  // blocking
    h.app.enter_server("http://srv//");
    Task open = h.app.update(OpenDownloadPage{});
    EXPECT_TRUE(h.opened.empty());  // the browser starts on the runtime
    h.runtime.run(std::move(open));
    EXPECT_EQ(h.opened, std::vector<std::string>{"http://srv/telecharger"});
}

// Status 204 is the one way to say there is no offer. A 200 with nothing usable in it, such as
// spaces or null, is reported as invalid JSON, so a broken reply is not taken for being up to
// date.
TEST(Update, OnlyNoContentMeansNoOffer) {
    const std::string latest = "Vous utilisez déjà la dernière version (v" + std::string(kClientVersion) + ")";
    struct Case {
        Reply reply;
        std::string toast;  ///< the start of the toast
    };
    const std::vector<Case> cases = {
        {Reply::empty(204), latest},
        {Reply::json(200, ""), "Réponse JSON invalide : "},
        {Reply::json(200, "  \n"), "Réponse JSON invalide : "},
        {Reply::json(200, "null"), "Réponse JSON invalide : "},
    };
    for (const auto& c : cases) {
        Harness h;
        h.login();
        h.app.toasts.clear();
        h.server.on("GET", "/api/updates/offer", c.reply);
        h.drive(task_update_offer(h.app.api));
        ASSERT_EQ(h.app.toasts.size(), 1u) << c.toast;
        // Compared by its start because the parser's own detail follows the colon.
        EXPECT_TRUE(h.app.toasts[0].text.starts_with(c.toast)) << h.app.toasts[0].text;
        EXPECT_FALSE(h.app.update_dialog_open);
    }
}

// Asking stores the guarded message without running it, so the client is still there. Accepting
// runs it and clears the question; the returned task is dropped, so the session closes in the
// update itself, without waiting for the server.
TEST(Confirmation, AcceptedRunsTheGuardedMessage) {
    Harness h;
    h.login();
    PendingConfirmation c{"Se déconnecter", "", "OK", Boxed<Message>(Message{Logout{}}), false};
    PendingConfirmation copy = c;  // deep copy
    (void)h.app.update(AskConfirm{copy});
    EXPECT_TRUE(h.app.api);
    (void)h.app.update(ConfirmAccepted{});
    EXPECT_FALSE(h.app.api);
    EXPECT_FALSE(h.app.pending_confirmation);
}

TEST(Keyboard, Filter) {
    // Reports whether a key press yields a message at all; which message it yields is not checked
    // here.
    auto key = [](ui::Key k, bool ctrl, std::string t = "") {
        ui::event::KeyPressed e;
        e.key = k;
        e.text = std::move(t);
        e.modifiers.control = ctrl;
        return keyboard_event_to_message(e).has_value();
    };
    // A plain letter must pass through, or typing in a text field would trigger shortcuts.
    // Function keys are not let through as a group: F1 and F5 act, F2 does not.
    EXPECT_FALSE(key(ui::Key::Character, false, "k"));
    EXPECT_TRUE(key(ui::Key::Character, true, "k"));
    EXPECT_TRUE(key(ui::Key::F1, false));
    EXPECT_TRUE(key(ui::Key::F5, false));
    EXPECT_TRUE(key(ui::Key::Escape, false));
    EXPECT_FALSE(key(ui::Key::F2, false));
    EXPECT_FALSE(key(ui::Key::Enter, false));
    EXPECT_TRUE(key(ui::Key::Left, true));
}

}  // namespace
}  // namespace melvora::app

namespace melvora::app {
namespace {

TEST(AppTitle, NamesTheScreenAndOperatorOnlyInSession) {
    // Built without boot or login: the title follows the operator name and the screen, and needs
    // neither a user nor a client.
    App app;
    EXPECT_EQ(app.title(), "Melvora — Exploitation & Transport");
    app.operator_name = "Transports du Val";
    app.enter_screen(Screen::ControlStation);
    EXPECT_EQ(app.title(), "Melvora — Poste de contrôle · Transports du Val");
}

}  // namespace
}  // namespace melvora::app
