// The passwords the application sends (the welcome sheets' temporary passwords, a password
// change): from the press to the answer, every buffer that held one is wiped before it is given
// back. The test watches the memory this thread gives back while the update step starts the write
// and the inline runtime sends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/message/settings.hpp"
#include "app_test_support.hpp"
#include "memory_watch/freed_memory.hpp"

MELVORA_WATCH_FREED_MEMORY_OPERATORS

namespace melvora::app {
namespace {

using melvora::testing::Reply;
using melvora::testing::freed_memory::Scrub;
using melvora::testing::freed_memory::Watch;

TEST(SecretCopies, TheWelcomeSheetsAndAPasswordChangeLeaveNoPasswordInFreedMemory) {
#ifndef MELVORA_WATCH_FREED_MEMORY
    GTEST_SKIP() << "freed memory is watched with the C library of Linux only";
#endif
    Scrub scrub;
    test::TempRoot temp;
    test::LoggedInHarness h;
    h.server.on("POST", "/api/driver-accounts/sheets", Reply::text(200, "%PDF-1.4 accueil", "application/pdf"));
    h.server.on("POST", "/api/auth/password", Reply::empty(204));
    const Uuid id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    std::vector<std::string> passwords;
    for (int i = 0; i < 6; ++i) {
        passwords.push_back("Wx" + std::to_string(i) + "-temporary-password-for-sheets");
        h.app.driver_credentials.push_back(
            DriverCredentialsDto{id, id, "Conducteur " + std::to_string(i), "c" + std::to_string(i), passwords.back(), {}});
    }
    std::size_t from = h.mark();
    {
        Watch watch(passwords);
        h.send(DownloadWelcomeSheets{});
        EXPECT_EQ(watch.found(), 0) << "a buffer holding a temporary password was given back";
    }
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(passwords[5]), std::string::npos) << sent[0].body;
    EXPECT_EQ(h.opened.size(), 1u) << "the sheets were not opened";

    const std::string current = "Cu7-the-current-password", chosen = "Nw3-the-chosen-password-of-the-user";
    h.send(CurrentPasswordChanged{current});
    h.send(NewPasswordChanged{chosen});
    h.send(ConfirmPasswordChanged{chosen});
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

}  // namespace
}  // namespace melvora::app
