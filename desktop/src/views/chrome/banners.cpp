/*
 * Turns the application state into two pieces of interface: a column of notices, and a dialog for
 * the update on offer. Nothing here changes the state; a press sends a message, and the next view
 * is built from whatever that message altered. Two decisions are shared by both pieces:
 * `update_required` takes away the ways to postpone, and `installable` decides whether an install
 * button and the digest remark appear. Long content goes through lazy lists, whose rows are built
 * after these functions have returned, so what the rows read is kept alive through shared
 * pointers.
 */
#include "views/chrome/banners.hpp"
#include "app/message/session.hpp"

#include "theme/styles.hpp"
#include "updater/self_update.hpp"
#include "version.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

#include <array>
#include <charconv>
#include <memory>
#include <string_view>
#include <utility>

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// Colour pair of one notice: `soft` and `strong` both go to the notice style, and `strong` also
// tints the icon and status text inside it.
struct Hue {
    Color strong;
    Color soft;
};

// Empty text counts as blank, as the loop finds nothing to reject. Only the six ASCII whitespace
// characters are skipped, so a non-breaking space makes the text count as content.
bool blank(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    }
    return true;
}

// The comparison is exact and case-sensitive; an unknown severity falls back to the info colours,
// so its announcement is still drawn.
Hue severity_hue(std::string_view severity, const theme::UiPalette& p) {
    if (severity == "warning") return {p.warning, p.warning_soft};
    if (severity == "danger") return {p.danger, p.danger_soft};
    return {p.info, p.info_soft};
}

Element notice(Element content, Hue h) {
    return container(std::move(content)).padding(Padding(6, 14)).width(Fill).style(theme::notice_style(h.soft, h.strong));
}

// `to_chars` ignores the locale, so the separator is a point even in the French text. A package of
// 13002342 bytes divided by 1048576 gives "12.4". The buffer is ample for sizes in megabytes: even
// a 64-bit byte count leaves 14 digits before the point.
std::string banners_one_decimal(double v) {
    std::array<char, 32> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 1);
    return std::string(buf.data(), r.ptr);
}

// Announcements taller than this scroll in their own area: the screen under them keeps its room.
constexpr float kAnnouncementsRoom = 180;

Element announcement(const ClientBannerDto& b, const theme::UiPalette& p) {
    const Hue h = severity_hue(b.severity, p);
    const std::string prefix = b.scope == "operator" ? "Message exploitant : " : "Annonce Melvora : ";
    return notice(row(icon("alert", 14, h.strong), sized_text(prefix + b.text, 12, p.text).line_height(1.3f))
                      .spacing(8)
                      .align_y(Alignment::Center),
                  h);
}

// A dismissal holds for one version: after dismissing 2.1 the banner stays away while 2.1 is on
// offer and returns with 2.2. A required update ignores the dismissal. True implies that
// `update_offer` is set, which `banner_column` relies on when it dereferences the offer.
bool update_banner_shown(const app::App& app) {
    if (!app.update_offer) return false;
    return update_required(app) || app.update_badge_dismissed != app.update_offer->version;
}

}  // namespace

// The server's flag counts without any offer, so a true result does not mean that `update_offer`
// holds a value; callers must test that separately.
bool update_required(const app::App& app) {
    return (app.server_control && app.server_control->updateRequired) ||
           (app.update_offer && app.update_offer->mandatory);
}

// The order of the tests matters: each one guards the dereference after it. A blank digest is
// treated like a missing one, and without an API session there is no base to resolve the package's
// URL against, so the answer is no.
bool installable(const app::App& app, const std::optional<UpdateFileDto>& package) {
    return package && package->sha256 && !blank(*package->sha256) && app.api &&
           updater::package_source_allowed(app.api->url(package->url));
}

// "a\r\nb\n" gives "a" and "b", while "a\n\nb" gives "a", "" and "b": inner empty lines are kept.
// The views point into the caller's buffer, which must outlive them.
std::vector<std::string_view> release_note_views(std::string_view notes) {
    std::vector<std::string_view> lines;
    std::string_view rest = notes;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // Only a carriage return directly before a line feed is dropped; a last line without a
        // line feed keeps its own.
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        // Steps past the line and its line feed. If that was the last character, `rest` is now
        // empty and the loop ends without adding an empty line.
        rest.remove_prefix(nl + 1);
    }
    return lines;
}

