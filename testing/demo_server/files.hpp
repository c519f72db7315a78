#pragma once
// Small valid files for the downloads: a one-page PDF of text lines, a stored (uncompressed) ZIP
// archive, CSV text and a map tile.

#include <string>
#include <utility>
#include <vector>

namespace melvora::demo {

/// A one-page A4 PDF: the title in bold, then the lines.
std::string make_pdf(const std::string& title, const std::vector<std::string>& lines);
/// A ZIP archive of the named files, stored without compression.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& files);
/// A CSV document (";" separated, as French spreadsheets expect); cells are quoted when needed.
std::string make_csv(const std::vector<std::vector<std::string>>& rows);
/// A 256 × 256 PNG tile of one plain colour.
const std::string& map_tile_png();

}  // namespace melvora::demo
