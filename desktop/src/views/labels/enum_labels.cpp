/*
 * Turns enum names stored as text into the French labels shown on screen. Most lookups scan a
 * small constant table, ignore ASCII case and fall back to a fixed label when nothing matches.
 * Request states are compared exactly, and day types that match no whole entry are translated word
 * by word. The functions returning a view point at string literals, so their results stay valid
 * for the life of the program.
 */
#include "views/labels/enum_labels.hpp"

#include <array>
#include <span>
#include <utility>

namespace melvora::views {

namespace {

using LabelRow = std::pair<std::string_view, std::string_view>;

constexpr std::array<LabelRow, 13> kTransportModeLabels{{
    {"Bus", "Bus"},
    {"Coach", "Car interurbain"},
    {"Trolleybus", "Trolleybus"},
    {"OnDemand", "TAD"},
    {"Tram", "Tramway"},
    {"Metro", "Métro"},
    {"Monorail", "Monorail"},
    {"Funicular", "Funiculaire"},
    {"CableCar", "Câble / Téléphérique"},
    {"Ferry", "Navette fluviale"},
    {"SuburbanRail", "RER / Train de banlieue"},
    {"RegionalRail", "TER / Intercités"},
    {"HighSpeedRail", "Grande vitesse (TGV)"},
}};

// "Other" has the same label as the fallback in energy_label, so an unknown value and a stored
// "Other" look alike on screen.
constexpr std::array<LabelRow, 7> kEnergies{{
    {"Diesel", "Gazole"},
    {"Electric", "Électrique"},
    {"Gnv", "GNV / BioGNV"},
    {"Hybrid", "Hybride"},
    {"Hydrogen", "Hydrogène"},
    {"Biofuel", "Biocarburant"},
    {"Other", "Autre"},
}};

constexpr std::array<LabelRow, 7> kAbsenceKinds{{
    {"Leave", "Congés"},
    {"Sickness", "Maladie"},
    {"Training", "Formation"},
    {"Rest", "Repos"},
    {"Maintenance", "Entretien atelier"},
    {"Breakdown", "Panne"},
    {"Other", "Autre"},
}};

constexpr std::array<LabelRow, 7> kMaintenanceKindLabels{{
    {"Preventive", "Entretien préventif"},
    {"Repair", "Réparation"},
    {"Inspection", "Contrôle réglementaire"},
    {"Tyres", "Pneumatiques"},
    {"Bodywork", "Carrosserie"},
    {"Cleaning", "Nettoyage"},
    {"Other", "Autre"},
}};

constexpr std::array<LabelRow, 6> kRequestStates{{
    {"Pending", "En attente"},
    {"PendingColleague", "Attente collègue"},
    {"PendingOperator", "À valider exploitation"},
    {"Accepted", "Acceptée"},
    {"Refused", "Refusée"},
    {"Withdrawn", "Retirée"},
}};

// Matched against the whole stored text, including the order of days and the comma followed by a
// space. Any other combination goes on to kDayWords.
constexpr std::array<LabelRow, 7> kDaySets{{
    {"MondayToFriday", "Lun – Ven"},
    {"Monday, Tuesday, Thursday, Friday", "Lun, Mar, Jeu, Ven"},
    {"Monday, Tuesday, Wednesday, Thursday, Friday, Saturday", "Lun – Sam"},
    {"Saturday", "Samedi"},
    {"Sunday", "Dimanche"},
    {"Saturday, Sunday", "Sam – Dim"},
    {"All", "Tous les jours"},
}};

// Applied in this order: "MondayToFriday" goes before "Monday", which it contains.
constexpr std::array<LabelRow, 10> kDayWords{{
    {"MondayToFriday", "L M C J V"},
    {"Monday", "L"},
    {"Tuesday", "M"},
    {"Wednesday", "C"},
    {"Thursday", "J"},
    {"Friday", "V"},
    {"Saturday", "S"},
    {"Sunday", "D"},
    {"All", "Tous les jours"},
    {"None", "Aucun"},
}};

// Folds A to Z and nothing else, independent of the locale; bytes of accented UTF-8 letters pass
// through unchanged.
char enum_labels_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length test comes first so that b[i] stays in range in the loop.
bool enum_labels_equals_ascii_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (enum_labels_ascii_lower(a[i]) != enum_labels_ascii_lower(b[i])) return false;
    }
    return true;
}

// Returns a view of the table or of fallback, never of stored, so stored may be a temporary but
// fallback must outlive the result.
std::string_view lookup_folded(std::span<const LabelRow> table, std::string_view stored, std::string_view fallback) {
    for (const LabelRow& r : table) {
        if (enum_labels_equals_ascii_folded(r.first, stored)) return r.second;
    }
    return fallback;
}

// The search resumes after the inserted text, so a replacement containing from is not replaced
// again: "Monday, Monday" becomes "L, Monday", then the search from 1 finds the second at 3. from
// must not be empty, or the loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
    }
}

}  // namespace

std::string_view transport_mode_label(std::string_view stored) { return lookup_folded(kTransportModeLabels, stored, "Bus"); }

std::string_view energy_label(std::string_view stored) { return lookup_folded(kEnergies, stored, "Autre"); }

std::string_view absence_kind_label(std::string_view stored) { return lookup_folded(kAbsenceKinds, stored, "Autre"); }

std::string_view maintenance_kind_label(std::string_view stored) {
    return lookup_folded(kMaintenanceKindLabels, stored, "Autre");
}

// Case matters here, unlike in the other lookups: "Pending" gives "En attente" but "pending" gives
// "Inconnu".
std::string_view request_state_label(std::string_view stored) {
    for (const LabelRow& r : kRequestStates) {
        if (r.first == stored) return r.second;
    }
    return "Inconnu";
}

// "Saturday, Sunday" matches a whole entry and gives "Sam – Dim"; "Monday, Wednesday" matches none
// and becomes "L, C". The word pass is case-sensitive and leaves unknown text as it is, so an
// empty input returns an empty string. The result is built here, hence a std::string and not a
// view.
std::string day_type_label(std::string_view stored) {
    for (const LabelRow& r : kDaySets) {
        if (enum_labels_equals_ascii_folded(r.first, stored)) return std::string(r.second);
    }
    std::string out(stored);
    for (const LabelRow& w : kDayWords) replace_all(out, w.first, w.second);
    return out;
}

}  // namespace melvora::views
