/*
 * Fills the two UiPalette values that views and styles are built from. Each function returns a
 * fresh aggregate and keeps no state, so a theme change means building another palette and then
 * the styles made from it.
 */
#include "theme/palette.hpp"

namespace melvora::theme {

namespace {
constexpr Color hex(std::uint32_t rgb) { return Color::hex(rgb); }
}  // namespace

UiPalette light_palette() {
    // Values go in by position, in UiPalette's field order. All 23 share one type, so a swapped
    // pair still compiles.
    return {hex(0xF3F5F9), hex(0xFFFFFF), hex(0xFFFFFF), hex(0xFFFFFF), hex(0xF7F9FC), hex(0xEAEFF6),
            hex(0xD8DFEA), hex(0xE9EDF4), hex(0x101623), hex(0x4E5B72), hex(0x7C889E), hex(0x058A5E),
            hex(0x047852), hex(0xE3F8F0), hex(0xFFFFFF), hex(0xD62F3F), hex(0xFDECEE), hex(0xB86D00),
            hex(0xFEF5E4), hex(0x1565C0), hex(0xE7F2FE), hex(0x6D42E0), hex(0xF1ECFE), false};
}

UiPalette dark_palette() {
    return {hex(0x0B0E14), hex(0x0F131B), hex(0x0F131B), hex(0x141924), hex(0x1A2130), hex(0x222B3E),
            hex(0x263044), hex(0x1C2333), hex(0xF2F5FA), hex(0x9AA6BC), hex(0x636F85), hex(0x12D696),
            hex(0x23E8A8), hex(0x0E2B25), hex(0x061A14), hex(0xF25C69), hex(0x2B141A), hex(0xF5A623),
            hex(0x2B2010), hex(0x4DA3FF), hex(0x122238), hex(0xA78BFA), hex(0x1E1735), true};
}

}  // namespace melvora::theme
