// The first half of the self-update job: package, work folder, download with its digest,
// checks, expansion and the start test of the new build.

#include "updater/archive.hpp"
#include "updater/names.hpp"
#include "updater/self_update.hpp"
#include "updater/update_file.hpp"

#include "api/calls.hpp"
#include "api/check_response.hpp"
#include "util/log.hpp"
#include "platform/platform.hpp"
#include "util/dates.hpp"
#include "util/sha256.hpp"
#include "util/uuid.hpp"

#include <cstdio>

namespace melvora::updater {

namespace {

/// The package's fixed local name: nothing the server sends becomes part of a path.
constexpr std::string_view kLocalPackage = "paquet.zip";
// Kept apart from the package, so that no expanded entry can overwrite the zip being read.
constexpr std::string_view kExtracted = "extracted";

// Works on ASCII alone and does not depend on the locale.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool is_loopback_host(std::string_view host) {
    return host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

/// The download's state, fed chunk by chunk.
struct Download {
    std::filesystem::path path;
    // Zero or less means that no size was announced, which turns both length checks off.
    std::int64_t expected = 0;
    platform::OutputFile file;
    bool opened = false;
    Sha256 sha;
    std::int64_t received = 0;
    // The receiving callback can only answer true or false, so the reason for stopping is kept in
    // these fields and turned into a message once the transfer is over.
    std::optional<std::string> create_error;
    std::optional<std::string> write_error;
    bool too_long = false;

    // Creates the file on first use, so a reply without any body chunk does not touch the disk.
    // Later calls return at once, which lets both take() and the code after the transfer call it.
    bool open() {
        if (opened) return true;
        platform::Outcome r = file.open(path);
        if (!r.ok) {
            create_error = r.error;
            return false;
        }
        opened = true;
        return true;
    }

    bool take(std::string_view chunk) {
        if (!open()) return false;
        // The digest is built from the same chunks that go to the file, which avoids reading the
        // package back afterwards.
        sha.feed(chunk);
        if (platform::Outcome r = file.write(chunk); !r.ok) {
            write_error = r.error;
            return false;
        }
        received += static_cast<std::int64_t>(chunk.size());
        // More than the offer announced can only be wrong: stop before it fills the disk.
        if (expected > 0 && received > expected) {
            // The count includes the chunk that went over: with 1000 expected and 900 received, a
            // chunk of 200 stops the transfer and is reported as 1100 / 1000.
            too_long = true;
            return false;
        }
        return true;
    }
};

std::string incomplete(std::int64_t received, std::int64_t expected) {
    return "Téléchargement incomplet (" + std::to_string(received) + " / " + std::to_string(expected) + " octets).";
}

constexpr std::string_view kCorrupt = "Fichier de mise à jour corrompu (empreinte SHA-256 différente).";

}  // namespace

UpdateEnvironment UpdateEnvironment::current() {
    UpdateEnvironment env;
    env.temp_folder = platform::temp_folder();
    env.running_executable = platform::current_executable();
#ifdef _WIN32
    const platform::EnvVar home = platform::env_var("USERPROFILE");
#else
    const platform::EnvVar home = platform::env_var("HOME");
#endif
    // When the variable is not set, home keeps its default value instead of becoming an empty
    // path.
    if (home.status == platform::EnvVar::Status::Set) env.home = std::filesystem::path(home.value);
    return env;
}

bool package_source_allowed(std::string_view url) {
    constexpr std::string_view kHttps = "https://";
    constexpr std::string_view kHttp = "http://";
    const std::string lower = [&] {
        std::string s(url.substr(0, std::min<std::size_t>(url.size(), 8)));
        for (char& c : s) c = ascii_lower(c);
        return s;
    }();
    // A bare scheme with nothing after it is refused.
    if (lower.starts_with(kHttps)) return url.size() > kHttps.size();
    if (!lower.starts_with(kHttp)) return false;
    std::string_view rest = url.substr(kHttp.size());
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Text before an '@' is user information, not the host. In "localhost:1@other" the cut at the
    // colon below would yield "localhost" although the request would go to "other".
    if (authority.find('@') != std::string_view::npos) return false;
    std::string host(authority);
    // Removes the port. An IPv6 host contains colons itself, so it is cut after its bracket:
    // "[::1]:8080" gives "[::1]", and "localhost:8080" gives "localhost".
    if (!host.starts_with("[")) host = host.substr(0, host.find(':'));
    else host = host.substr(0, host.find(']') + 1);
    for (char& c : host) c = ascii_lower(c);
    return is_loopback_host(host);
}

// The accepted characters include no slash, backslash, colon or space, so an accepted version
// stays a single path component: "1.4.0-rc1+2" passes, "1.4/x" does not.
bool is_safe_version(std::string_view version) {
    if (version.empty()) return false;
    for (const char c : version) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                        c == '+' || c == '-';
        if (!ok) return false;
    }
    // "." and ".." are folder names, not file names.
    return version != "." && version != "..";
}

std::string executable_missing_message(std::string_view name) {
    return "Exécutable " + std::string(name) + " introuvable dans l'archive reçue.";
}

UpdateOutcome download_update(const std::shared_ptr<api::ApiClient>& client, const UpdateInfoDto& offer) {
    return download_update(client, offer, UpdateEnvironment::current());
}

