/*
 * Finds a sans-serif font file on the system and bakes it into an ImGui atlas once per entry of a
 * fixed size list, multiplied by the display scale. Building asks for the path first, then tries
 * for each size the system file, on Windows the embedded face, and last ImGui's own default font.
 * The resulting pointers are kept in ascending size, which the later lookup by pixel size relies
 * on.
 */
#include "ui/backend/fonts.hpp"

#include <imgui.h>
#include <imgui_freetype.h>

#include <filesystem>

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#endif

namespace melvora::ui::backend {

namespace {

// French text and the signs the screens use: Latin-1, Latin Extended-A (œ), punctuation with the
// narrow no-break space, dashes, bullet and ellipsis, the euro sign, arrows, minus sign and triangles.
const ImWchar kRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x20AC, 0x20AC, 0x2190, 0x21FF,
    0x2212, 0x2212, 0x25A0, 0x25FF, 0,
};

#ifdef _WIN32
// DejaVu Sans, built into the Windows program for workstations without Segoe UI (and Wine).
extern "C" const unsigned char melvora_embedded_sans[];
extern "C" const unsigned char melvora_embedded_sans_end[];

ImFont* add_embedded_face(ImFontAtlas& atlas, float size_px, ImFontConfig cfg) {
    cfg.FontDataOwnedByAtlas = false;
    // The two symbols mark the first byte and one past the last, so their difference is the
    // length. The array is static data, hence the atlas is told above not to free it.
    const int bytes = static_cast<int>(melvora_embedded_sans_end - melvora_embedded_sans);
    return atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(melvora_embedded_sans), bytes, size_px, &cfg,
                                      kRanges);
}
#endif

}  // namespace

std::string system_sans_serif_path() {
#ifdef _WIN32
    const char* windir = std::getenv("WINDIR");
    std::filesystem::path p = std::filesystem::path(windir ? windir : "C:\\Windows") / "Fonts" / "segoeui.ttf";
    return std::filesystem::exists(p) ? p.string() : std::string();
#else
    std::string out;
    if (FcInit() == FcFalse) return out;
    // Fontconfig expects both substitutions on the pattern before the match; the match is then the
    // closest installed face, not necessarily one of that name.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:style=Book"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            // The string belongs to `match`, so it is copied before the pattern is destroyed.
            out = reinterpret_cast<const char*>(file);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    if (out.empty() && std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
        out = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    }
    return out;
#endif
}

const std::vector<float>& baked_sizes() {
    static const std::vector<float> sizes{9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 32};
    return sizes;
}

bool FontSet::build(ImFontAtlas& atlas, float scale) {
    // Clearing the atlas destroys its fonts, so the pointers kept from an earlier build must go
    // with it.
    atlas.Clear();
    fonts_.clear();
    scale_ = scale;
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;
    const std::string path = system_sans_serif_path();
    system_face_ = !path.empty();
    for (float size : baked_sizes()) {
        ImFontConfig cfg;
        cfg.OversampleH = 1;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = true;
        ImFont* f = nullptr;
        // ImGui keeps the pointer to the ranges until the atlas is built, which is why they are a
        // static array.
        if (system_face_) f = atlas.AddFontFromFileTTF(path.c_str(), size * scale, &cfg, kRanges);
#ifdef _WIN32
        if (f == nullptr) f = add_embedded_face(atlas, size * scale, cfg);
#endif
        if (f == nullptr) {
            cfg.SizePixels = size * scale;
            f = atlas.AddFontDefault(&cfg);
            system_face_ = false;
        }
        fonts_.push_back(f);
    }
    return atlas.Build();
}

ImFont* FontSet::pick(float device_px) const {
    if (fonts_.empty()) return nullptr;
    // At scale 1.5 the sizes are 13.5, 15, 16.5 and so on, so 16 gives 16.5; above 48 the largest
    // is used. The 0.01 absorbs rounding in size times scale.
    for (ImFont* f : fonts_) {
        if (f->FontSize >= device_px - 0.01f) return f;
    }
    return fonts_.back();
}

}  // namespace melvora::ui::backend
