// The login screen laid out headless: its texts, its states, where its controls sit and the
// message each one sends; with the update step behind it where the state comes from a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "app/message/appearance.hpp"
#include "app/message/session.hpp"
#include "settings/client_settings.hpp"
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "version.hpp"
#include "views/login/login_view.hpp"

namespace melvora::views {
namespace {

using ui::Color;
using ui::Rect;
using ui::testing::ViewTester;

// Builds the login screen from an application state, lays it out at a given size and looks up its
// parts by kind and visible text. Tests fill an App directly and read the result through screen(),
// or through Drawn when colours and borders matter. A press or typed text only returns messages
// and changes no state; a test that needs the effect sends them to a Harness and rebuilds the view
// from its app. Controls are found by their French labels, so a new wording in the view must be
// changed here too.
constexpr ui::Size kWindow{1360, 820};
const theme::UiPalette kLight = theme::light_palette();
const theme::UiPalette kDark = theme::dark_palette();
constexpr const char* kBlankFields = "Saisissez votre identifiant et votre mot de passe.";

// With the default address entered, the server field holds a value. An App without this step shows
// the placeholder instead, which some tests need in order to find the field.
app::App base_app() {
    app::App a;
    a.enter_server(std::string(kDefaultServerAddress));
    return a;
}

// Shows the state as it is at the call; after changing the App, a test makes a new tester or
// rebuilds this one.
ViewTester screen(const app::App& a, const theme::UiPalette& p = kDark, ui::Size size = kWindow) {
    return ViewTester(login_screen_view(a, p), size);
}

// Unpacks the type-erased messages into the application's own type, on which is<> and get_if<> can
// be asked.
std::vector<app::Message> messages(const std::vector<ui::AnyMessage>& all) { return ViewTester::of<app::Message>(all); }

bool has_text(const ViewTester& t, std::string_view s) { return t.find_text(s).has_value(); }
bool has_button(const ViewTester& t, std::string_view s) { return t.find("button", s).has_value(); }

using ui::testing::Drawn;

TEST(LoginView, TextsOfTheHeroAndTheCard) {
    app::App a;  // empty address: the field shows the default server
    for (const theme::UiPalette& p : {kLight, kDark}) {
        ViewTester t = screen(a, p);
        for (const char* s : {"Melvora", "Exploitation, offre & parc", "sur un seul poste ultra-rapide.",
                              "Carte réseau & Graphicage accélérés GPU", "Planning du jour temps réel & remplacements",
                              "Démarrage instantané · Faible consommation RAM", "Connexion",
                              "Connectez-vous à votre serveur d'exploitation Melvora.", "SERVEUR", "IDENTIFIANT",
                              "MOT DE PASSE"}) {
            EXPECT_TRUE(has_text(t, s)) << s;
        }
        const auto texts = t.find_all("text");
        // Only the start of the version line is compared, up to the separator; what follows it is
        // left open.
        const std::string version = "Melvora v" + std::string(kClientVersion) + " · ";
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& f) { return f.text.starts_with(version); }));
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& f) {
            return f.text.starts_with("De la carte réseau au planning du jour, jusqu'à la prépaie et la facturation. ");
        }));
        // data() is read here as a C string, so the default address must stay backed by
        // null-terminated text.
        for (const char* placeholder : {kDefaultServerAddress.data(), "prenom.nom", "••••••••••••"}) {
            EXPECT_TRUE(t.find("text_input", placeholder).has_value()) << placeholder;
        }
        // The zoom-out label is the minus sign U+2212, not the ASCII hyphen; a lookup with "-"
        // would be a different text. "100%" is the label at the default scale.
        for (const char* b : {"Tester la connexion", "\u2212", "100%", "+", "Se connecter à Melvora"}) {
            EXPECT_TRUE(has_button(t, b)) << b;
        }
        for (const ServerPreset& preset : server_presets()) EXPECT_TRUE(has_button(t, preset.label)) << preset.label;
    }
}