// Runs the steps in order and returns at the first failure. Nothing is expanded before the length
// and digest match, and nothing is handed to the installation before the new build has passed its
// start test.
UpdateOutcome download_update(const std::shared_ptr<api::ApiClient>& client, const UpdateInfoDto& offer,
                              const UpdateEnvironment& env) {
    const std::optional<UpdateFileDto> package = pick_update_file(offer.files);
    if (!package) {
        return UpdateOutcome::failed("Aucun paquet compatible (" + std::string(kSystemName) + " " +
                                     std::string(kArchitectureName) + ") trouvé pour la version " + offer.version +
                                     ". Téléchargez-la depuis /telecharger.");
    }
    // The address is tested as the client resolves it, before the work folder is made, so a
    // refusal here leaves nothing on disk.
    const std::string url = client->url(package->url);
    if (!package_source_allowed(url)) {
        return UpdateOutcome::failed(
            "Mise à jour automatique refusée : le paquet n'est pas servi en HTTPS. Téléchargez-la depuis /telecharger.");
    }

    // The random suffix gives each attempt its own folder, so files from an earlier one are not
    // mixed in.
    const std::filesystem::path work = env.temp_folder / ("melvora-maj-" + fresh_hex8());
    if (platform::Outcome r = platform::make_private_folder(work); !r.ok) {
        return UpdateOutcome::failed("Dossier temporaire impossible : " + r.error);
    }

    Download d;
    d.path = work / kLocalPackage;
    d.expected = package->size;
    api::Request req = client->authorize(api::detail::prepare(*client, "GET", package->url));
    req.timeout = kDownloadLimit;
    // The callback holds d by reference, so d has to outlive the transfer.
    auto reply = client->send(req, [&d](std::string_view chunk) { return d.take(chunk); });
    if (!reply) return UpdateOutcome::failed(reply.error().fmt());
    auto checked = api::check_response(*client, std::move(*reply));
    if (!checked) return UpdateOutcome::failed(checked.error().fmt());
    // An error reply is reported before these local causes. They in turn come before body_error,
    // so a transfer that take() stopped is explained by its own reason and not as a network
    // failure.
    if (d.create_error) return UpdateOutcome::failed("Impossible de créer le fichier local : " + *d.create_error);
    if (d.write_error) return UpdateOutcome::failed("Erreur d'écriture : " + *d.write_error);
    if (d.too_long) {
        (void)d.file.finish();
        (void)platform::remove_file(d.path);
        return UpdateOutcome::failed(incomplete(d.received, d.expected));
    }
    if (checked->body_error) return UpdateOutcome::failed(api::ApiError::unreachable(*checked->body_error).fmt());
    // An empty body still leaves its (empty) file.
    if (!d.open()) return UpdateOutcome::failed("Impossible de créer le fichier local : " + *d.create_error);
    // Has to succeed before the expansion, which reads the package from disk by its path.
    if (platform::Outcome r = d.file.finish(); !r.ok) return UpdateOutcome::failed("Erreur d'écriture : " + r.error);

    // Excess bytes were handled above, so a difference here means that the transfer ended early.
    if (d.expected > 0 && d.received != d.expected) {
        (void)platform::remove_file(d.path);
        return UpdateOutcome::failed(incomplete(d.received, d.expected));
    }
    // A named string, because wanted is only a view into it.
    const std::string given = package->sha256.value_or("");
    const std::string_view wanted = trim_unicode_whitespace(given);
    // An offer without a digest, or with a blank one, fails exactly like a mismatch; the check is
    // not skipped. Letter case is ignored because hexadecimal digests are written both ways.
    if (wanted.empty() || !same_ignoring_ascii_case(wanted, d.sha.hex())) {
        (void)platform::remove_file(d.path);
        return UpdateOutcome::failed(std::string(kCorrupt));
    }

    const std::filesystem::path extracted = work / kExtracted;
    if (platform::Outcome r = platform::make_folders(extracted); !r.ok) {
        return UpdateOutcome::failed("Extraction impossible : " + r.error);
    }
    if (std::optional<ExpandFailure> f = expand_archive(d.path, extracted)) {
        // A disk problem is shown to the user with its reason. A refused archive gets a general
        // message, and the detail goes to the log.
        if (f->kind == ExpandFailure::Kind::Io) return UpdateOutcome::failed("Impossible d'extraire l'archive : " + f->reason);
        log(LogLevel::Warn, "melvora_desktop", "update package refused: " + f->reason);
        return UpdateOutcome::failed("L'extraction de l'archive de mise à jour a échoué.");
    }

    std::filesystem::path found = extracted / kInstalledExecutable;
    // The alternate name is tried second, but the error message names the main one even when both
    // are missing.
    if (!platform::is_plain_file(found)) found = extracted / kAlternateExecutable;
    if (!platform::is_plain_file(found)) return UpdateOutcome::failed(executable_missing_message(kInstalledExecutable));
    // The archive may carry no Unix rights, in which case the expansion set no execute permission
    // and the start test could not run.
    platform::mark_executable(found);

    // The new build runs once from the work folder, under a time limit. Exit code 0 is the one
    // result that leads on to the installation.
    const platform::ProcessOutcome test = platform::run_hidden_for(found, {"--controle"}, kChildLimit);
    if (!test.started) return UpdateOutcome::failed("La nouvelle version ne démarre pas : " + test.error);
    if (test.exit_code != 0) {
        return UpdateOutcome::failed("La nouvelle version v" + offer.version + " a échoué au contrôle de démarrage.");
    }
    // The executable still lies inside the work folder, so that folder must exist until the
    // installation has taken it.
    return install_verified_build(found, work, offer.version, env);
}

}  // namespace melvora::updater
