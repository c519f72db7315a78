// The self-update job against the fake server: download, size and digest checks, expansion, the
// start test of the new build, then the swap beside a stand-in executable or the saved copy.
#include "updater/names.hpp"
#include "updater/self_update.hpp"
#include "updater_test_support.hpp"

#include "app/startup.hpp"
#include "util/log.hpp"

#include "fake_server/fake_server.hpp"

#include <openssl/sha.h>

#include <cstdio>

namespace melvora::updater {
namespace {

using test::make_zip;
using test::read_text;
using test::sha256_hex;
using test::TempFolder;
using test::write_text;
using test::ZipEntry;
using testing::FakeServer;
using testing::Reply;
namespace fs = std::filesystem;

// A shell script that exits with 0 straight away, which is enough to pass the start test without a
// real program.
constexpr const char* kGoodBuild = "#!/bin/sh\nexit 0\n";
constexpr const char* kPackagePath = "/api/updates/files/melvora-linux-x64.zip";

// Builds an offer that matches the package unless a test overrides the digest or the size. Leaving
// sha empty means "compute the right one", not "send none"; a test that wants no digest must reset
// the field afterwards. The Windows file comes first, so the job has to choose by name, and the
// Linux file comes last, so tests can reach it through files.back().
UpdateInfoDto offer_for(const std::string& package, std::optional<std::string> sha = std::nullopt,
                        std::optional<std::int64_t> size = std::nullopt) {
    UpdateInfoDto offer;
    offer.version = "2.3.0";
    UpdateFileDto f;
    f.name = "melvora-linux-x64.zip";
    f.url = kPackagePath;
    f.size = size.value_or(static_cast<std::int64_t>(package.size()));
    f.sha256 = sha ? sha : std::optional<std::string>(sha256_hex(package));
    UpdateFileDto other;
    other.name = "melvora-windows-x64.zip";
    other.url = "/api/updates/files/other.zip";
    offer.files = {other, f};
    return offer;
}

/// A computer for the job: its temporary folder, a home with a Downloads folder, and a
/// stand-in for the running executable.
struct Computer {
    // Must stay the first member: the paths below are initialised from root.path, and members are
    // initialised in declaration order.
    TempFolder root;
    fs::path temp = root.path / "tmp";
    fs::path home = root.path / "home";
    fs::path program_folder = root.path / "program";

    Computer() {
        fs::create_directories(temp);
        fs::create_directories(home / "Downloads");
        fs::create_directories(program_folder);
    }

    UpdateEnvironment env(const std::string& running_name) const {
        UpdateEnvironment e;
        e.temp_folder = temp;
        e.running_executable = program_folder / running_name;
        write_text(*e.running_executable, "old build");
        e.home = home;
        e.open_folder = false;
        return e;
    }

    // Lists what jobs left directly in the temporary folder, in no defined order. An empty result
    // means that no work folder was created or that it was removed.
    std::vector<fs::path> work_folders() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(temp)) out.push_back(e.path());
        return out;
    }
};

// The server is declared before the client because the client's address comes from server.url().
struct Job {
    FakeServer server;
    std::shared_ptr<api::ApiClient> client = api::ApiClient::create(server.url());
    Computer computer;

    // The default name, "Melvora (1)", is not one the job will replace, so a successful run ends
    // with a saved copy. Tests of the swap pass "melvora" explicitly.
    UpdateOutcome run(const UpdateInfoDto& offer, const std::string& running_name = "Melvora (1)") {
        return download_update(client, offer, computer.env(running_name));
    }
};

TEST(SelfUpdate, NoPackageForThisComputerCreatesNothing) {
    Job j;
    UpdateInfoDto offer = offer_for("x");
    // Drops the Linux entry and leaves only the Windows one, so the list is not empty but nothing
    // in it fits.
    offer.files.pop_back();
    const UpdateOutcome out = j.run(offer);
    EXPECT_EQ(out, UpdateOutcome::failed("Aucun paquet compatible (linux x86_64) trouvé pour la version 2.3.0. "
                                         "Téléchargez-la depuis /telecharger."));
    // The choice of package comes before any side effect: no work folder and no request.
    EXPECT_TRUE(j.computer.work_folders().empty());
    EXPECT_TRUE(j.server.requests().empty());
}

