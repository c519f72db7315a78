// The status check over real sockets: every refused reply becomes one ApiError with its text.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api/calls.hpp"
#include "fake_server/fake_server.hpp"

using namespace melvora;
using namespace melvora::api;
using melvora::testing::FakeServer;
using melvora::testing::Reply;

namespace {

// Runs replies of many statuses and bodies through one client call and checks the error that comes
// back. For a table row the client's token is set, the reply is queued on the fake server and the
// request is sent, in that order; the token stays in the client until it is set again. The later
// tests look closer at the members of a session conflict, at bodies cut short and at the reason
// phrases used in the fallback text.
TransportOptions api_check_response_quick() {
    TransportOptions o;
    o.connect_timeout = std::chrono::milliseconds(10000);
    o.total_timeout = std::chrono::milliseconds(30000);
    return o;
}

// One reply and the error it must give. The token is part of the case because the same reply can
// mean two things: 401 with "{}" is SessionExpired when a token is held and Server when none is.
struct StatusCase {
    int status;
    const char* body;  ///< sent as application/json unless it starts with '<'
    bool token;
    std::optional<ApiError::Kind> kind;  ///< none: the reply passes
    // Compared with fmt(), not with message, so an edit conflict's text includes the prefix
    // "Conflit de modification : ". Not read when kind is empty.
    const char* text;
};

// The first character picks the form: "<not json>" goes out as text, "" as an empty reply, and the
// rest as JSON, even when it does not parse, such as two objects in a row.
Reply reply_of(const StatusCase& c) {
    std::string body = c.body;
    if (!body.empty() && body[0] == '<') return Reply::text(c.status, body);
    if (body.empty()) return Reply::empty(c.status);
    return Reply::json(c.status, body);
}

constexpr ApiError::Kind kServer = ApiError::Server;
constexpr ApiError::Kind kMaint = ApiError::Maintenance;
constexpr ApiError::Kind kExpired = ApiError::SessionExpired;
constexpr ApiError::Kind kUpdate = ApiError::UpdateRequired;
constexpr ApiError::Kind kEdit = ApiError::EditConflict;
constexpr ApiError::Kind kConflict = ApiError::SessionConflict;

// Rows also fix which rule wins. 429 comes before the MAINTENANCE code, MAINTENANCE before the
// expired session of a 401, and UPDATE_REQUIRED before the edit conflict of a 409. The text is a
// string detail, else a string title, else a fallback. The edit conflict title must match exactly:
// one trailing space turns the 409 into a plain Server error.
const StatusCase kCases[] = {
    {204, "", false, std::nullopt, ""},
    {200, R"({"detail":"ignored"})", true, std::nullopt, ""},
    {299, "<html>", false, std::nullopt, ""},
    {300, "", false, kServer, "Erreur serveur (300 Multiple Choices)."},
    // 503: a page is no maintenance notice, a JSON body is.
    {503, "<html><body>Service Unavailable</body></html>", false, kServer, "Erreur serveur (503 Service Unavailable)."},
    {503, "{}", false, kMaint, "Erreur serveur."},
    {503, "null", false, kMaint, "Erreur serveur."},
    {503, R"({"title":"Fiche modifiée"})", true, kMaint, "Fiche modifiée"},
    {400, R"({"code":"MAINTENANCE","detail":"Retour à 14 h."})", false, kMaint, "Retour à 14 h."},
    {401, R"({"code":"MAINTENANCE"})", true, kMaint, "Erreur serveur."},
    {400, R"({"code":"maintenance","detail":"Casse différente"})", false, kServer, "Casse différente"},
    // Session conflicts only on 409.
    {409, R"({"code":"SESSION_CONFLICT","detail":"Session ouverte ailleurs.","canTakeover":true})", true, kConflict,
     "Session ouverte ailleurs."},
    {403, R"({"code":"SESSION_CONFLICT","detail":"Pas ici."})", true, kServer, "Pas ici."},
    {403, R"({"code":"SESSION_CONFLICT"})", false, kServer, "Erreur serveur (403 Forbidden)."},
    // Updates.
    {426, "{}", false, kUpdate, "Erreur serveur."},
    {426, "<html>", false, kServer, "Erreur serveur (426 Upgrade Required)."},
    {400, R"({"code":"UPDATE_REQUIRED","detail":"Installez la version 2.3."})", false, kUpdate,
     "Installez la version 2.3."},
    {409, R"({"code":"UPDATE_REQUIRED","title":"Version trop ancienne"})", true, kUpdate, "Version trop ancienne"},
    // 401 with and without a token.
    {401, "", true, kExpired, "Session expirée ou fermée depuis un autre appareil : reconnectez-vous."},
    {401, "{}", true, kExpired, "Erreur serveur."},
    {401, R"({"detail":"Jeton révoqué."})", true, kExpired, "Jeton révoqué."},
    {401, "<html>", false, kServer, "Identifiant ou mot de passe incorrect, ou compte désactivé."},
    {401, "{}", false, kServer, "Identifiant ou mot de passe incorrect, ou compte désactivé."},
    {401, R"({"detail":"Compte verrouillé."})", false, kServer, "Compte verrouillé."},
    // 429 never reads the body.
    {429, R"({"code":"MAINTENANCE","detail":"x"})", false, kServer, "Trop d'essais de connexion : patientez une minute."},
    {429, "", true, kServer, "Trop d'essais de connexion : patientez une minute."},
    // Edit conflicts.
    {409, R"({"title":"Fiche modifiée"})", true, kEdit, "Conflit de modification : Cette fiche a été modifiée ailleurs."},
    {412, R"({"title":"Fiche modifiée","detail":"Modifiée par M. Roux."})", true, kEdit,
     "Conflit de modification : Modifiée par M. Roux."},
    {409, R"({"title":"Fiche modifiée "})", true, kServer, "Fiche modifiée "},
    // Message choice and member types.
    {400, R"({"title":"Titre","detail":"Détail"})", false, kServer, "Détail"},
    {400, R"({"title":"Titre","detail":5})", false, kServer, "Titre"},
    {400, R"({"title":["x"],"detail":null,"code":1})", false, kServer, "Erreur serveur (400 Bad Request)."},
    {422, "{\"detail\":\"octet \xFF perdu\"}", false, kServer, "octet \xEF\xBF\xBD perdu"},
    // Not one JSON value: the fallback.
    {500, R"({"other":1})", false, kServer, "Erreur serveur (500 Internal Server Error)."},
    {599, "<not json>", false, kServer, "Erreur serveur (599 )."},
    {400, R"({"detail":"x"} {"detail":"y"})", false, kServer, "Erreur serveur (400 Bad Request)."},
    {400, "{\"detail\":\"x\"}\f", false, kServer, "Erreur serveur (400 Bad Request)."},
    {400, "{\"detail\":\"x\"}\r\n\t ", false, kServer, "x"},
    {404, "null", false, kServer, "Erreur serveur (404 Not Found)."},
    {404, R"("Introuvable")", false, kServer, "Erreur serveur (404 Not Found)."},
    {404, R"([{"detail":"x"}])", false, kServer, "Erreur serveur (404 Not Found)."},
    {418, "", false, kServer, "Erreur serveur (418 I'm a teapot)."},
};

}  // namespace

