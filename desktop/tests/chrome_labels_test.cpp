/*
 * Checks the French wording shown for names stored by the server, one table for the plain label
 * functions and one for sets of days. Each row hands a stored text to a label function and
 * compares the whole result, including the fallback for names the function does not know.
 */
#include "views/labels/enum_labels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace melvora::views {
namespace {

struct LabelCase {
    // A plain function pointer is enough, since the tested functions share this signature; a label
    // with another signature needs its own table.
    std::string_view (*label)(std::string_view);
    std::string_view stored;
    std::string_view expected;
};

TEST(EnumLabels, StoredNamesAndFallbacks) {
    // Transport, energy, absence and maintenance names match in any case, request states only
    // exactly: "COACH" is found, "ACCEPTED" is not. Spaces are not trimmed, so "Coach " takes the
    // fallback.
    const LabelCase cases[] = {
        {transport_mode_label, "Coach", "Car interurbain"},
        {transport_mode_label, "coach", "Car interurbain"},
        {transport_mode_label, "COACH", "Car interurbain"},
        {transport_mode_label, "CableCar", "Câble / Téléphérique"},
        {transport_mode_label, "highspeedrail", "Grande vitesse (TGV)"},
        {transport_mode_label, "OnDemand", "TAD"},
        {transport_mode_label, "Boat", "Bus"},
        {transport_mode_label, "", "Bus"},
        {transport_mode_label, "Coach ", "Bus"},
        {energy_label, "Electric", "Électrique"},
        {energy_label, "gnv", "GNV / BioGNV"},
        {energy_label, "Other", "Autre"},
        {energy_label, "Petrol", "Autre"},
        {absence_kind_label, "Sickness", "Maladie"},
        {absence_kind_label, "MAINTENANCE", "Entretien atelier"},
        {absence_kind_label, "Holiday", "Autre"},
        {maintenance_kind_label, "Inspection", "Contrôle réglementaire"},
        {maintenance_kind_label, "tyres", "Pneumatiques"},
        {maintenance_kind_label, "", "Autre"},
        {request_state_label, "PendingOperator", "À valider exploitation"},
        {request_state_label, "Withdrawn", "Retirée"},
        {request_state_label, "pending", "Inconnu"},
        {request_state_label, "ACCEPTED", "Inconnu"},
        {request_state_label, "", "Inconnu"},
    };
    for (const LabelCase& c : cases) {
        EXPECT_EQ(c.label(c.stored), c.expected) << c.stored;
    }
}

TEST(EnumLabels, DayTypes) {
    // The stored text is matched, not the days it means: Monday to Saturday written out gives "Lun
    // – Sam", while "MondayToFriday, Saturday" covers the same days but is replaced piece by piece
    // into "L M C J V, S".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"MondayToFriday", "Lun – Ven"},
        {"mondaytofriday", "Lun – Ven"},
        {"monday, tuesday, thursday, friday", "Lun, Mar, Jeu, Ven"},
        {"Monday, Tuesday, Wednesday, Thursday, Friday, Saturday", "Lun – Sam"},
        {"SATURDAY, SUNDAY", "Sam – Dim"},
        {"All", "Tous les jours"},
        {"Monday, Wednesday, Friday", "L, C, V"},
        {"Tuesday, Sunday", "M, D"},
        {"None", "Aucun"},
        {"MondayToFriday, Saturday", "L M C J V, S"},
        // Letters are replaced only in the spelling the server uses.
        {"tuesday, sunday", "tuesday, sunday"},
        {"", ""},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(day_type_label(stored), expected) << stored;
    }
}

}  // namespace
}  // namespace melvora::views
