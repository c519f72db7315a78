// Texts of the settings tabs: roles, zoom, session lines, audit labels and times.
#include <cmath>
#include <cstdio>
#include <utility>

#include "views/settings/settings_screen.hpp"

namespace melvora::views {

// The match is exact, capitals included: "admin" gets the general "Utilisateur", as does any role
// not listed. The view returned refers to a literal, so it can be kept.
std::string_view user_role_label(std::string_view role) {
    if (role == "Admin") return "Administrateur";
    if (role == "Operator") return "Exploitation";
    if (role == "Demo") return "Démonstration";
    if (role == "Driver") return "Conducteur";
    return "Utilisateur";
}

// Rounds instead of cutting off, because 0.9f is slightly under 0.9: times 100 it is 89.999998,
// which must read 90 and not 89. NaN and infinity give 0, since std::lround has no defined result
// for them.
long zoom_percent(float scale) {
    const double v = static_cast<double>(scale) * 100.0;
    if (!std::isfinite(v)) return 0;
    return std::lround(v);
}

// A tolerance is used because a scale may not equal a preset exactly. Against a preset of 1.0,
// 1.02 counts as chosen and 1.03 does not; NaN matches none.
bool zoom_preset_chosen(float scale, float preset) { return std::fabs(scale - preset) < 0.025f; }

std::string settings_user_line(const UserDto& user) {
    return user.displayName + " (" + user.username + " · " + std::string(user_role_label(user.role)) + ")";
}

std::string settings_device_line(std::string_view device_name, std::string_view device_id) {
    // Twelve characters, never cutting one in the middle.
    std::size_t end = 0;
    // Each pass takes one character: its first byte, then the UTF-8 continuation bytes (10xxxxxx)
    // after it, so "é" uses two bytes but counts once. A shorter id is taken whole, and an empty
    // one gives "()".
    for (int n = 0; n < 12 && end < device_id.size(); ++n) {
        ++end;
        while (end < device_id.size() && (static_cast<unsigned char>(device_id[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(device_name) + " (" + std::string(device_id.substr(0, end)) + ")";
}

std::string_view audit_action_label(std::string_view action) {
    if (action == "Created") return "Création";
    if (action == "Updated") return "Modification";
    if (action == "Deleted") return "Suppression";
    return "Action";
}

// Types are compared whole, so "Segment" does not catch "SegmentChain" and the order of the
// entries does not matter. Two types may share a label, as "Duty" and "DriverDuty" do.
std::string_view audit_entity_label(std::string_view entity_type) {
    static constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
        {"User", "Compte utilisateur"},
        {"AdaptedTransportPlan", "PTA"},
        {"Roster", "Roulement"},
        {"Duty", "Journée conducteur"},
        {"DriverDuty", "Journée conducteur"},
        {"VehicleBlock", "Journée véhicule"},
        {"ServicePattern", "Régime"},
        {"Trip", "Course"},
        {"Link", "Tronçon"},
        {"Stop", "Arrêt"},
        {"Route", "Itinéraire"},
        {"Line", "Ligne"},
        {"Network", "Réseau"},
        {"Unavailability", "Indisponibilité"},
        {"Part", "Pièce détachée"},
        {"MaintenancePlan", "Plan d'entretien"},
        {"WorkOrder", "Ordre de travail"},
        {"Invoice", "Facture"},
        {"Quote", "Devis"},
        {"ServiceContract", "Contrat"},
        {"SegmentChain", "Enchaînement"},
        {"Segment", "Service régulier"},
        {"Subcontractor", "Sous-traitant"},
        {"Customer", "Client"},
        {"Establishment", "Établissement"},
        {"VehicleCategory", "Catégorie véh."},
        {"Driver", "Conducteur"},
        {"Vehicle", "Véhicule"},
    };
    for (const auto& [type, label] : kLabels)
        if (type == entity_type) return label;
    // A type missing from the table still gets a readable word, so a new kind of record does not
    // leave the line of the log blank.
    return "Fiche";
}

// Gives day/month and hour:minute, without year or seconds, and does not convert the time zone. On
// 5 March, 51330 seconds into the day, 51330 / 3600 is 14 and 51330 / 60 % 60 is 15: "05/03
// 14:15". No time gives an empty string.
std::string audit_time_text(const std::optional<DateTime>& at) {
    if (!at) return {};
    const Date d = at->date();
    const std::int32_t s = at->seconds_of_day();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u/%02u %02d:%02d", static_cast<unsigned>(d.day), static_cast<unsigned>(d.month),
                  static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60));
    return buf;
}

// Gives only the words; state_pill compares the same state names again for the colours, so a
// renamed state must be changed in both.
std::string_view driver_account_state_label(std::string_view state) {
    if (state == "None") return "Sans compte";
    if (state == "Active") return "Compte actif";
    if (state == "Temporary") return "Mot de passe provisoire";
    if (state == "Closed") return "Compte fermé";
    if (state == "Expired") return "Provisoire expiré";
    return "Inconnu";
}

}  // namespace melvora::views