TEST(LoginView, PresetsAndHosts) {
    const auto& presets = server_presets();
    EXPECT_EQ(presets[0].address, kDefaultServerAddress);
    EXPECT_EQ(presets[0].label, "En ligne (" + std::string(address_host(kDefaultServerAddress)) + ")");
    // The host in the middle of this preset is not fixed by the test; only the label's start and
    // the address's scheme and port are.
    EXPECT_TRUE(presets[1].label.starts_with("Réseau local (")) << presets[1].label;
    EXPECT_TRUE(presets[1].address.starts_with("http://") && presets[1].address.ends_with(":5080"));
    EXPECT_EQ(presets[2].label, "Poste local (127.0.0.1:5080)");
    EXPECT_EQ(presets[2].address, "http://127.0.0.1:5080");

    const std::pair<std::string_view, std::string_view> hosts[] = {
        {"https://app.melvora.example", "app.melvora.example"},
        {"https://app.melvora.example:8443/api/", "app.melvora.example"},
        {"http://user@10.0.0.2:5080", "10.0.0.2"},
        {"http://[::1]:5080", "[::1]"},
        {"serveur.local", "serveur.local"},
    };
    for (const auto& [address, host] : hosts) EXPECT_EQ(address_host(address), host) << address;
}

TEST(LoginView, FieldsAndButtonFillTheCardAtEverySize) {
    app::App a = base_app();
    a.login_username = "prenom.nom.tres-long";
    // The two sizes fall on either side of the card's width limit, so both outcomes of the min
    // below are exercised.
    for (const ui::Size size : {kWindow, ui::Size{900, 560}}) {
        ViewTester t = screen(a, kDark, size);
        const Rect main = t.find("button", "Se connecter à Melvora")->bounds;
        // The card is at most 480 wide with padding 28; it sits in the 7/12 share of the window.
        const float share = size.width * 7 / 12;
        // At 1360 the share is 793.3, less 60 is 733.3, so the limit of 480 applies and the button
        // is 480 - 56 = 424 wide. At 900 the share is 525, less 60 is 465, and the button is 409
        // wide.
        EXPECT_FLOAT_EQ(main.width, std::min(480.0f, share - 2 * 24 - 12) - 2 * 28) << size.width;
        // Relies on the hero panel being the first container found: about 566.7 wide at 1360 and
        // 375 at 900.
        EXPECT_NEAR(t.find_all("container").at(0).bounds.width, size.width * 5 / 12, 0.5) << size.width;
        const auto inputs = t.find_all("text_input");
        // Server, user name and password; an added input must be counted here.
        ASSERT_EQ(inputs.size(), 3u);
        for (const auto& f : inputs) {
            EXPECT_FLOAT_EQ(f.bounds.x, main.x) << f.text;
            EXPECT_FLOAT_EQ(f.bounds.width, main.width) << f.text;
        }
        // Nothing of the card sticks out of its padding box; the chips scroll in a strip of that width.
        const float hero_width = size.width * 5 / 12;
        const Rect first_chip = t.find("button", server_presets()[0].label)->bounds;
        std::optional<Rect> strip;
        for (const auto& f : t.find_all("scrollable")) {
            // A taller scrollable around the card can hold the chip's centre as well; the height
            // limit of 100 leaves that one out and keeps the strip.
            if (f.bounds.contains(first_chip.center()) && f.bounds.height < 100) strip = f.bounds;
        }
        ASSERT_TRUE(strip.has_value()) << size.width;
        EXPECT_FLOAT_EQ(strip->x, main.x) << size.width;
        EXPECT_FLOAT_EQ(strip->width, main.width) << size.width;
        for (const auto& f : t.find_all("text")) {
            const float mid = f.bounds.center().y;
            // Skips the hero's texts and those level with the strip: chip labels may lie beyond
            // the card's edge, as the strip scrolls sideways.
            if (f.bounds.x < hero_width || (mid > strip->y && mid < strip->bottom())) continue;
            // Half a unit of tolerance absorbs rounding in the layout.
            EXPECT_GE(f.bounds.x, main.x - 0.5f) << f.text << " at " << size.width;
            EXPECT_LE(f.bounds.right(), main.right() + 0.5f) << f.text << " at " << size.width;
        }
        // The hero's texts follow one another without overlapping; the version line stays at the
        // bottom, below the part that scrolls in a low window.
        std::vector<ui::testing::Found> hero;
        for (const auto& f : t.find_all("text")) {
            // Keeps the order of find_all, which the checks below take as top to bottom with the
            // version line last.
            if (f.bounds.x < hero_width) hero.push_back(f);
        }
        // Guards back() below, and makes sure there is at least one text besides the version line.
        ASSERT_GE(hero.size(), 2u);
        const auto version = hero.back();
        EXPECT_TRUE(version.text.starts_with("Melvora v")) << version.text;
        // The line ends 44 above the window's bottom: at 776 for a height of 820 and at 516 for
        // 560.
        EXPECT_NEAR(version.bounds.bottom(), size.height - 44, 0.5) << size.width;
        // The first scrollable found must be the hero's own, so its place in the view's order
        // matters.
        EXPECT_GE(version.bounds.y, t.find_all("scrollable").at(0).bounds.bottom()) << size.width;
        // Compares each text with the one before it. The bound i + 1 leaves out the last entry,
        // the version line, which was checked on its own.
        for (std::size_t i = 1; i + 1 < hero.size(); ++i) {
            EXPECT_GE(hero[i].bounds.y, hero[i - 1].bounds.bottom() - 0.5f) << hero[i].text << " at " << size.width;
        }
    }
}