// Copies each view into its own string, so the result may outlive `notes`.
std::vector<std::string> release_note_lines(const std::optional<std::string>& notes) {
    if (!notes) return {};
    const std::vector<std::string_view> lines = release_note_views(*notes);
    return {lines.begin(), lines.end()};
}

// The parenthesis opened before the size is closed only in the final return, so that the digest
// remark can be placed inside it.
std::string package_line(const app::App& app, const std::optional<UpdateFileDto>& package) {
    if (!package) return "Aucun paquet automatique pour cette architecture : utilisez la page /telecharger.";
    std::string line = "Paquet détecté : " + package->name + " (" +
                       banners_one_decimal(static_cast<double>(package->size) / 1048576.0) + " Mo";
    if (installable(app, package)) line += " · empreinte SHA-256 vérifiée";
    return line + ")";
}

// Announcements come first and the update notice last. An empty column is reported as no element
// at all, so its padding takes no room.
std::optional<Element> banner_column(const app::App& app, const theme::UiPalette& p,
                                     const std::optional<UpdateFileDto>& package) {
    Column col = column().spacing(4).width(Fill);
    if (app.server_control) {
        // Only the announcements around what the area shows are built and laid out, however many
        // the server sends.
        // The rows are built later, while the view lives: they hold their own copy of the banners,
        // not the state the view was built from.
        auto held = std::make_shared<const std::vector<ClientBannerDto>>(app.server_control->banners);
        const std::vector<ClientBannerDto>& banners = *held;
        // Maps a row to its banner, leaving out blank texts: for "A", " " and "B" it holds 0 and
        // 2, so row 1 draws banner 2. The row key is the banner's index, not the row's.
        auto shown = std::make_shared<std::vector<std::size_t>>();
        for (std::size_t i = 0; i < banners.size(); ++i) {
            if (!blank(banners[i].text)) shown->push_back(i);
        }
        // When every text is blank nothing is pushed, which lets the check for an empty column
        // below still hold.
        if (!shown->empty()) {
            const std::size_t count = shown->size();
            Element list = lazy_list(
                               count, std::nullopt,
                               [shown](std::size_t i) { return RowKey(static_cast<std::uint64_t>((*shown)[i])); },
                               [shown, held, p](std::size_t i) { return announcement((*held)[(*shown)[i]], p); })
                               .spacing(4);
            // The area shrinks to a few short announcements and starts to scroll once they pass
            // the maximum height.
            col.push(container(scrollable(std::move(list))
                                   .scrollbar({6, 1, 5})
                                   .width(Fill)
                                   .height(Shrink)
                                   .style(theme::scrollbar_style(p)))
                         .max_height(kAnnouncementsRoom)
                         .width(Fill));
        }
    }
    if (update_banner_shown(app)) {
        const UpdateInfoDto& offer = *app.update_offer;
        const bool required = update_required(app);
        const Hue h = required ? Hue{p.warning, p.warning_soft} : Hue{p.accent, p.accent_soft};
        const std::string heading = required ? "Mise à jour requise" : "Nouvelle version disponible";
        Row r = row(icon("download", 14, h.strong),
                    sized_text(heading + " v" + offer.version + " — " + offer.title, 12, p.text))
                    .spacing(8)
                    .align_y(Alignment::Center);
        // During an installation the status replaces all the buttons, so the notice offers neither
        // a second start nor a dismissal.
        if (app.update_in_progress) {
            r.push(sized_text(app.update_status.value_or("Téléchargement en cours…"), 11, h.strong));
        } else {
            r.push(button(ui::text("Nouveautés").size(11))
                       .padding(Padding(4, 9))
                       .style(theme::secondary_button_style(p))
                       .on_press(Message{app::ShowUpdateDialog{}}));
            // Only a package whose digest is checked before installing is offered for installation.
            if (installable(app, package)) {
                r.push(button(ui::text("Installer maintenant").size(11))
                           .padding(Padding(4, 10))
                           .style(theme::primary_button_style(p))
                           .on_press(Message{app::InstallUpdate{}}));
            }
            if (!required) {
                r.push(button(icon("x", 12, h.strong))
                           .padding(4)
                           .style(theme::ghost_button_style(p))
                           .on_press(Message{app::DismissUpdateBadge{}}));
            }
        }
        col.push(notice(std::move(r), h));
    }
    if (col.empty()) return std::nullopt;
    return Element(container(std::move(col)).padding(Padding(6, 14)).width(Fill));
}

