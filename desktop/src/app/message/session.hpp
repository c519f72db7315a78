#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

struct ServerUrlChanged {
    std::string text;
};
struct ServerPresetChosen {
    std::string text;
};
struct UsernameChanged {
    std::string text;
};
struct PasswordChanged {
    std::string text;
};
struct TestConnection {};
struct ConnectionTested {
    ConnectionTest test;
    /// The server address tested: the tests of two addresses are not ordered against each other.
    std::string address;
    [[nodiscard]] std::string channel_key() const { return address; }
};
struct Login {};
struct LoginTakeover {};
struct CancelSessionConflict {};
struct LoginResult {
    api::ApiResult<LoginResponse> result;
    /// The server address the login was sent to.
    std::string address;
};
struct Logout {};
struct Tick {};
struct LiveLoaded {
    api::ApiResult<std::optional<LiveStateDto>> result;
};
struct ClientStatusLoaded {
    api::ApiResult<ClientStatusDto> result;
};
struct CheckForUpdates {};
struct UpdateOfferLoaded {
    api::ApiResult<std::optional<UpdateInfoDto>> result;
};
struct ShowUpdateDialog {};
struct CloseUpdateDialog {};
struct DismissUpdateBadge {};
struct InstallUpdate {};
struct UpdateDownloaded {
    static constexpr bool kUnordered = true;
    UpdateOutcome outcome;
};
struct OpenDownloadPage {};
/// The window closes although writes still wait to be sent: the user said so.
struct CloseWithWaitingWrites {};

/// The 23 messages of this group, in declaration order.
using SessionMessage = std::variant<
    ServerUrlChanged,
    ServerPresetChosen,
    UsernameChanged,
    PasswordChanged,
    TestConnection,
    ConnectionTested,
    Login,
    LoginTakeover,
    CancelSessionConflict,
    LoginResult,
    Logout,
    Tick,
    LiveLoaded,
    ClientStatusLoaded,
    CheckForUpdates,
    UpdateOfferLoaded,
    ShowUpdateDialog,
    CloseUpdateDialog,
    DismissUpdateBadge,
    InstallUpdate,
    UpdateDownloaded,
    OpenDownloadPage,
    CloseWithWaitingWrites>;

template <class T>
    requires is_alternative_v<T, SessionMessage>
struct message_group_of<T> : group_member<T, SessionMessage, MessageGroup::Session> {};

struct App;
class Task;
/// The update step of this group, in `app/update/update_session.cpp`.
Task update_session(App& app, Message m);

}  // namespace melvora::app