TEST(LoginView, EachControlSendsItsMessage) {
    using Check = std::function<bool(const app::Message&)>;
    struct Press {
        std::string label;
        Check is;
    };
    const auto& presets = server_presets();
    std::vector<Press> presses = {
        {"Tester la connexion", [](const app::Message& m) { return m.is<app::TestConnection>(); }},
        {"\u2212", [](const app::Message& m) { return m.is<app::ZoomOut>(); }},
        {"100%", [](const app::Message& m) { return m.is<app::ZoomReset>(); }},
        {"+", [](const app::Message& m) { return m.is<app::ZoomIn>(); }},
        {"", [](const app::Message& m) { return m.is<app::ToggleTheme>(); }},  // the icon-only theme button
        {"Se connecter à Melvora", [](const app::Message& m) { return m.is<app::Login>(); }},
    };
    for (const ServerPreset& preset : presets) {
        // The chips share one message type, so the address in the message is what tells them
        // apart. It is copied into the closure.
        presses.push_back({preset.label, [address = preset.address](const app::Message& m) {
                               const auto* c = m.get_if<app::ServerPresetChosen>();
                               return c != nullptr && c->text == address;
                           }});
    }
    for (const theme::UiPalette& p : {kLight, kDark}) {
        // The App is a temporary that is gone after this line, while the tester is used on; the
        // view must not keep references into it.
        ViewTester t = screen(base_app(), p);
        for (const Press& press : presses) {
            const auto ms = messages(t.press_button(press.label));
            // Exactly one message: a control that sends nothing or sends twice fails here, before
            // ms[0] is read.
            ASSERT_EQ(ms.size(), 1u) << press.label;
            EXPECT_TRUE(press.is(ms[0])) << press.label;
        }
    }

    // Nothing is entered, so all three fields show their placeholders, and these are the texts the
    // table finds them by.
    app::App empty;
    ViewTester t = screen(empty);
    struct Field {
        std::string placeholder;
        std::string typed;
        // Gives the text only for the message type this field should send. Another type gives
        // nullopt, which equals no string, so the comparison below fails.
        std::function<std::optional<std::string>(const app::Message&)> text;
        // Enter tests the connection from the server field and logs in from the other two.
        Check on_enter;
    };
    const Field fields[] = {
        {std::string(kDefaultServerAddress), "http://10.0.0.2:5080",
         [](const app::Message& m) -> std::optional<std::string> {
             if (const auto* c = m.get_if<app::ServerUrlChanged>()) return c->text;
             return std::nullopt;
         },
         [](const app::Message& m) { return m.is<app::TestConnection>(); }},
        {"prenom.nom", "marie.durand",
         [](const app::Message& m) -> std::optional<std::string> {
             if (const auto* c = m.get_if<app::UsernameChanged>()) return c->text;
             return std::nullopt;
         },
         [](const app::Message& m) { return m.is<app::Login>(); }},
        {"••••••••••••", "Gare Nord 42",
         [](const app::Message& m) -> std::optional<std::string> {
             if (const auto* c = m.get_if<app::PasswordChanged>()) return c->text;
             return std::nullopt;
         },
         [](const app::Message& m) { return m.is<app::Login>(); }},
    };
    for (const Field& f : fields) {
        const auto typed = messages(t.type_into(f.placeholder, f.typed));
        // The whole typed string arrives as one message, not one per character.
        ASSERT_EQ(typed.size(), 1u) << f.placeholder;
        EXPECT_EQ(f.text(typed[0]), f.typed) << f.placeholder;
        // No field is named: the key goes to the one that typing left focused, so this must follow
        // type_into directly.
        const auto entered = messages(t.press_key(ui::Key::Enter));
        ASSERT_EQ(entered.size(), 1u) << f.placeholder;
        EXPECT_TRUE(f.on_enter(entered[0])) << f.placeholder;
        t.rebuild(login_screen_view(empty, kDark));  // the application kept nothing
    }
}