TEST(SelfUpdate, SizeAndDigestFailuresDeleteThePackage) {
    const std::string body(999, 'z');
    struct Case {
        const char* what;
        std::optional<std::string> sha;
        std::int64_t size;
        const char* text;
    };
    // Kept in a named string because the table stores c_str() pointers into it; it has to live as
    // long as the cases.
    const std::string corrupt = "Fichier de mise à jour corrompu (empreinte SHA-256 différente).";
    // The first case has the right digest for its 999 bytes but announces 1000, so only the size
    // check can fail. The others announce the true 999 and get past it, which leaves the digest to
    // fail. A missing or blank digest is treated as a mismatch, never as permission to skip the
    // check.
    const Case cases[] = {
        {"one byte short", sha256_hex(body), 1000, "Téléchargement incomplet (999 / 1000 octets)."},
        {"other digest", sha256_hex("other"), 999, corrupt.c_str()},
        {"no digest", std::nullopt, 999, corrupt.c_str()},
        {"blank digest", std::string(" \t\n"), 999, corrupt.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job j;
        j.server.on("GET", kPackagePath, Reply::text(200, body, "application/zip"));
        UpdateInfoDto offer = offer_for(body, c.sha, c.size);
        // offer_for fills in the correct digest when given none, so the "no digest" case has to
        // remove it here.
        if (!c.sha) offer.files.back().sha256.reset();
        EXPECT_EQ(j.run(offer), UpdateOutcome::failed(c.text));
        const auto work = j.computer.work_folders();
        // The failed job deletes the package but leaves its work folder behind.
        ASSERT_EQ(work.size(), 1u);
        EXPECT_FALSE(fs::exists(work[0] / "paquet.zip"));
        // The work folder is the user's alone.
        EXPECT_EQ(fs::status(work[0]).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    }
}

TEST(SelfUpdate, DigestInCapitalsWithALineBreakAndSizeZeroAreAccepted) {
    const std::string package = make_zip({{"melvora", kGoodBuild, ZipEntry::Kind::File, 0755}});
    Job j;
    j.server.on("GET", kPackagePath, Reply::text(200, package, "application/zip"));
    std::string sha = sha256_hex(package);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : sha) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A declared size of 0 is taken as unknown: the package is not empty, yet the job succeeds.
    // The digest comparison ignores letter case and surrounding white space.
    const UpdateOutcome out = j.run(offer_for(package, sha + "\n", 0));
    EXPECT_EQ(out.kind, UpdateOutcome::Kind::SavedToDownloads) << out.text;
}

TEST(SelfUpdate, RequestCarriesTheSessionAndAServerRefusalCreatesNoFile) {
    Job j;
    j.client->set_token("secret-token");
    j.server.on("GET", kPackagePath, Reply::json(404, R"({"title":"Introuvable","detail":"Paquet retiré."})"));
    UpdateInfoDto offer = offer_for("x");
    offer.files.back().url = "///api/updates/files/melvora-linux-x64.zip";  // leading slashes dropped
    EXPECT_EQ(j.run(offer), UpdateOutcome::failed("Paquet retiré."));
    const auto sent = j.server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, kPackagePath);
    EXPECT_EQ(sent[0].header("authorization"), "Bearer secret-token");
    EXPECT_EQ(sent[0].header("user-agent"), "Melvora/2.2.1");
    const auto work = j.computer.work_folders();
    // The work folder is made before the request is answered, so it exists after the refusal, but
    // the error body was not written into it.
    ASSERT_EQ(work.size(), 1u);
    EXPECT_TRUE(fs::is_empty(work[0]));
}

TEST(SelfUpdate, CutDownloadIsAConnectionFailure) {
    Job j;
    // The body breaks off early, and the outcome is worded as a connection failure, unlike the
    // incomplete-size message for a transfer that ends normally with too few bytes.
    j.server.on("GET", kPackagePath, Reply::cut_body(200, "PK", 1000));
    const UpdateOutcome out = j.run(offer_for(std::string(1000, 'x')));
    EXPECT_EQ(out.kind, UpdateOutcome::Kind::Failed);
    EXPECT_TRUE(out.text.starts_with("Impossible de joindre le serveur : ")) << out.text;
}

