// Expansion of update packages: what is written, and the archives refused before anything is.
#include "updater/archive.hpp"
#include "updater_test_support.hpp"

namespace melvora::updater {
namespace {

using test::make_zip;
using test::read_text;
using test::TempFolder;
using test::write_text;
using test::ZipEntry;
namespace fs = std::filesystem;

// Writes the bytes as a package file and expands them into work/extracted. The target is created
// first, so a refusal can be checked with fs::is_empty, and it sits two levels deep, so an
// escaping entry would land inside the temporary folder where the test can look for it.
std::optional<ExpandFailure> expand(const TempFolder& t, const std::string& zip_bytes,
                                    std::uint64_t limit = kMaxExpandedBytes) {
    write_text(t.path / "package.zip", zip_bytes);
    fs::create_directories(t.path / "work" / "extracted");
    return expand_archive(t.path / "package.zip", t.path / "work" / "extracted", limit);
}

TEST(Archive, ExpandsFilesFoldersAndRunRights) {
    TempFolder t;
    const auto failure = expand(t, make_zip({{"melvora", "#!/bin/sh\n", ZipEntry::Kind::File, 0755},
                                             {"share/", "", ZipEntry::Kind::Folder, 0755},
                                             {"share/notes.txt", "v2", ZipEntry::Kind::File, 0644}}));
    ASSERT_FALSE(failure) << failure->reason;
    const fs::path out = t.path / "work" / "extracted";
    EXPECT_EQ(read_text(out / "melvora"), "#!/bin/sh\n");
    EXPECT_EQ(read_text(out / "share" / "notes.txt"), "v2");
    // The rights come from the modes stored in the archive: 0755 keeps the owner's execute bit and
    // 0644 has none. Losing the first would leave the unpacked program unable to start.
    EXPECT_NE(fs::status(out / "melvora").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(fs::status(out / "share" / "notes.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST(Archive, RefusesEntriesThatLeaveTheFolderBeforeWritingAnything) {
    struct Case {
        const char* what;
        ZipEntry bad;
        const char* reason;
    };
    // Backslashes count as separators and a drive prefix counts as absolute, even on a system
    // where both are ordinary characters in a file name. The reason quotes the entry name exactly
    // as the archive gives it.
    const Case cases[] = {
        {"parent step", {"../evil", "x"}, "chemin hors du dossier « ../evil »"},
        {"parent step inside", {"a/../../evil", "x"}, "chemin hors du dossier « a/../../evil »"},
        {"backslash parent step", {"a\\..\\..\\evil", "x"}, "chemin hors du dossier « a\\..\\..\\evil »"},
        {"absolute", {"/tmp/evil", "x"}, "chemin absolu « /tmp/evil »"},
        {"drive", {"C:evil", "x"}, "chemin absolu « C:evil »"},
        {"link", {"melvora-link", "/etc/passwd", ZipEntry::Kind::Link, 0777}, "lien « melvora-link »"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder t;
        // The harmless entry comes first: it must not be written either.
        const auto failure = expand(t, make_zip({{"first.txt", "1"}, c.bad}));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, ExpandFailure::Kind::Refused);
        EXPECT_EQ(failure->reason, c.reason);
        EXPECT_TRUE(fs::is_empty(t.path / "work" / "extracted"));
        // From work/extracted, "../evil" resolves to work/evil, and so does "a/../../evil",
        // because its first step up only cancels "a". The next check covers one level higher.
        EXPECT_FALSE(fs::exists(t.path / "work" / "evil"));
        EXPECT_FALSE(fs::exists(t.path / "evil"));
    }
}

TEST(Archive, NamesAcceptedAndRefused) {
    // The function returns a refusal reason, so a false result means the name is accepted.
    EXPECT_FALSE(refused_entry_name("melvora"));
    EXPECT_FALSE(refused_entry_name("a/b/c.txt"));
    EXPECT_FALSE(refused_entry_name("a/..b/c"));  // a name that only starts with two dots
    EXPECT_FALSE(refused_entry_name("./melvora"));
    EXPECT_TRUE(refused_entry_name(""));
    EXPECT_TRUE(refused_entry_name(".."));
    // This never climbs above the target, yet it is refused: a ".." step is rejected wherever it
    // stands, not only when the resolved path escapes.
    EXPECT_TRUE(refused_entry_name("a/.."));
    EXPECT_TRUE(refused_entry_name("\\evil"));
    // A colon is refused beyond the drive position too; on NTFS this form names an alternate data
    // stream of file.txt.
    EXPECT_TRUE(refused_entry_name("file.txt:Zone.Identifier"));
}

TEST(Archive, StopsPastTheSizeLimit) {
    {
        // Headers that announce 1.5 GiB in two entries, though the file is a few hundred bytes.
        TempFolder t;
        // Each entry declares 0x30000000 bytes, or 768 MiB, which is under the limit alone. Only
        // the running total of 1536 MiB passes 1024 MiB, so the sizes have to be added up.
        const auto failure = expand(t, test::zip_declaring_sizes({0x30000000u, 0x30000000u}));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason, "contenu de plus de 1 Gio");
        EXPECT_TRUE(fs::is_empty(t.path / "work" / "extracted"));
    }
    {
        // One entry declaring more than the whole allowance.
        TempFolder t;
        // 0xF0000000 bytes is 3.75 GiB, close to the top of an unsigned 32-bit size, so this
        // single entry exceeds the limit by itself.
        const auto failure = expand(t, test::zip_declaring_sizes({0xF0000000u}));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason, "contenu de plus de 1 Gio");
    }
    {
        // Exactly at a (small) limit passes, one byte more does not.
        TempFolder t;
        // 4 + 4 = 8 bytes equals the limit and passes; 4 + 5 = 9 in the second archive does not.
        // The limit is inclusive.
        EXPECT_FALSE(expand(t, make_zip({{"a", "1234"}, {"b", "5678"}}), 8));
        TempFolder u;
        EXPECT_TRUE(expand(u, make_zip({{"a", "1234"}, {"b", "56789"}}), 8));
    }
}

TEST(Archive, DamagedArchiveIsRefused) {
    TempFolder t;
    // The text opens with the signature of a zip local file header but has no central directory,
    // so checking the first bytes alone would not catch it. Only a non-empty reason is required,
    // not its wording.
    const auto failure = expand(t, "PK\x03\x04 not really a zip");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ExpandFailure::Kind::Refused);
    EXPECT_FALSE(failure->reason.empty());
}

}  // namespace
}  // namespace melvora::updater