TEST(LoginView, ZoomPercentage) {
    // These scales are exact in binary floating point, so the percentages do not depend on how the
    // view rounds.
    const std::pair<float, const char*> cases[] = {{0.75f, "75%"}, {1.5f, "150%"}, {1.25f, "125%"}, {1.0f, "100%"}};
    for (const auto& [scale, text] : cases) {
        app::App a = base_app();
        a.settings.uiScale = scale;
        ViewTester t = screen(a);
        // The label of the reset button doubles as the display of the current scale.
        EXPECT_TRUE(has_button(t, text)) << scale;
    }
}

TEST(LoginView, StatusRowFollowsTheConnectionTest) {
    app::App a = base_app();
    a.put(a.connection_test, app::ConnectionTest::online("3.1.0"));
    ViewTester online = screen(a);
    EXPECT_TRUE(has_text(online, "Serveur en ligne (3.1.0)"));
    // The status takes the button's place, after a failure as well as after a success.
    EXPECT_FALSE(has_button(online, "Tester la connexion"));
    a.put(a.connection_test, app::ConnectionTest::failed("Serveur injoignable : délai dépassé"));
    ViewTester failed = screen(a);
    EXPECT_TRUE(has_text(failed, "Serveur injoignable : délai dépassé"));
    EXPECT_FALSE(has_button(failed, "Tester la connexion"));

    // Through the update step: the test answers, then one typed character asks for a new test.
    app::test::Harness h;
    ViewTester t(h.app.view(), kWindow);
    for (const app::Message& m : messages(t.press_button("Tester la connexion"))) h.send(m);
    // The tester still shows the old view until it is rebuilt from the updated app.
    t.rebuild(h.app.view());
    EXPECT_TRUE(has_text(t, "Serveur en ligne (3.1.0)"));
    EXPECT_FALSE(has_button(t, "Tester la connexion"));
    // The field is found by its current value. Even a final slash, which does not change the
    // selected preset in the chip test, drops the earlier result.
    for (const app::Message& m : messages(t.type_into(h.app.server_url.get(), "/"))) h.send(m);
    t.rebuild(h.app.view());
    EXPECT_TRUE(has_button(t, "Tester la connexion"));
}

TEST(LoginView, PresetChipDrawnSelected) {
    const auto& presets = server_presets();
    struct Case {
        std::string url;
        int selected;  // -1: none
    };
    // Final slashes are ignored in the match, but a scheme in capitals or a leading space is not.
    // An empty address selects no chip, not even the default server's.
    const Case cases[] = {
        {presets[2].address + "///", 2},
        {"HTTP://127.0.0.1:5080", -1},
        {" " + presets[2].address, -1},
        {presets[0].address, 0},
        {presets[0].address + "/", 0},
        {presets[1].address, 1},
        {"", -1},
    };
    for (const theme::UiPalette& p : {kLight, kDark}) {
        for (const Case& c : cases) {
            app::App a;
            a.enter_server(c.url);
            Drawn d(login_screen_view(a, p), kWindow);
            for (int i = 0; i < 3; ++i) {
                const Rect chip = d.tester.find("button", presets[static_cast<std::size_t>(i)].label)->bounds;
                const auto q = d.rec.quad_at(chip);
                // q is tested first because there may be no quad at the chip. Selected means both
                // a border of width 1 and the accent colour.
                const bool drawn_selected = q && q->border.width == 1 && q->border.color == p.accent;
                // With selected at -1 no index matches, so all three chips must be drawn
                // unselected.
                EXPECT_EQ(drawn_selected, i == c.selected) << "'" << c.url << "' chip " << i;
                EXPECT_EQ(d.rec.text_color(presets[static_cast<std::size_t>(i)].label),
                          i == c.selected ? p.accent : p.text_muted)
                    << "'" << c.url << "' chip " << i;
            }
        }
    }
}