TEST(SelfUpdate, PackagesOnlyOverHttpsOrFromThisComputer) {
    EXPECT_TRUE(package_source_allowed("https://melvora.example/api/updates/x.zip"));
    EXPECT_TRUE(package_source_allowed("HTTPS://melvora.example/x.zip"));
    EXPECT_TRUE(package_source_allowed("http://127.0.0.1:8080/x.zip"));
    EXPECT_TRUE(package_source_allowed("http://localhost/x.zip"));
    EXPECT_TRUE(package_source_allowed("http://[::1]:9000/x.zip"));
    EXPECT_FALSE(package_source_allowed("http://melvora.example/x.zip"));
    // Everything before "@" is user information, so the real host here is melvora.example.
    // Likewise, "localhost" in the next address is only the first label of another host. A prefix
    // comparison would accept both.
    EXPECT_FALSE(package_source_allowed("http://127.0.0.1@melvora.example/x.zip"));
    EXPECT_FALSE(package_source_allowed("http://localhost.melvora.example/x.zip"));
    EXPECT_FALSE(package_source_allowed("ftp://127.0.0.1/x.zip"));

    // Such an offer is not downloaded at all.
    Computer c;
    // The source check comes before the work folder is created, so nothing is left on disk and the
    // host is never contacted.
    const UpdateOutcome out = download_update(api::ApiClient::create("http://melvora.example"), offer_for("x"),
                                              c.env("Melvora (1)"));
    EXPECT_EQ(out.kind, UpdateOutcome::Kind::Failed);
    EXPECT_TRUE(c.work_folders().empty());
}

TEST(SelfUpdate, ExecutableSearchAndStartTest) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::optional<std::string> saved;  ///< the saved copy's content, or the failure text
        std::string failure;
    };
    const std::string missing = "Exécutable melvora introuvable dans l'archive reçue.";
    // "melvora" is preferred even when "melvora-desktop" comes first in the archive, and a folder
    // with the preferred name is passed over. That fallback entry is stored as 0644, so the job
    // itself has to make it runnable for the start test. Only the top level is searched.
    const Case cases[] = {
        {"only in a sub-folder", {{"bin/melvora", kGoodBuild, ZipEntry::Kind::File, 0755}}, std::nullopt, missing},
        {"both names", {{"melvora-desktop", "#!/bin/sh\nexit 0\n#b\n", ZipEntry::Kind::File, 0755},
                        {"melvora", "#!/bin/sh\nexit 0\n#a\n", ZipEntry::Kind::File, 0755}},
         "#!/bin/sh\nexit 0\n#a\n", ""},
        {"folder of the first name", {{"melvora/", "", ZipEntry::Kind::Folder, 0755},
                                      {"melvora-desktop", "#!/bin/sh\nexit 0\n#b\n", ZipEntry::Kind::File, 0644}},
         "#!/bin/sh\nexit 0\n#b\n", ""},
        {"self-check fails", {{"melvora", "#!/bin/sh\nexit 1\n", ZipEntry::Kind::File, 0755}}, std::nullopt,
         "La nouvelle version v2.3.0 a échoué au contrôle de démarrage."},
        {"not a program", {{"melvora", "plain text", ZipEntry::Kind::File, 0755}}, std::nullopt,
         "La nouvelle version ne démarre pas : "},
        {"zip slip", {{"../../melvora", kGoodBuild}}, std::nullopt,
         "L'extraction de l'archive de mise à jour a échoué."},
    };
    app::init_logging();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string package = make_zip(c.entries);
        Job j;
        j.server.on("GET", kPackagePath, Reply::text(200, package, "application/zip"));
        ::testing::internal::CaptureStdout();
        // Standard output is captured around the run because the log is read back from it.
        const UpdateOutcome out = j.run(offer_for(package));
        const std::string logged = ::testing::internal::GetCapturedStdout();
        if (c.saved) {
            ASSERT_EQ(out.kind, UpdateOutcome::Kind::SavedToDownloads) << out.text;
            // For a saved copy the outcome text is the path of the file itself, so it can be
            // opened directly.
            EXPECT_EQ(read_text(out.text), *c.saved);
        } else {
            ASSERT_EQ(out.kind, UpdateOutcome::Kind::Failed);
            // Compared as a prefix because the message for a program that cannot start goes on
            // with a detail after the colon.
            EXPECT_TRUE(out.text.starts_with(c.failure)) << out.text;
        }
        if (c.failure.starts_with("L'extraction")) {
            EXPECT_EQ(out.text, c.failure);  // the reason goes to the log, not the toast
            EXPECT_NE(logged.find("update package refused: chemin hors du dossier « ../../melvora »"), std::string::npos)
                << logged;
        }
        // The running executable is never touched by a failure of the first half.
        EXPECT_EQ(read_text(j.computer.program_folder / "Melvora (1)"), "old build");
    }
}