TEST(ApiCheckResponse, StatusBodyAndTokenGiveOneError) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), api_check_response_quick());
    for (const auto& c : kCases) {
        // Statuses repeat in the table, so the body and the token are needed to tell which row
        // failed.
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body + (c.token ? " (token)" : ""));
        // Set for each row, also to nothing: the 401 "<html>" row without a token follows one with
        // a token, and a token left over would make it SessionExpired.
        client->set_token(c.token ? std::optional<std::string>("t0k") : std::nullopt);
        server.enqueue(reply_of(c));
        auto r = send_no_content(*client, "POST", "api/check");
        // A passing row has no kind, so it must leave the loop before *c.kind is read below.
        if (!c.kind) {
            EXPECT_TRUE(r.ok()) << r.error().fmt();
            continue;
        }
        // Ends the whole test, so error() is not read from a reply that passed; the rows after it
        // are then not run.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, *c.kind);
        EXPECT_EQ(r.error().fmt(), c.text);
    }
}

// No token is set here, so a 409 with this code is a session conflict with or without one.
TEST(ApiCheckResponse, SessionConflictMembers) {
    struct Case {
        const char* body;
        bool can_takeover;
        std::optional<std::string> device;
    };
    // Members of the wrong type count as missing: the string "true" gives canTakeover false, and
    // the number 3 gives no device. The error is still a SessionConflict.
    const Case cases[] = {
        {R"({"code":"SESSION_CONFLICT","title":"Déjà connecté","canTakeover":true,"activeDevice":"PC-ACCUEIL"})", true,
         "PC-ACCUEIL"},
        {R"({"code":"SESSION_CONFLICT","canTakeover":"true","activeDevice":3})", false, std::nullopt},
        {R"({"code":"SESSION_CONFLICT","canTakeover":false})", false, std::nullopt},
    };
    FakeServer server;
    auto client = ApiClient::create(server.url(), api_check_response_quick());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.enqueue(Reply::json(409, c.body));
        auto r = send_no_content(*client, "DELETE", "api/x");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, ApiError::SessionConflict);
        EXPECT_EQ(r.error().canTakeover, c.can_takeover);
        // Compares two optionals, so a missing device must be nullopt; an empty string would fail.
        EXPECT_EQ(r.error().activeDevice, c.device);
    }
}

TEST(ApiCheckResponse, RefusedBodyThatBreaksOffCountsAsEmpty) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), api_check_response_quick());
    // The head announces 400 bytes but 21 arrive. The status is already known, so the result is
    // the 502's error with its fallback text, and "Passerelle" from the partial body is not used.
    server.enqueue(Reply::cut_body(502, R"({"detail":"Passerelle)", 400));
    auto r = send_no_content(*client, "POST", "api/x");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().fmt(), "Erreur serveur (502 Bad Gateway).");

    client->set_token("t");
    // The same cut with a token held: the 401 still means an expired session, and the text is the
    // one the table expects for a 401 with an empty body.
    server.enqueue(Reply::cut_body(401, R"({"detail":"x")", 400));
    auto expired = send_no_content(*client, "POST", "api/x");
    ASSERT_FALSE(expired.ok());
    EXPECT_EQ(expired.error().kind, ApiError::SessionExpired);
    EXPECT_EQ(expired.error().message, "Session expirée ou fermée depuis un autre appareil : reconnectez-vous.");
}

// These phrases fill the brackets of the fallback text, as in "Erreur serveur (502 Bad Gateway).".
TEST(ApiCheckResponse, ReasonPhrases) {
    EXPECT_EQ(reason_phrase(308), "Permanent Redirect");
    EXPECT_EQ(reason_phrase(451), "Unavailable For Legal Reasons");
    EXPECT_EQ(reason_phrase(511), "Network Authentication Required");
    // A status without a phrase gives an empty string, which is why the table's 599 row reads
    // "(599 )" with the space kept.
    EXPECT_EQ(reason_phrase(306), "");
    EXPECT_EQ(reason_phrase(509), "");
}
