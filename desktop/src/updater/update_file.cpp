/*
 * Picks one package from an offer by its name alone, in at most two passes over the list.
 * pick_update_file asks for the strict matches, then the looser ones if there were none, and pass
 * collects them by calling update_package_filter_next repeatedly. Ties keep the order of the
 * offer.
 */
#include "updater/update_file.hpp"

#include "text/case_map.hpp"

#include <string>

namespace melvora::updater {

namespace {

constexpr std::string_view kArchiveSuffix = ".zip";

// The words may stand anywhere and in either order, but must be lower case like the name.
bool qualifies(const std::string& lower, std::string_view first, std::string_view second) {
    return lower.ends_with(kArchiveSuffix) && lower.find(first) != std::string::npos &&
           lower.find(second) != std::string::npos;
}

/// The indices of `files` that qualify, in order.
std::vector<std::size_t> pass(std::span<const UpdateFileDto> files, std::string_view first, std::string_view second) {
    std::vector<std::size_t> kept;
    std::size_t start = 0;
    while (start < files.size()) {
        // The returned index counts from start. With five files and matches at 1 and 3, the second
        // call begins at 2 and returns 1, giving 3.
        const std::size_t at = start + update_package_filter_next(files.subspan(start), first, second);
        if (at >= files.size()) break;
        kept.push_back(at);
        start = at + 1;
    }
    return kept;
}

}  // namespace

std::size_t update_package_filter_next(std::span<const UpdateFileDto> files, std::string_view first,
                                       std::string_view second) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (qualifies(text::lower_case(files[i].name), first, second)) return i;
    }
    return files.size();
}

std::optional<UpdateFileDto> pick_update_file(const std::vector<UpdateFileDto>& files) {
    std::vector<std::size_t> kept = pass(files, kPackageSystemWord, kPackageArchitectureWord);
    // The loose pass leaves the architecture open: "" is contained in every name.
    if (kept.empty()) kept = pass(files, kPackageSystemWord, "");
    if (kept.empty()) return std::nullopt;
    // The build-line word is only a preference among names already kept, so it cannot bring back a
    // rejected one.
    for (const std::size_t i : kept) {
        if (text::lower_case(files[i].name).find(kPackageFlavourWord) != std::string::npos) return files[i];
    }
    return files[kept.front()];
}

}  // namespace melvora::updater
