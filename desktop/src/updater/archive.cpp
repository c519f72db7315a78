/*
 * Checks a zip archive and expands it under a destination folder, within a byte limit.
 * expand_archive() works in two passes: the first collects an Entry per archive member and refuses
 * names, links and declared sizes, the second writes folders and files from that list. The limit
 * is applied twice, to the sizes the archive declares and to the bytes that really come out of
 * decompression. Failures are returned as values, with refused() for the archive's content and
 * io() for the destination.
 */
#include "updater/archive.hpp"

#include "platform/platform.hpp"

#include <zip.h>

#include <vector>

namespace melvora::updater {

namespace {

constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixLink = 0120000;
constexpr std::uint32_t kUnixFolder = 0040000;

ExpandFailure refused(std::string reason) { return {ExpandFailure::Kind::Refused, std::move(reason)}; }
ExpandFailure io(std::string reason) { return {ExpandFailure::Kind::Io, std::move(reason)}; }

// The text belongs to the error object, so it is copied before zip_error_fini() releases it.
std::string zip_error_text(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

// Releases the handle on every return path. zip_discard() closes without writing anything back,
// which suits an archive that is only read.
struct Archive {
    zip_t* z = nullptr;
    ~Archive() {
        if (z) zip_discard(z);
    }
};

struct Entry {
    zip_uint64_t index = 0;
    std::string name;
    bool folder = false;
    bool executable = false;
};

/// The entry's Unix file type and rights, when the archive was made on a Unix system.
std::optional<std::uint32_t> unix_mode(zip_t* z, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0) return std::nullopt;
    if (system != ZIP_OPSYS_UNIX) return std::nullopt;
    // Unix archivers keep the mode in the upper 16 bits: 0x81ED0000 gives 0100755, a regular file
    // with execute rights.
    return attributes >> 16;
}

}  // namespace

std::optional<std::string> refused_entry_name(std::string_view name) {
    if (name.empty()) return "nom vide";
    if (name.front() == '/' || name.front() == '\\') return "chemin absolu « " + std::string(name) + " »";
    if (name.find(':') != std::string_view::npos) return "chemin absolu « " + std::string(name) + " »";
    if (name.find('\0') != std::string_view::npos) return "nom invalide";
    std::size_t start = 0;
    // Compares whole components, so "a/../b" is refused while "a..b" passes. The bound includes
    // name.size(), where a trailing slash leaves one last empty component.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return "chemin hors du dossier « " + std::string(name) + " »";
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<ExpandFailure> expand_archive(const std::filesystem::path& archive,
                                            const std::filesystem::path& destination, std::uint64_t limit) {
    int code = 0;
    Archive a;
    a.z = zip_open(platform::path_text(archive).c_str(), ZIP_RDONLY, &code);
    // A failed open counts as Refused, whatever its cause.
    if (!a.z) return refused(zip_error_text(code));

    // Every entry is checked before the first byte is written.
    const zip_int64_t count = zip_get_num_entries(a.z, 0);
    std::vector<Entry> entries;
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(a.z, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            return refused(zip_strerror(a.z));
        }
        Entry e{index, st.name, false, false};
        // This also rules out the empty name, which the back() calls below depend on.
        if (auto why = refused_entry_name(e.name)) return refused(*why);
        const std::optional<std::uint32_t> mode = unix_mode(a.z, index);
        if (mode && (*mode & kUnixTypeMask) == kUnixLink) return refused("lien « " + e.name + " »");
        e.folder = e.name.back() == '/' || e.name.back() == '\\' || (mode && (*mode & kUnixTypeMask) == kUnixFolder);
        e.executable = mode && (*mode & 0111) != 0;
        if (!e.folder && (st.valid & ZIP_STAT_SIZE)) {
            // Testing the single size first keeps the sum from wrapping around on a huge declared
            // value. With a limit of 1000 and 700 already declared, an entry of 400 is refused.
            if (st.size > limit || declared + st.size > limit) return refused("contenu de plus de 1 Gio");
            declared += st.size;
        }
        entries.push_back(std::move(e));
    }

    // Counts across all entries, since a declared size may be absent or wrong.
    std::uint64_t written = 0;
    std::vector<char> buffer(64 * 1024);
    for (const Entry& e : entries) {
        const std::filesystem::path target = destination / std::filesystem::path(e.name).make_preferred();
        if (e.folder) {
            if (platform::Outcome r = platform::make_folders(target); !r.ok) return io(r.error);
            continue;
        }
        // An archive may list a file without listing its folders, so the parents are made here
        // too.
        if (platform::Outcome r = platform::make_folders(target.parent_path()); !r.ok) return io(r.error);
        zip_file_t* f = zip_fopen_index(a.z, e.index, 0);
        if (!f) return refused(zip_strerror(a.z));
        platform::OutputFile out;
        if (platform::Outcome r = out.open(target); !r.ok) {
            zip_fclose(f);
            return io(r.error);
        }
        // The zip entry handle is a raw pointer, so each exit from this loop has to close it.
        // Files written before a failure stay in the destination.
        for (;;) {
            const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
            if (n < 0) {
                std::string why = zip_error_strerror(zip_file_get_error(f));
                zip_fclose(f);
                return refused(why);
            }
            if (n == 0) break;
            written += static_cast<std::uint64_t>(n);
            // Tested before the write, so the chunk that passes the limit does not reach the disk.
            if (written > limit) {
                zip_fclose(f);
                return refused("contenu de plus de 1 Gio");
            }
            if (platform::Outcome r = out.write(std::string_view(buffer.data(), static_cast<std::size_t>(n))); !r.ok) {
                zip_fclose(f);
                return io(r.error);
            }
        }
        zip_fclose(f);
        if (platform::Outcome r = out.finish(); !r.ok) return io(r.error);
        // Execute permission is the one right carried over from the archive; the other mode bits
        // are dropped.
        if (e.executable) platform::mark_executable(target);
    }
    return std::nullopt;
}

}  // namespace melvora::updater
