#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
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
/// The deletion of the network it was asked for.
struct DeleteNetwork {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("map.delete-network", id); }
};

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

template <class T>
    requires is_alternative_v<T, NavigationMessage>
struct message_group_of<T> : group_member<T, NavigationMessage, MessageGroup::Navigation> {};

struct App;
class Task;
/// The update step of this group, in `app/update/update_navigation.cpp`.
Task update_navigation(App& app, Message m);

}  // namespace melvora::app
