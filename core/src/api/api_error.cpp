/*
 * Turns a failed call into the French text shown to the user, adding a lead-in for three kinds and
 * leaving the message bare for the others.
 */
#include "api/api_error.hpp"

namespace melvora::api {

std::string ApiError::fmt() const {
    switch (kind) {
        case Unreachable: return "Impossible de joindre le serveur : " + message;
        case EditConflict: return "Conflit de modification : " + message;
        case BadJson: return "Réponse JSON invalide : " + message;
        case SessionExpired:
        case SessionConflict:
        case Maintenance:
        case UpdateRequired:
        case Server: break;
    }
    return message;
}

}  // namespace melvora::api
