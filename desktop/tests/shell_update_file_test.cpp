/*
 * Checks how the updater chooses one package from the list of files offered by a server. File
 * names are written as patterns and completed with this build's system and flavour words, so the
 * same tables hold on either system. The first test goes through the whole choice with
 * pick_update_file, and the second exercises the single filter step that looks for the next
 * suitable entry.
 */
#include "updater/update_file.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace melvora::updater {
namespace {

// The other system's word: its packages are never this computer's.
constexpr std::string_view kOtherSystem = kPackageSystemWord == "linux" ? "windows" : "linux";

/// `pattern` with "{os}" replaced by this system's word, "{other}" by the other one's and
/// "{flavour}" by this build line's word.
std::string named(std::string pattern) {
    const std::pair<std::string_view, std::string_view> marks[] = {
        {"{os}", kPackageSystemWord}, {"{other}", kOtherSystem}, {"{flavour}", kPackageFlavourWord}};
    // On Linux, "setup-{os}-x64.zip" becomes "setup-linux-x64.zip". Each search restarts from the
    // beginning, which ends only because no replacement word contains a mark.
    for (const auto& [mark, word] : marks) {
        for (std::size_t at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark))
            pattern.replace(at, mark.size(), word);
    }
    return pattern;
}

std::string upper(std::string s) {
    // toupper is undefined for negative values other than EOF, so each char goes through unsigned
    // char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A candidate must end with .zip in either case and name this system. Entries with x64 are taken
// first, and others only if there are none. The flavour word decides only among the entries of
// that pass, so an arm64 package with the flavour loses to a plain x64 one.
TEST(UpdateFile, PicksThePackageOfThisComputer) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        // Where several entries qualify equally, the first in the server's order is expected.
        int chosen;  // index into names, -1 for none
    };
    const std::vector<Case> cases = {
        {"empty list", {}, -1},
        {"capitals", {upper(named("setup-{os}-x64.zip"))}, 0},
        {"not ending with .zip", {named("setup-{os}-x64.zip.sha256")}, -1},
        {"other system or no system word", {named("setup-{other}-x64.zip"), "setup-win64.zip", "setup-x64.zip"}, -1},
        {"strict pass keeps x64 only", {named("setup-{os}-arm64.zip"), named("setup-{os}-x64.zip")}, 1},
        {"loose pass without x64", {named("setup-{os}-arm64.zip")}, 0},
        {"loose pass keeps server order", {named("a-{os}-arm64.zip"), named("b-{os}-ia32.zip")}, 0},
        {"x64 inside a longer token", {named("setup-{os}-x64v2.zip")}, 0},
        {"flavour preferred, second", {named("a-{os}-x64.zip"), named("b-{os}-x64-{flavour}.zip")}, 1},
        {"flavour in both, first", {named("a-{os}-x64-{flavour}.zip"), named("b-{os}-x64-{flavour}.zip")}, 0},
        {"flavour in none, first strict", {named("a-{os}-x64.zip"), named("b-{os}-x64.zip")}, 0},
        {"flavour outside the strict pass is not preferred",
         {named("a-{os}-arm64-{flavour}.zip"), named("b-{os}-x64.zip")}, 1},
        {"flavour in capitals", {named("a-{os}-x64.zip"), upper(named("b-{os}-x64-{flavour}.zip"))}, 1},
        {"non-zip entries skipped", {named("notes-{os}-x64.txt"), named("setup-{os}-x64.ZIP")}, 1},
    };
    for (const Case& c : cases) {
        std::vector<UpdateFileDto> files;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            UpdateFileDto f;
            f.name = c.names[i];
            // The URL and size are derived from the position, so returning fields of the wrong
            // entry shows even when names are alike: entry 1 has "/files/1" and 1001.
            f.url = "/files/" + std::to_string(i);
            f.size = static_cast<std::int64_t>(1000 + i);
            // Only even positions get a checksum, so the comparison below also covers an entry
            // without one.
            if (i % 2 == 0) f.sha256 = "ab" + std::to_string(i);
            files.push_back(f);
        }
        // Kept to show that choosing a package neither reorders nor renames the caller's list.
        const std::vector<UpdateFileDto> before = files;
        const auto picked = pick_update_file(files);
        if (c.chosen < 0) {
            EXPECT_FALSE(picked.has_value()) << c.what;
        } else {
            ASSERT_TRUE(picked.has_value()) << c.what;
            const UpdateFileDto& want = files[static_cast<std::size_t>(c.chosen)];
            EXPECT_EQ(picked->name, want.name) << c.what;
            EXPECT_EQ(picked->url, want.url) << c.what;
            EXPECT_EQ(picked->size, want.size) << c.what;
            EXPECT_EQ(picked->sha256, want.sha256) << c.what;
        }
        ASSERT_EQ(files.size(), before.size());
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].name, before[i].name) << c.what;
    }
}

TEST(UpdateFile, FilterStepFindsTheNextQualifyingEntry) {
    std::vector<UpdateFileDto> files(4);
    files[0].name = named("a-{os}-arm64.zip");
    files[1].name = named("b-{os}-x64.zip");
    files[2].name = "c.zip";
    files[3].name = named("D-{os}-X64.ZIP");
    // The filter works on a view, so the calls below pass parts of the list without copying it.
    const std::span<const UpdateFileDto> all(files);
    // The result is a position counted from the start of the given span: entry 0 is skipped for
    // its arm64, entry 1 matches.
    EXPECT_EQ(update_package_filter_next(all, kPackageSystemWord, "x64"), 1u);
    // Counted from the new start: "c.zip" is 0 and the capitalised entry is 1, although it is
    // entry 3 of the whole list.
    EXPECT_EQ(update_package_filter_next(all.subspan(2), kPackageSystemWord, "x64"), 1u);
    EXPECT_EQ(update_package_filter_next(all.subspan(4), kPackageSystemWord, "x64"), 0u);  // end of the list
    // With no match the result is the length of the span, 1 here, so a caller must compare it with
    // the length before using it as an index.
    EXPECT_EQ(update_package_filter_next(all.subspan(2, 1), kPackageSystemWord, "x64"), 1u);
}

}  // namespace
}  // namespace melvora::updater