TEST(LoginView, BlankFieldsShowTheWarningInTheCardAndSendNothing) {
    struct Case {
        std::string user;
        std::string password;
    };
    // A user name of three spaces counts as blank. In each case at least one field is blank, and
    // one is enough for the refusal.
    const Case cases[] = {{"", ""}, {"marie.durand", ""}, {"   ", "secret"}, {"", "secret"}};
    for (const Case& c : cases) {
        app::test::Harness h;
        // Set before the view is built, as the fields show the values of that moment.
        h.app.login_username = c.user;
        h.app.login_password = c.password;
        ViewTester t(h.app.view(), kWindow);
        // Absent before the press, so the warning found later is the effect of the press.
        EXPECT_FALSE(has_text(t, kBlankFields));
        const std::size_t before = h.server.requests().size();
        // The button still sends its message; it is the update step that refuses and sets the
        // warning.
        for (const app::Message& m : messages(t.press_button("Se connecter à Melvora"))) h.send(m);
        t.rebuild(h.app.view());
        EXPECT_TRUE(has_text(t, kBlankFields)) << "'" << c.user << "'";
        // Counts from the requests made before the press, so those of the harness's setup do not
        // matter.
        EXPECT_TRUE(h.targets(before).empty()) << "'" << c.user << "'";
        // The warning sits between the password field and the main button.
        const Rect warning = t.find_text(kBlankFields)->bounds;
        // An empty field is found by its placeholder and a filled one by its value, hence the
        // choice.
        EXPECT_GT(warning.y, t.find("text_input", c.password.empty() ? "••••••••••••" : c.password)->bounds.bottom());
        EXPECT_LT(warning.bottom(), t.find("button", "Se connecter à Melvora")->bounds.y);
    }
}

TEST(LoginView, ErrorAndConflictBoxes) {
    app::App a = base_app();
    // Stays set through the loop below, so its absence there shows that the conflict box hides it.
    a.login_error = "Identifiant ou mot de passe incorrect.";
    ViewTester error = screen(a);
    EXPECT_TRUE(has_text(error, "Identifiant ou mot de passe incorrect."));
    EXPECT_FALSE(has_text(error, "Compte déjà connecté sur un autre appareil"));

    struct Case {
        bool can_takeover;
        std::optional<std::string> device;
    };
    // The four combinations of takeover and device name show that each part of the box follows its
    // own value.
    const Case cases[] = {{true, "PC-EXPLOIT-02"}, {false, "PC-EXPLOIT-02"}, {true, std::nullopt}, {false, std::nullopt}};
    for (const Case& c : cases) {
        a.session_conflict = app::SessionConflictInfo{"Ce compte est ouvert sur un autre poste.", c.device, c.can_takeover};
        ViewTester t = screen(a);
        const std::string what = std::string(c.can_takeover ? "takeover" : "no takeover") + (c.device ? ", device" : "");
        EXPECT_TRUE(has_text(t, "Compte déjà connecté sur un autre appareil")) << what;
        EXPECT_TRUE(has_text(t, "Ce compte est ouvert sur un autre poste.")) << what;
        EXPECT_FALSE(has_text(t, "Identifiant ou mot de passe incorrect.")) << what;  // the conflict takes precedence
        EXPECT_EQ(has_text(t, "Poste actif : PC-EXPLOIT-02"), c.device.has_value()) << what;
        const auto texts = t.find_all("text");
        // Searching by the start also catches a device line drawn with no name after it, which the
        // full text above would miss.
        EXPECT_EQ(std::any_of(texts.begin(), texts.end(), [](const auto& f) { return f.text.starts_with("Poste actif"); }),
                  c.device.has_value())
            << what;
        EXPECT_EQ(has_button(t, "Déconnecter l'autre appareil et me connecter"), c.can_takeover) << what;
        const auto cancel = messages(t.press_button("Annuler"));
        ASSERT_EQ(cancel.size(), 1u) << what;
        EXPECT_TRUE(cancel[0].is<app::CancelSessionConflict>()) << what;
        // Without the right to take over there is no such button to press, as checked above.
        if (c.can_takeover) {
            const auto takeover = messages(t.press_button("Déconnecter l'autre appareil et me connecter"));
            ASSERT_EQ(takeover.size(), 1u) << what;
            EXPECT_TRUE(takeover[0].is<app::LoginTakeover>()) << what;
        }
    }
}