// A required update keeps the dialog up even after `update_dialog_open` is cleared, but without an
// offer there is nothing to draw.
bool update_dialog_visible(const app::App& app) {
    return app.update_offer && (app.update_dialog_open || update_required(app));
}

Element update_dialog(const app::App& app, const theme::UiPalette& p, const std::optional<UpdateFileDto>& package) {
    // Stands in when the dialog is built without an offer; being static, it outlives the reference
    // bound to it.
    static const UpdateInfoDto kNoOffer{};
    const UpdateInfoDto& offer = app.update_offer ? *app.update_offer : kNoOffer;
    const bool required = update_required(app);

    Row header = row(container(icon("download", 20, p.accent)).padding(9).style(theme::pill_style(p.accent_soft, p.accent)),
                     column(sized_text("Mise à jour Melvora v" + offer.version, 16, p.text),
                            sized_text(offer.title + " · version installée : v" + std::string(kClientVersion), 12,
                                  p.text_muted))
                         .spacing(2),
                     horizontal_space(),
                     required ? pill("Obligatoire", p.warning_soft, p.warning)
                              : pill(offer.channel, p.info_soft, p.info))
                     .spacing(12)
                     .align_y(Alignment::Center)
                     .width(Fill);

    // Only the lines around what the area shows are built and laid out, however long the notes.
    // The lines are views into a copy of the notes that the rows hold, not into the state.
    auto text = std::make_shared<const std::string>(offer.notes.value_or(std::string()));
    // The lines must be cut from `*text`, not from `offer.notes`: the rows keep `text` alive,
    // whereas the offer may be replaced before a row is built.
    auto lines = std::make_shared<const std::vector<std::string_view>>(
        offer.notes ? release_note_views(*text) : std::vector<std::string_view>{});
    // Missing or empty notes show the general sentence. Notes made of a single line feed yield one
    // empty line, so they show a bare bullet instead.
    Element notes = lines->empty()
                        ? Element(column(sized_text("Améliorations générales et corrections de stabilité.", 12, p.text_muted))
                                      .width(Fill))
                        : Element(lazy_list(
                                      lines->size(), std::nullopt,
                                      [](std::size_t i) { return RowKey(static_cast<std::uint64_t>(i)); },
                                      [text, lines, p](std::size_t i) {
                                          (void)text;  // the notes the lines view
                                          return Element(row(sized_text("•", 13, p.accent),
                                                             sized_text(std::string((*lines)[i]), 12, p.text))
                                                             .spacing(8));
                                      })
                                      .spacing(6));

    Column body = column().spacing(12).width(Fill);
    body.push(std::move(header));
    body.push(scrollable_column(std::move(notes), p).height(Fixed(180)));
    // Without a package the line tells the user to download by hand, hence the warning colour.
    body.push(sized_text(package_line(app, package), 11, package ? p.text_faint : p.warning));
    if (app.update_status) body.push(sized_text(*app.update_status, 12, p.info));

    Row buttons = row(button(ui::text("Ouvrir /telecharger").size(12))
                          .padding(Padding(7, 12))
                          .style(theme::ghost_button_style(p))
                          .on_press(Message{app::OpenDownloadPage{}}),
                      horizontal_space())
                      .spacing(8)
                      .align_y(Alignment::Center)
                      .width(Fill);
    // A required update cannot be put off, and a running installation cannot be closed from here.
    if (!required && !app.update_in_progress) {
        buttons.push(button(ui::text("Plus tard").size(12))
                         .padding(Padding(7, 14))
                         .style(theme::secondary_button_style(p))
                         .on_press(Message{app::CloseUpdateDialog{}}));
    }
    if (installable(app, package)) {
        Button main = button(ui::text(app.update_in_progress ? "Installation en cours…" : "Télécharger et installer")
                                 .size(12))
                          .padding(Padding(8, 16))
                          .style(theme::primary_button_style(p));
        // While an installation runs the button stays visible with its other label but carries no
        // message, so pressing it cannot start a second one.
        if (!app.update_in_progress) main.on_press(Message{app::InstallUpdate{}});
        buttons.push(std::move(main));
    }
    body.push(std::move(buttons));

    return container(container(std::move(body)).width(Fixed(540)).padding(22).style(theme::raised_card_style(p)))
        .center()
        .style(theme::overlay_backdrop_style());
}

}  // namespace melvora::views
