// The update step's install arms: the job started once with the offer, and what each outcome
// leaves in the state.
#include "app_test_support.hpp"
#include "app/message/session.hpp"
#include "updater_test_support.hpp"

namespace melvora::app {
namespace {

using test::Harness;

bool is_exit(const Task& t) {
    // The size test comes first, so items()[0] is never read on an empty task. A task that exits
    // and also does something else does not count.
    return t.items().size() == 1 && t.items()[0].kind == Task::Item::Kind::Exit;
}

UpdateInfoDto offer_with_bad_digest() {
    UpdateInfoDto offer;
    offer.version = "2.3.0";
    UpdateFileDto f;
    f.name = "melvora-linux-x64.zip";
    f.url = "/api/updates/files/p.zip";
    // Sixty-four hex digits have the shape of a SHA-256, so the offer looks complete and the
    // mismatch appears only when the downloaded bytes are hashed.
    f.sha256 = std::string(64, '0');
    offer.files = {f};
    return offer;
}

TEST(InstallUpdateArms, StartsTheJobOnceAndShowsItsFailure) {
    Harness h;
    // Without a session or an offer nothing starts.
    EXPECT_TRUE(h.app.update(InstallUpdate{}).is_none());
    EXPECT_FALSE(h.app.update_in_progress);
    // With a session but still no offer, the next call must also return no task: both conditions
    // are needed.
    h.login();
    EXPECT_TRUE(h.app.update(InstallUpdate{}).is_none());

    h.server.on("GET", "/api/updates/files/p.zip", testing::Reply::text(200, "not the package", "application/zip"));
    h.app.update_offer = offer_with_bad_digest();
    // Empties the list so that the single toast counted after the job can only be its failure
    // message.
    h.app.toasts.clear();
    Task job = h.app.update(InstallUpdate{});
    EXPECT_FALSE(job.is_none());
    EXPECT_TRUE(h.app.update_in_progress);
    EXPECT_EQ(h.app.update_status, "Téléchargement et vérification SHA-256 en cours…");
    EXPECT_TRUE(h.app.toasts.empty());
    // A second press while it runs starts nothing.
    EXPECT_TRUE(h.app.update(InstallUpdate{}).is_none());

    // Until the job has run, the flag stays set and blocks a second start. Its failure clears the
    // flag, so the user can try again.
    h.drive(std::move(job));
    EXPECT_FALSE(h.app.update_in_progress);
    EXPECT_EQ(h.app.update_status, "Fichier de mise à jour corrompu (empreinte SHA-256 différente).");
    ASSERT_EQ(h.app.toasts.size(), 1u);
    EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Error);
    EXPECT_TRUE(h.app.api);  // the session is untouched
}

TEST(InstallUpdateArms, SavedAndInstalledOutcomes) {
    Harness h;
    h.login();
    // Set by hand in place of a running job, so each outcome message can be delivered directly,
    // with no download.
    h.app.update_in_progress = true;
    EXPECT_TRUE(h.app.update(UpdateDownloaded{{UpdateOutcome::Kind::SavedToDownloads, "/home/m/Downloads/melvora-2.3.0"}})
                    .is_none());
    EXPECT_FALSE(h.app.update_in_progress);
    EXPECT_EQ(h.app.update_status, "Mise à jour téléchargée dans : /home/m/Downloads/melvora-2.3.0");
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Success);

    h.app.update_in_progress = true;
    const Task t = h.app.update(UpdateDownloaded{{UpdateOutcome::Kind::Installed, "Melvora v2.3.0 installé : redémarrage en cours…"}});
    EXPECT_TRUE(is_exit(t));
    // Unlike the saved outcome, an installed one leaves the flag set: the application is about to
    // exit, and a further press must not start another job meanwhile.
    EXPECT_TRUE(h.app.update_in_progress);
    EXPECT_EQ(h.app.toasts.back().text, "Melvora v2.3.0 installé : redémarrage en cours…");
}

}  // namespace
}  // namespace melvora::app
