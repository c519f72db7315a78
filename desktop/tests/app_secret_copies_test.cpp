// The passwords the application sends (the welcome sheets' temporary passwords, a password
// change): from the press to the answer, every buffer that held one is wiped before it is given
// back. The test watches the memory this thread gives back while the update step starts the write
// and the inline runtime sends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/message/session.hpp"
#include "app/message/settings.hpp"
#include "app_test_support.hpp"
#include "memory_watch/freed_memory.hpp"

// Each test fills the application with recognisable secrets, then opens a Watch just before the
// step that must wipe them and reads its count before the scope closes. The harness supplies the
// canned server replies. Separate checks on what was sent, shown or dropped prove that the secrets
// really took the path under test, so a count of zero is not that of a step that did nothing.
MELVORA_WATCH_FREED_MEMORY_OPERATORS

namespace melvora::app {
namespace {

using melvora::testing::Reply;
using melvora::testing::freed_memory::Scrub;
using melvora::testing::freed_memory::Watch;

/// The issued accounts' reply: one temporary password short enough to live inside its record,
/// the others on the heap.
std::string credentials_reply(const std::vector<std::string>& passwords) {
    // Passwords are pasted in unescaped, so they must hold no quote or backslash. An empty list
    // gives "[]".
    std::string body = "[";
    for (std::size_t i = 0; i < passwords.size(); ++i) {
        if (i) body += ",";
        body += R"({"userId":"0f8fad5b-d9cb-469f-a165-70867728950e","driverId":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                R"("fullName":"Conducteur )" + std::to_string(i) + R"(","username":"c)" + std::to_string(i) +
                R"(","password":")" + passwords[i] + R"(","expiresOn":"2026-03-12"})";
    }
    return body + "]";
}

TEST(SecretCopies, TheWelcomeSheetsAndAPasswordChangeLeaveNoPasswordInFreedMemory) {
#ifndef MELVORA_WATCH_FREED_MEMORY
    GTEST_SKIP() << "freed memory is watched with the C library of Linux only";
#endif
    // Declared first, so it is destroyed last, after the harness and the other locals.
    Scrub scrub;
    test::TempRoot temp;
    test::LoggedInHarness h;
    h.server.on("POST", "/api/driver-accounts/sheets", Reply::text(200, "%PDF-1.4 accueil", "application/pdf"));
    h.server.on("POST", "/api/auth/password", Reply::empty(204));
    const Uuid id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    std::vector<std::string> passwords;
    for (int i = 0; i < 6; ++i) {
        // At 33 characters, such as "Wx0-temporary-password-for-sheets", the text is too long for
        // a string's inline buffer and lives on the heap.
        passwords.push_back("Wx" + std::to_string(i) + "-temporary-password-for-sheets");
        h.app.driver_credentials.push_back(
            DriverCredentialsDto{id, id, "Conducteur " + std::to_string(i), "c" + std::to_string(i), passwords.back(), {}});
    }
    std::size_t from = h.mark();
    {
        // The test's own `passwords` outlives this scope, so freeing that list is not counted
        // against the application.
        Watch watch(passwords);
        h.send(DownloadWelcomeSheets{});
        EXPECT_EQ(watch.found(), 0) << "a buffer holding a temporary password was given back";
    }
    // Read once the watch is closed, because these bodies carry the passwords in plain text.
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    // The last of the six passwords did leave in the request, so the buffers watched really held
    // them.
    EXPECT_NE(sent[0].body.find(passwords[5]), std::string::npos) << sent[0].body;
    EXPECT_EQ(h.opened.size(), 1u) << "the sheets were not opened";

    const std::string current = "Cu7-the-current-password", chosen = "Nw3-the-chosen-password-of-the-user";
    h.send(CurrentPasswordChanged{current});
    h.send(NewPasswordChanged{chosen});
    h.send(ConfirmPasswordChanged{chosen});
    // The braces build temporary copies that are freed unwiped at the end of this statement, so it
    // must stay ahead of the watch.
    const std::vector<std::string> typed{current, chosen};
    from = h.mark();
    {
        Watch watch(typed);
        h.send(ChangePassword{});
        EXPECT_EQ(watch.found(), 0) << "a buffer holding a password was given back";
    }
    ASSERT_EQ(h.writes(from).size(), 1u);
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Mot de passe mis à jour"));
}


// Every path that lets the secrets go wipes them: the accounts shown when the session ends or the
// window closes, and the issued accounts' reply and a login reply that land once their session
// ended and are dropped.
TEST(SecretCopies, WhatTheSessionsEndLetsGoLeavesNoSecretInFreedMemory) {
#ifndef MELVORA_WATCH_FREED_MEMORY
    GTEST_SKIP() << "freed memory is watched with the C library of Linux only";
#endif
    Scrub scrub;
    test::LoggedInHarness h;
    h.server.on("POST", "/api/auth/logout", Reply::empty(204));
    auto issue = [&](const std::string& tag) {
        // The first password has 8 characters and fits inside its string; the others have 38 and
        // 24 and go to the heap. The tag keeps one block's passwords from matching another's.
        std::vector<std::string> passwords{"Sh" + tag + "-7kPq", "Lg" + tag + "-the-temporary-password-of-a-driver",
                                           "Md" + tag + "-password-for-the-day"};
        h.server.on("POST", "/api/driver-accounts", Reply::json(200, credentials_reply(passwords)));
        return passwords;
    };
    auto relog = [&] {
        h.app.login_username = "marie.durand";
        h.app.login_password = "pw";
        h.send(Login{});
        // A failed ASSERT here leaves only the lambda; the calling block goes on.
        ASSERT_TRUE(h.app.api);
    };

    {
        const auto passwords = issue("a");
        h.send(CreateDriverAccounts{});
        // Without accounts on show, the empty list after the logout would prove nothing.
        ASSERT_EQ(h.app.driver_credentials.size(), 3u);
        Watch watch(passwords);
        h.send(Logout{});
        EXPECT_TRUE(h.app.driver_credentials.empty());
        EXPECT_EQ(watch.found(), 0) << "the accounts shown went unwiped with the session";
    }
    {
        relog();
        const auto passwords = issue("b");
        // The reply is kept back undelivered, so the logout below comes before it.
        std::vector<Message> held = h.held(h.app.update(Message{CreateDriverAccounts{}}));
        ASSERT_EQ(held.size(), 1u);
        Watch watch(passwords);
        h.send(Logout{});
        for (Message& m : held) h.deliver(std::move(m));
        // Destroys the delivered messages before the count is read, so what they still own is
        // given back under watch.
        held.clear();
        EXPECT_TRUE(h.app.driver_credentials.empty());
        EXPECT_EQ(watch.found(), 0) << "the issued accounts' reply was dropped unwiped";
    }
    {
        const std::string token = "tok-6d2e9f1a7b3c4d5e8f9a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1";
        h.server.on("POST", "/api/auth/login",
                    Reply::json(200, R"({"token":")" + token + R"(","expiresAt":"2026-03-05T18:00:00Z","user":)" +
                                         test::kUserJson + "}"));
        h.app.login_username = "marie.durand";
        h.app.login_password = "pw";
        std::vector<Message> held = h.held(h.app.update(Message{Login{}}));
        ASSERT_EQ(held.size(), 1u);
        Watch watch(token);
        // The login's reply has not landed yet, so the session is ended directly instead of
        // through a Logout message.
        h.app.end_session();
        for (Message& m : held) h.deliver(std::move(m));
        held.clear();
        EXPECT_FALSE(h.app.user);
        EXPECT_FALSE(h.app.login_in_progress) << "the login dropped with the session still waits";
        EXPECT_EQ(watch.found(), 0) << "the login reply was dropped with its token unwiped";
    }
    {
        // The block above left this route answering with its own token; relog() needs the ordinary
        // login reply.
        h.server.on("POST", "/api/auth/login", Reply::json(200, test::login_reply()));
        relog();
        const auto passwords = issue("c");
        h.send(CreateDriverAccounts{});
        ASSERT_EQ(h.app.driver_credentials.size(), 3u);
        // Moving the application into a local destroys its state at the inner brace, while the
        // watch is open. `h.app` is moved from afterwards, so this block has to come last.
        Watch watch(passwords);
        { App closed = std::move(h.app); }
        EXPECT_EQ(watch.found(), 0) << "the accounts shown went unwiped with the window";
    }
}

}  // namespace
}  // namespace melvora::app