TEST(SelfUpdate, FallbackSavesTheBuildToDownloadsOrTheWorkFolder) {
    const std::string package = make_zip({{"melvora", kGoodBuild, ZipEntry::Kind::File, 0755}});
    {
        Job j;
        j.server.on("GET", kPackagePath, Reply::text(200, package, "application/zip"));
        const UpdateOutcome out = j.run(offer_for(package), "melvora-2");  // a suffix is another name
        ASSERT_EQ(out.kind, UpdateOutcome::Kind::SavedToDownloads) << out.text;
        EXPECT_EQ(fs::path(out.text), j.computer.home / "Downloads" / "melvora-2.3.0");
        EXPECT_EQ(read_text(out.text), kGoodBuild);
        EXPECT_EQ(read_text(j.computer.program_folder / "melvora-2"), "old build");
    }
    {
        // No Downloads folder: the work folder holds the copy; a version that is no plain
        // version does not become part of the name.
        Job j;
        // fs::remove deletes a folder only when it is empty, which holds here because Computer
        // creates Downloads with nothing in it.
        fs::remove(j.computer.home / "Downloads");
        j.server.on("GET", kPackagePath, Reply::text(200, package, "application/zip"));
        UpdateInfoDto offer = offer_for(package);
        // Used as part of a file name, this version would lead out of the folder. The job still
        // saves the build, but under a fixed name.
        offer.version = "../../2.3.0";
        const UpdateOutcome out = j.run(offer);
        ASSERT_EQ(out.kind, UpdateOutcome::Kind::SavedToDownloads) << out.text;
        const auto work = j.computer.work_folders();
        ASSERT_EQ(work.size(), 1u);
        EXPECT_EQ(fs::path(out.text), work[0] / "melvora-nouvelle-version");
    }
    EXPECT_TRUE(is_safe_version("2.3.0-rc.1+build5"));
    EXPECT_FALSE(is_safe_version(""));
    EXPECT_FALSE(is_safe_version(".."));
    EXPECT_FALSE(is_safe_version("2.3/0"));
    EXPECT_FALSE(is_safe_version("2.3.0 "));
}

