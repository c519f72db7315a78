/*
 * Fixed lookup tables and conversions behind the shell's screens, panels and base maps. Screen and
 * panel values are cast to array indexes, so each table's rows must keep the order of the enum in
 * the header. The text accessors and the group lookup share one screen table through a single
 * helper, while the network requirement is a separate switch. The views returned point at string
 * literals and stay valid for the whole run.
 */
#include "app/message/shell_types.hpp"

namespace melvora::app {

namespace {

struct ScreenText {
    std::string_view title;
    std::string_view subtitle;
    std::string_view icon;
    int group;  // 0: none
};

// Reordering the enum without moving these rows still compiles but shows the wrong texts. A
// missing row would be filled with empty texts and group 0; one row too many does not compile.
constexpr std::array<ScreenText, screen_count> screen_texts{{
    {"Poste de contrôle", "Vue temps réel, file À traiter et échéances", "activity", 1},
    {"Planning du jour", "Gantt glisser-déposer, PTA, remplacements et feuilles de route", "calendar", 1},
    {"Personnel", "Conducteurs, validités et permis", "users", 1},
    {"Carte réseau", "Topologie, arrêts, lignes, itinéraires et tracés routiers", "map", 2},
    {"Graphicage", "Graphique en pente espace-temps, glisser et création en rafale", "chart", 2},
    {"Journées véhicules", "Enchaînement des courses par véhicule, scénarios et haut-le-pied", "bus", 2},
    {"Habillage", "Journées conducteurs, règles de travail et comparaison", "id-card", 2},
    {"Roulements", "Grilles cycliques au pinceau, proposition assistée et couverture", "repeat", 2},
    {"Services agents", "Affectation rapide des services agents et export SAE", "clipboard", 2},
    {"Réguliers", "Circuits réguliers, scolaires et billets collectifs", "route", 3},
    {"Contrats", "Marchés réguliers, révisions et suivi annuel", "file-text", 3},
    {"Devis & Occasionnels", "Devis occasionnels, missions et PDF", "tag", 3},
    {"Factures", "Facturation mensuelle, relances, paiements et journal comptable", "receipt", 3},
    {"Sous-traitance", "Transporteurs partenaires et relevé mensuel", "handshake", 3},
    {"Clients", "Donneurs d'ordre et collectivités", "building", 3},
    {"Prépaie & Congés", "Heures, majorations, primes et soldes de congés", "wallet", 3},
    {"Parc véhicules", "Véhicules, capacités, énergies et échéances", "bus", 4},
    {"Atelier & Stocks", "Ordres de travail, entretien préventif, stocks et contrôles", "wrench", 4},
    {"Paramètres", "Établissements, catégories, comptes, journal et thème", "settings", 0},
}};

// Rows follow `PanelId`. The last row holds fractions (0.42 within 0.22 to 0.68) where the others
// hold sizes in the hundreds, so the bounds have no common unit.
constexpr std::array<PanelBounds, 10> panels{{
    {"sidebarWidth", 228, 175, 360, "sidebarCollapsed"},
    {"mapLeftWidth", 278, 210, 480, "mapLeftOpen"},
    {"mapRightWidth", 335, 250, 580, ""},
    {"graphRightWidth", 355, 250, 600, "graphRightOpen"},
    {"planningRightWidth", 365, 260, 600, ""},
    {"planningLeftColW", 215, 140, 340, ""},
    {"blocksRightWidth", 355, 250, 580, ""},
    {"dutiesRightWidth", 355, 250, 580, ""},
    {"rostersRightWidth", 320, 240, 540, "rostersRightOpen"},
    {"masterListRatio", 0.42, 0.22, 0.68, "masterListOpen"},
}};

// The index is not range-checked: `s` must be a declared screen. `Screen::Rosters` has value 7 and
// so reads the eighth row, "Roulements".
const ScreenText& text_of(Screen s) { return screen_texts[static_cast<std::size_t>(s)]; }

}  // namespace

const std::array<Screen, screen_count>& all_screens() {
    static const std::array<Screen, screen_count> screens = [] {
        std::array<Screen, screen_count> a{};
        // Relies on the enumerators running from 0 to `screen_count` - 1 without gaps.
        for (std::size_t i = 0; i < screen_count; ++i) a[i] = static_cast<Screen>(i);
        return a;
    }();
    return screens;
}

std::string_view screen_title(Screen s) { return text_of(s).title; }
std::string_view screen_subtitle(Screen s) { return text_of(s).subtitle; }
std::string_view screen_icon_name(Screen s) { return text_of(s).icon; }

std::optional<int> screen_group(Screen s) {
    const int g = text_of(s).group;
    if (g == 0) return std::nullopt;
    return g;
}

// These six are the screens of sidebar group 2, but listed independently: changing a group in the
// table does not change the answer here, and a new screen gets false until added.
bool screen_needs_network(Screen s) {
    switch (s) {
        case Screen::NetworkMap:
        case Screen::Graph:
        case Screen::VehicleBlocks:
        case Screen::DriverDuties:
        case Screen::Rosters:
        case Screen::AgentServices:
            return true;
        default:
            return false;
    }
}

const PanelBounds& panel_bounds(PanelId p) { return panels[static_cast<std::size_t>(p)]; }

Basemap basemap_from_id(std::string_view id) {
    if (id == "osm") return Basemap::Osm;
    if (id == "ign-plan") return Basemap::IgnPlan;
    // Two ids select the same base map, so an id cannot be recovered from the enum value alone.
    if (id == "ign-ortho" || id == "ign-photo") return Basemap::IgnOrtho;
    if (id == "esri") return Basemap::Esri;
    if (id == "google") return Basemap::Google;
    if (id == "none") return Basemap::None;
    // Matching is exact and case-sensitive: "OSM" ends here, not at `Osm`.
    return Basemap::OsmDark;
}

}  // namespace melvora::app
