#pragma once
/// The one failure value of every server call, with the French text the user reads.

#include <optional>
#include <string>

#include "util/result.hpp"

namespace melvora::api {

struct ApiError {
    /// The kinds, in this order; `ApiError::Unreachable` and `ApiError::BadJson` carry a cause,
    /// the others the server's message.
    enum Kind {
        Unreachable,
        SessionExpired,
        SessionConflict,
        Maintenance,
        UpdateRequired,
        EditConflict,
        Server,
        BadJson,
    };

    Kind kind = Server;
    /// The cause (Unreachable, BadJson) or the message (every other kind).
    std::string message;
    /// SessionConflict only: the server lets this client take the session over.
    bool canTakeover = false;
    /// SessionConflict only: the device that holds the session, when the server names it.
    std::optional<std::string> activeDevice;

    static ApiError unreachable(std::string cause) { return of(Unreachable, std::move(cause)); }
    static ApiError bad_json(std::string cause) { return of(BadJson, std::move(cause)); }
    static ApiError of(Kind kind, std::string message) { return {kind, std::move(message), false, std::nullopt}; }
    /// A reply larger than the memory holds (an allocation failed while it was read).
    static ApiError out_of_memory() {
        return of(Server, "Réponse du serveur trop volumineuse : la mémoire manque pour la lire.");
    }
    static ApiError session_conflict(std::string message, bool can_takeover,
                                     std::optional<std::string> active_device) {
        return {SessionConflict, std::move(message), can_takeover, std::move(active_device)};
    }

    /// The text shown to the user: the message or cause inserted unchanged.
    std::string fmt() const;

    friend bool operator==(const ApiError&, const ApiError&) = default;
};

/// The result of a server call.
template <class T>
using ApiResult = Result<T, ApiError>;

}  // namespace melvora::api
