/*
 * Lays out one page of sample data that shows the common blocks side by side in a given palette.
 * The pieces are built first as separate elements, then moved into a single column: title, key
 * figures, form beside table, icon strip and empty state. All texts and figures are literals, so
 * the page depends on the palette alone and reads no application state. Both buttons emit the same
 * ShowcasePressed message, so a receiver cannot tell them apart by its type.
 */
#include "views/common/showcase.hpp"

#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

namespace melvora::views {

using ui::Alignment;
using ui::Fill;

ui::Element blocks_showcase(const theme::UiPalette& p) {
    ui::Row kpis = ui::row(kpi_card("En attente (TTC)", "12 480,00 €", "Factures émises non réglées", p.accent, "receipt", p),
                           kpi_card("Véhicules en service", "38", "Sur 42 au parc", p.info, "bus", p),
                           kpi_card("Conflits du jour", "3", "À traiter avant 6 h", p.danger, "alert", p),
                           kpi_card("Services agents", "57", "Semaine en cours", p.violet, "users", p))
                       .spacing(16)
                       .width(Fill);

    ui::Row icons = ui::row().spacing(14).align_y(Alignment::Center);
    // Walks kIconNames, so an icon added there shows up here without a change; one that shows as a
    // lone dot has no matching path in the table.
    for (std::string_view name : kIconNames) icons.push(icon(name, 18, p.text_muted));

    // The form's FillPortion(2) and the table's FillPortion(3) split their shared row two to
    // three. Passing std::nullopt shows the section title without its subtitle, unlike the table's
    // title further down.
    ui::Element form =
        ui::column(section_title("Nouveau transport", std::nullopt, p), field_label("Objet du transport *", p),
                   ui::Element(text_field("Sortie scolaire", "").style(theme::text_input_style(p))),
                   field_label("Date du trajet", p),
                   ui::Element(text_field("JJ/MM/AAAA", "14/09/2026").style(theme::text_input_style(p))),
                   info_row("Serveur connecté", "app.melvora.example", p.accent, p),
                   info_row("Réseau", "Réseau Nord", p.text, p),
                   ui::row(pill("BROUILLON", p.warning_soft, p.warning), pill("Ligne 12", p.info_soft, p.info),
                           pill("Validé", p.accent_soft, p.accent))
                       .spacing(8),
                   ui::row(action_button("check", "Enregistrer", ShowcasePressed{}, true, p),
                           action_button("plus", "Facturer les réguliers du mois", ShowcasePressed{}, false, p))
                       .spacing(8))
            .spacing(10)
            .width(ui::FillPortion(2));

    ui::Column list = ui::column().spacing(6).width(Fill);
    // Each entry holds line, trip, hours and route, in the order the cells are pushed below; a new
    // row must give all four, since a missing one would be a null pointer.
    const char* rows[][4] = {{"12", "1204", "06:10 – 07:02", "Gare routière → Zone d'activités"},
                             {"12", "1206", "06:40 – 07:32", "Gare routière → Zone d'activités"},
                             {"4", "402", "07:05 – 07:48", "Hôpital → Lycée Jean-Moulin"},
                             {"4", "404", "07:35 – 08:18", "Hôpital → Lycée Jean-Moulin"},
                             {"31", "3101", "08:00 – 08:55", "Mairie → Aéroport"},
                             {"31", "3103", "09:00 – 09:55", "Mairie → Aéroport"},
                             {"7", "710", "11:20 – 11:58", "Centre → Campus"},
                             {"7", "712", "12:20 – 12:58", "Centre → Campus"}};
    for (const auto& r : rows) {
        // The widths 70, 90 and 120, the spacing of 10 and the left padding of 12 repeat those of
        // the table header, so in both the first four columns start at 12, 92, 192 and 322. Change
        // them in both places together.
        list.push(ui::row(ui::Element(block_text(r[0], 12, p.text).width(ui::Fixed(70))),
                          ui::Element(block_text(r[1], 12, p.text).width(ui::Fixed(90))),
                          ui::Element(block_text(r[2], 12, p.text_muted).width(ui::Fixed(120))),
                          ui::Element(block_text(r[3], 12, p.text).width(Fill)))
                      .spacing(10)
                      .padding({0, 24, 0, 12}));
    }
    // The list's default Shrink height is replaced by 150. Eight single-line rows of 12 × 1.3 plus
    // seven gaps of 6 come to about 167, so the list overflows and its scrolling can be seen.
    ui::Element table =
        ui::column(section_title("File À traiter", "Priorités du jour : remplacements rapides et conflits en direct", p),
                   table_header_row({{"Ligne", ui::Fixed(70)},
                                     {"Course", ui::Fixed(90)},
                                     {"Horaires", ui::Fixed(120)},
                                     {"Trajet", Fill},
                                     {"Service agent", ui::Fixed(160)}},
                                    p),
                   ui::Element(scrollable_column(std::move(list), p).height(ui::Fixed(150))))
            .spacing(10)
            .width(ui::FillPortion(3));

    // Fill in both directions gives this card the height left over by the blocks above it, which
    // lets the centring inside empty_state show.
    ui::Element empty = ui::container(empty_state("bus", "Journées véhicules (voiturage)",
                                                  "Sélectionnez un réseau dans la barre du haut pour afficher les "
                                                  "journées véhicules.",
                                                  p))
                            .width(Fill)
                            .height(Fill)
                            .style(theme::raised_card_style(p));

    // The pieces are moved in, so kpis, form, table, icons and empty must not be used after this
    // statement. The column's Fill height is what leaves the last block some room to take.
    ui::Element page = ui::column(section_title("Éléments communs", "Blocs de construction des écrans", p),
                                  std::move(kpis), ui::row(std::move(form), std::move(table)).spacing(24).width(Fill),
                                  ui::Element(scrollable_row(std::move(icons), p)), std::move(empty))
                           .spacing(18)
                           .width(Fill)
                           .height(Fill);
    return ui::container(std::move(page)).padding(24).width(Fill).height(Fill).style(theme::page_style(p));
}

}  // namespace melvora::views