TEST(SelfUpdate, SwapPutsTheNewBuildInPlaceAndMovesTheOldOneAside) {
    // With --controle the script exits before touching anything, so the start test leaves no
    // trace. Only a normal launch creates "started", in the script's working directory.
    const std::string build = "#!/bin/sh\n[ \"$1\" = --controle ] && exit 0\ntouch started\n";
    const std::string package = make_zip({{"melvora", build, ZipEntry::Kind::File, 0755}});
    Job j;
    // A staged copy left by an earlier failed job is replaced.
    write_text(j.computer.program_folder / std::string(kStagedExecutable), "stale");
    j.server.on("GET", kPackagePath, Reply::text(200, package, "application/zip"));
    const UpdateOutcome out = j.run(offer_for(package), "melvora");
    ASSERT_EQ(out, (UpdateOutcome{UpdateOutcome::Kind::Installed, "Melvora v2.3.0 installé : redémarrage en cours…"}));

    const fs::path folder = j.computer.program_folder;
    EXPECT_EQ(read_text(folder / "melvora"), build);
    std::vector<std::string> names;
    // "started" may or may not exist yet, since the new build runs on its own; erasing it makes
    // the count independent of timing. One name must then remain, the old build, which also shows
    // that the staged copy is gone.
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::erase(names, "melvora");
    std::erase(names, "started");
    ASSERT_EQ(names.size(), 1u) << "left: " << names.size();
    // "melvora.old-" is 12 characters and the suffix is 8 lowercase hex digits, 20 in all; the
    // search below therefore starts at index 12.
    EXPECT_TRUE(names[0].starts_with("melvora.old-") && names[0].size() == 20) << names[0];
    EXPECT_EQ(names[0].find_first_not_of("0123456789abcdef", 12), std::string::npos) << names[0];
    EXPECT_EQ(read_text(folder / names[0]), "old build");
    // The work folder is gone, and the new build was started in the program folder.
    EXPECT_TRUE(j.computer.work_folders().empty());
    // The launch does not wait for the new process, so this polls up to 200 times at 10 ms, about
    // 2 seconds, and stops as soon as the file appears.
    for (int i = 0; i < 200 && !fs::exists(folder / "started"); ++i) usleep(10'000);
    EXPECT_TRUE(fs::exists(folder / "started"));
}

TEST(SelfUpdate, TwoJobsUseTwoWorkFolders) {
    Job j;
    j.server.on("GET", kPackagePath, Reply::text(200, "x", "application/zip"));
    // The digest belongs to other content, so both runs fail and leave their work folders behind
    // to be counted. A shared folder name would give 1 instead of 2.
    const UpdateInfoDto offer = offer_for("x", sha256_hex("y"));
    EXPECT_EQ(j.run(offer).kind, UpdateOutcome::Kind::Failed);
    EXPECT_EQ(j.run(offer).kind, UpdateOutcome::Kind::Failed);
    EXPECT_EQ(j.computer.work_folders().size(), 2u);
}

TEST(ReplaceableExecutable, NamesDevelopmentBuildsAndUnwritableFolders) {
    TempFolder t;
    // Puts a file at the given relative path, then reports whether a program running from there
    // could be replaced.
    auto at = [&](const fs::path& rel) {
        const fs::path p = t.path / rel;
        write_text(p, "exe");
        return replaceable_exe_path(p).has_value();
    };
    EXPECT_TRUE(at("a/melvora"));
    // Names are compared without regard to letter case, and ".exe" is accepted on this platform
    // too. Extra characters such as "2" or " (1)" make it a different name.
    EXPECT_TRUE(at("b/MELVORA.EXE"));
    EXPECT_TRUE(at("c/Melvora-Desktop"));
    EXPECT_FALSE(at("d/melvora2"));
    EXPECT_FALSE(at("e/Melvora (1).exe"));
    // The file name is acceptable here; the target/debug folders, matched in any letter case, are
    // what rule it out as a development build.
    EXPECT_FALSE(at("TARGET/Debug/melvora"));
    EXPECT_FALSE(replaceable_exe_path(std::nullopt));
    // No probe file stays behind.
    for (const auto& e : fs::recursive_directory_iterator(t.path)) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".melvora-probe-")) << e.path();
    }
    // Root can write whatever the permission bits say, so the check means something only for an
    // ordinary user.
    if (geteuid() != 0) {
        // Read and execute keep the folder reachable, but without write permission no file can be
        // created or renamed in it, which a swap needs.
        fs::permissions(t.path / "a", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(replaceable_exe_path(t.path / "a" / "melvora"));
    }
    EXPECT_EQ(downloads_dir("/home/marie"), fs::path("/home/marie/Downloads"));
    EXPECT_EQ(update_copy_failed_message("Accès refusé"), "Copie vers le dossier d'installation impossible : Accès refusé");
    EXPECT_EQ(update_move_old_failed_message("Accès refusé"), "Impossible de déplacer l'ancienne version : Accès refusé");
    EXPECT_EQ(executable_missing_message("Melvora.exe"), "Exécutable Melvora.exe introuvable dans l'archive reçue.");
}

}  // namespace
}  // namespace melvora::updater
