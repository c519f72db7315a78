#pragma once
// Helpers of the updater tests: a fresh folder per test, zip archives made with libzip, and
// archives whose headers are written by hand (sizes that no real file has).

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace melvora::updater::test {

namespace fs = std::filesystem;

/// A folder removed when the test ends.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "melvora-updater-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

/// The SHA-256 digest of `bytes` in lower-case hexadecimal.
inline std::string sha256_hex(const std::string& bytes) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
    std::string out;
    char buf[3];
    for (unsigned char c : d) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

inline std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

/// One entry of an archive made with libzip: a file with its Unix rights, a folder, or a link.
struct ZipEntry {
    enum class Kind { File, Folder, Link };
    std::string name;
    std::string content;  ///< the file's bytes, or the link's target
    Kind kind = Kind::File;
    std::uint32_t mode = 0644;
};

/// The archive's bytes.
inline std::string make_zip(const std::vector<ZipEntry>& entries) {
    TempFolder t;
    const fs::path file = t.path / "a.zip";
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    if (!z) return {};
    for (const ZipEntry& e : entries) {
        zip_int64_t i = -1;
        std::uint32_t type = 0100000;
        if (e.kind == ZipEntry::Kind::Folder) {
            i = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            type = 0040000;
        } else {
            zip_source_t* src = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
            i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (e.kind == ZipEntry::Kind::Link) type = 0120000;
        }
        EXPECT_GE(i, 0) << e.name << ": " << zip_strerror(z);
        if (i >= 0) {
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, (type | e.mode) << 16);
        }
    }
    EXPECT_EQ(zip_close(z), 0);
    return read_text(file);
}

/// An archive of stored entries whose headers declare `declared` bytes each, though each holds
/// only a few: what a crafted archive announces without being that large.
inline std::string zip_declaring_sizes(const std::vector<std::uint32_t>& declared) {
    std::string out, central;
    auto u16 = [](std::string& s, std::uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, static_cast<std::uint16_t>(v & 0xffff));
        u16(s, static_cast<std::uint16_t>(v >> 16));
    };
    const std::string data = "abc";
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const std::string name = "part" + std::to_string(i) + ".bin";
        const auto offset = static_cast<std::uint32_t>(out.size());
        u32(out, 0x04034b50);
        u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0);
        u32(out, 0), u32(out, declared[i]), u32(out, declared[i]);
        u16(out, static_cast<std::uint16_t>(name.size())), u16(out, 0);
        out += name + data;
        u32(central, 0x02014b50);
        u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, 0), u32(central, declared[i]), u32(central, declared[i]);
        u16(central, static_cast<std::uint16_t>(name.size())), u16(central, 0), u16(central, 0);
        u16(central, 0), u16(central, 0), u32(central, 0), u32(central, offset);
        central += name;
    }
    const auto central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0);
    u16(out, static_cast<std::uint16_t>(declared.size())), u16(out, static_cast<std::uint16_t>(declared.size()));
    u32(out, static_cast<std::uint32_t>(central.size())), u32(out, central_offset);
    u16(out, 0);
    return out;
}

}  // namespace melvora::updater::test