TEST(LoginView, LoginInProgress) {
    app::App a = base_app();
    a.login_username = "marie.durand";
    a.login_password = "secret";
    a.login_in_progress = true;
    // A conflict with takeover allowed is shown during the login, so that the takeover button is
    // there to be checked as disabled.
    a.session_conflict = app::SessionConflictInfo{"Ce compte est ouvert sur un autre poste.", std::nullopt, true};
    for (const theme::UiPalette& p : {kLight, kDark}) {
        Drawn d(login_screen_view(a, p), kWindow);
        // A reference to the tester inside d, so presses act on the same view that was drawn.
        ViewTester& t = d.tester;
        EXPECT_FALSE(has_button(t, "Se connecter à Melvora"));
        const auto main = t.find("button", "Connexion en cours…");
        ASSERT_TRUE(main.has_value());
        // The button stays in place under another label but is disabled; the lookup by the idle
        // label above must therefore fail.
        EXPECT_FALSE(main->enabled);
        const auto box = d.rec.quad_at(main->bounds);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->background, p.surface_muted);
        EXPECT_EQ(d.rec.text_color("Connexion en cours…"), p.text_faint);
        const auto takeover = t.find("button", "Déconnecter l'autre appareil et me connecter");
        ASSERT_TRUE(takeover.has_value());
        EXPECT_FALSE(takeover->enabled);
        EXPECT_TRUE(t.press_button("Connexion en cours…").empty());
        EXPECT_TRUE(t.press_button("Déconnecter l'autre appareil et me connecter").empty());
        // Enter in a credential field does not send a second login either; typing still edits.
        for (const char* field : {"marie.durand", "secret"}) {
            // Clicking gives the field the focus; without that, an Enter with no effect would
            // prove nothing.
            t.click(t.find("text_input", field)->bounds.center());
            EXPECT_TRUE(t.press_key(ui::Key::Enter).empty()) << field;
        }
        // The server and the user stay as the login sent them; the password still edits.
        for (const std::string& field : {std::string("marie.durand"), std::string(kDefaultServerAddress)}) {
            const auto input = t.find("text_input", field);
            ASSERT_TRUE(input.has_value()) << field;
            EXPECT_FALSE(input->enabled) << field;
            // A disabled input gives no message when typed into.
            EXPECT_TRUE(t.type_into(field, "x").empty()) << field;
        }
        // Choosing a preset would change the server too, so the chips are silent while the login
        // is out.
        for (const ServerPreset& preset : server_presets()) EXPECT_TRUE(t.press_button(preset.label).empty());
        EXPECT_EQ(messages(t.type_into("secret", "x")).size(), 1u);
        // The way out of the conflict box stays active during the login.
        EXPECT_EQ(messages(t.press_button("Annuler")).size(), 1u);
    }
    // Only this flag changes and the conflict is still set, so the normal label and colours below
    // depend on the flag and not on the box.
    a.login_in_progress = false;
    Drawn idle(login_screen_view(a, kDark), kWindow);
    const auto main = idle.tester.find("button", "Se connecter à Melvora");
    ASSERT_TRUE(main.has_value());
    // The accent background replaces the muted one seen during the login.
    EXPECT_EQ(idle.rec.quad_at(main->bounds)->background, kDark.accent);
    EXPECT_EQ(idle.rec.text_color("Se connecter à Melvora"), kDark.on_accent);
}

}  // namespace
}  // namespace melvora::views
