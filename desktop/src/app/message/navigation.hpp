#pragma once
/// Messages of one group; see message.hpp for the whole enumeration.

#include "app/message/payloads.hpp"

namespace melvora::app {

struct Navigate {
    Screen screen = Screen::ControlStation;
};
struct NavigateBack {};
struct ReloadScreen {};
struct DismissToast {
    std::uint64_t id = 0;
};
struct OpenCommandPalette {};
struct CloseCommandPalette {};
struct PaletteQueryChanged {
    std::string text;
};
struct KeyPressed {
    ui::Key key = ui::Key::Unidentified;
    ui::Modifiers modifiers;
    std::string text_key;  ///< the character of a character key
};
struct PreviousDay {};
struct NextDay {};
struct Today {};
struct PreviousMonth {};
struct NextMonth {};
struct SelectNetwork {
    Uuid id;
};
struct NetworkPicked {
    NetworkChoice choice;
};
struct OpenReferenceNetwork {};
struct DeleteNetwork {};

/// The 17 messages of this group, in declaration order.
using NavigationMessage = std::variant<
    Navigate,
    NavigateBack,
    ReloadScreen,
    DismissToast,
    OpenCommandPalette,
    CloseCommandPalette,
    PaletteQueryChanged,
    KeyPressed,
    PreviousDay,
    NextDay,
    Today,
    PreviousMonth,
    NextMonth,
    SelectNetwork,
    NetworkPicked,
    OpenReferenceNetwork,
    DeleteNetwork>;

}  // namespace melvora::app
