#include "files.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace melvora::demo {
namespace {

std::uint32_t crc32(std::string_view data) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::string_view data) {
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put32be(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

/// UTF-8 to the PDF's Latin-1 text, escaped for a string literal.
std::string pdf_text(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = c;
        if (c >= 0xC0 && c < 0xE0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            const bool four = c >= 0xF0;
            i += four ? 3 : 2;
            cp = '?';
            if (!four && static_cast<unsigned char>(utf8[i - 1]) == 0x80 && static_cast<unsigned char>(utf8[i]) == 0x94) cp = '-';
        }
        if (cp > 0xFF) cp = '?';
        if (cp == '(' || cp == ')' || cp == '\\') out += '\\';
        out += static_cast<char>(cp);
    }
    return out;
}

}  // namespace

std::string make_pdf(const std::string& title, const std::vector<std::string>& lines) {
    std::string content = "BT /F2 16 Tf 56 790 Td (" + pdf_text(title) + ") Tj ET\n";
    int y = 760;
    for (const auto& l : lines) {
        if (y < 60) break;
        content += "BT /F1 10 Tf 56 " + std::to_string(y) + " Td (" + pdf_text(l) + ") Tj ET\n";
        y -= 15;
    }
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
    };
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto o : offsets) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", o);
        out += buf;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string make_zip(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string out, central;
    for (const auto& [name, data] : files) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        auto header = [&](std::string& to, bool local) {
            put32(to, local ? 0x04034b50u : 0x02014b50u);
            if (!local) put16(to, 20);  // made by
            put16(to, 20);              // needed
            put16(to, 0x0800);          // UTF-8 names
            put16(to, 0);               // stored
            put16(to, 0);               // time
            put16(to, 0x21);            // date: 1980-01-01
            put32(to, crc);
            put32(to, size);
            put32(to, size);
            put16(to, static_cast<std::uint32_t>(name.size()));
            put16(to, 0);
            if (!local) {
                put16(to, 0);
                put16(to, 0);
                put16(to, 0);
                put32(to, 0);
                put32(to, offset);
            }
            to += name;
        };
        header(out, true);
        out += data;
        header(central, false);
    }
    const auto central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50u);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(files.size()));
    put16(out, static_cast<std::uint32_t>(files.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, central_offset);
    put16(out, 0);
    return out;
}

std::string make_csv(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) out += ';';
            const auto& cell = row[i];
            if (cell.find_first_of(";\"\n") == std::string::npos) {
                out += cell;
                continue;
            }
            out += '"';
            for (char c : cell) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

const std::string& map_tile_png() {
    static const std::string png = [] {
        constexpr std::uint32_t side = 256;
        // Grey-level image, each row a filter byte then the pixels; one stored deflate block a row.
        std::string raw;
        for (std::uint32_t y = 0; y < side; ++y) {
            raw += '\0';
            for (std::uint32_t x = 0; x < side; ++x) raw += static_cast<char>(x % 64 == 0 || y % 64 == 0 ? 0xDC : 0xEE);
        }
        std::string z = "\x78\x01";
        for (std::size_t at = 0; at < raw.size(); at += 65535) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(65535, raw.size() - at));
            z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
            put16(z, n);
            put16(z, ~n & 0xFFFF);
            z.append(raw, at, n);
        }
        put32be(z, adler32(raw));
        auto chunk = [](std::string& out, const char* type, const std::string& data) {
            put32be(out, static_cast<std::uint32_t>(data.size()));
            std::string body = std::string(type, 4) + data;
            out += body;
            put32be(out, crc32(body));
        };
        std::string ihdr;
        put32be(ihdr, side);
        put32be(ihdr, side);
        ihdr += std::string("\x08\x00\x00\x00\x00", 5);
        std::string out = "\x89PNG\r\n\x1a\n";
        chunk(out, "IHDR", ihdr);
        chunk(out, "IDAT", z);
        chunk(out, "IEND", "");
        return out;
    }();
    return png;
}

}  // namespace melvora::demo
