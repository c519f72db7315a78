/*
 * Builds the jobs of a session, from testing an address and logging in to the live feed, updates
 * and logout. Calling a task function sends nothing: it moves its arguments into a closure, which
 * talks to the server when the job runs and wraps the outcome, good or bad, in a message. The jobs
 * share one client through a counted pointer, and the token that the login stores on it is seen by
 * every holder of that handle. The health check builds a client of its own, and the logout returns
 * no message.
 */
#include "app/tasks/session_tasks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/results.hpp"
#include "app/message/session.hpp"

#include "api/calls.hpp"
#include "api/check_response.hpp"
#include "api/endpoints/network.hpp"
#include "api/endpoints/paths.hpp"
#include "api/endpoints/session.hpp"
#include "app/message/session_records.hpp"
#include "app/tasks/task_log.hpp"
#include "updater/self_update.hpp"
#include "util/secret.hpp"
#include "version.hpp"

namespace melvora::app {

// The choice is made when the program is compiled: a build without _WIN32 reports "linux".
std::string login_platform() {
#ifdef _WIN32
    return "windows";
#else
    return "linux";
#endif
}

Client make_client(const std::string& address, const std::optional<api::TransportOptions>& transport) {
    return transport ? api::ApiClient::create(address, *transport) : api::ApiClient::create(address);
}

// The address travels in the result on success and failure alike, so the receiver can tell which
// address was tested. A throwaway client is used, which leaves the session's client and its token
// alone.
Task task_health_check(std::string address, std::optional<api::TransportOptions> transport) {
    return job("task_health_check", [address = std::move(address), transport = std::move(transport)]() -> Message {
        api::TransportOptions options = transport.value_or(api::TransportOptions{});
        Client client = api::ApiClient::create(address, options);
        api::Request req = api::detail::prepare(*client, "GET", "api/health");
        // A short limit of five seconds for this request only, so that an address that never
        // answers ends the test soon.
        req.timeout = std::chrono::seconds(5);
        auto reply = api::detail::send_checked(*client, req);
        if (!reply) return ConnectionTested{ConnectionTest::failed(reply.error().fmt()), address};
        auto health = api::decode_json<HealthResponse>(*reply);
        if (!health) return ConnectionTested{ConnectionTest::failed(health.error().fmt()), address};
        // The version is optional in the reply; a server that leaves it out still counts as online
        // and shows "ok".
        return ConnectionTested{ConnectionTest::online(health->version.value_or("ok")), address};
    });
}

namespace {

/// Room for the login body however its texts are escaped (at most six characters each).
std::size_t longest_login_body(const LoginRequest& b) {
    std::size_t texts = b.username.size() + b.password.size();
    for (const auto* t : {&b.clientVersion, &b.deviceId, &b.deviceName, &b.platform})
        if (*t) texts += (*t)->size();
    return 6 * texts + 256;
}

}  // namespace

Task task_login(Client client, std::string address, std::string username, std::string password, std::string device_id,
                std::string device_name, bool takeover) {
    LoginRequest body{std::move(username), std::move(password), std::string(kClientVersion), std::move(device_id),
                      std::move(device_name), login_platform(), takeover};
    // The closure is mutable because it wipes its own copy of the password and stores the token
    // through the handle it holds.
    return job("task_login", [client = std::move(client), address = std::move(address),
                              body = std::move(body)]() mutable -> Message {
        // The size must be worked out while the password is still in the body, hence before the
        // wipe below.
        api::Request req = api::with_secret_json_body(api::detail::prepare(*client, "POST", "api/auth/login"), body,
                                                      longest_login_body(body));
        wipe_secret(body.password);
        req.secret_reply = true;
        auto reply = api::detail::send_checked(*client, req);
        // Done before the reply is looked at, so that a failed login wipes the request text too.
        if (req.body) wipe_secret(*req.body);
        if (!reply) return LoginResult{failure(std::move(reply).error()), address};
        auto decoded = api::decode_json<LoginResponse>(*reply);
        // The raw reply holds the token, so it is wiped whether or not decoding worked.
        wipe_secret(reply->body);
        if (!decoded) {
            // A decoding error is replaced by a fixed text, which keeps the decoder's own wording,
            // and anything it might quote from the reply, out of the message.
            if (decoded.error().kind == api::ApiError::BadJson)
                return LoginResult{failure(api::ApiError::bad_json("error decoding response body")), address};
            return LoginResult{failure(std::move(decoded).error()), address};
        }
        // Must come before the return, which moves the decoded reply away.
        client->set_token(decoded->token.str());
        return LoginResult{std::move(*decoded), address};
    });
}

Task task_live_feed(Client client, std::string page, std::int64_t after, std::int64_t people) {
    return job("task_live_feed", [client = std::move(client), page = std::move(page), after, people]() -> Message {
        std::string path = "api/live?session=" + api::percent_encode(client->session_id()) + "&after=" +
                           std::to_string(after) + "&people=" + std::to_string(people) + "&page=" +
                           api::percent_encode(page);
        api::Request req = client->authorize(api::detail::prepare(*client, "GET", path));
        req.timeout = std::chrono::seconds(35);
        // Sent without the usual status check, because the statuses are sorted by hand below.
        auto reply = client->send(req);
        if (!reply) return LiveLoaded{failure(std::move(reply).error())};
        const auto status = reply->status;
        // Only these two statuses go through the shared check, which can turn them into an error.
        // Other statuses outside 200 to 299, such as 404 or 500, give an empty state and no error.
        if (status == 401 || status == 503) {
            auto checked = api::check_response(*client, std::move(*reply));
            if (!checked) return LiveLoaded{failure(std::move(checked).error())};
            return LiveLoaded{std::optional<LiveStateDto>{}};
        }
        if (status < 200 || status > 299) return LiveLoaded{std::optional<LiveStateDto>{}};
        auto state = api::decode_json<LiveStateDto>(*reply);
        if (!state) return LiveLoaded{failure(std::move(state).error())};
        return LiveLoaded{std::optional<LiveStateDto>(std::move(*state))};
    });
}

Task task_client_status(Client client) {
    return job("task_client_status", [client = std::move(client)]() -> Message {
        // The version is encoded because a raw plus sign in a query is commonly read as a space.
        const std::string path = "api/client/status?clientVersion=" + api::percent_encode(kClientVersion);
        return ClientStatusLoaded{api::get_json<ClientStatusDto>(*client, path)};
    });
}

Task task_update_offer(Client client) {
    return job("task_update_offer", [client = std::move(client)]() -> Message {
        const std::string path = "api/updates/offer?clientVersion=" + api::percent_encode(kClientVersion);
        // The request is built by hand since the status is needed to tell "no offer" from a
        // record.
        auto reply = api::detail::send_checked(*client, client->authorize(api::detail::prepare(*client, "GET", path)));
        if (!reply) return UpdateOfferLoaded{failure(std::move(reply).error())};
        // Only 204 means no offer: an accepted reply without a record (empty, blank, null) is bad JSON.
        if (reply->status == 204) return UpdateOfferLoaded{std::optional<UpdateInfoDto>{}};
        auto offer = api::decode_json<UpdateInfoDto>(*reply);
        if (!offer) return UpdateOfferLoaded{failure(std::move(offer).error())};
        return UpdateOfferLoaded{std::optional<UpdateInfoDto>(std::move(*offer))};
    });
}

Task task_update_download(Client client, UpdateInfoDto offer) {
    return job("task_update_download", [client = std::move(client), offer = std::move(offer)]() -> Message {
        return UpdateDownloaded{updater::download_update(client, offer)};
    });
}

Task task_load_networks(Client client) {
    return job("task_load_networks", [client = std::move(client)]() -> Message {
        return NetworksLoaded{api::api_list_networks(*client)};
    });
}

Task task_load_map_config(Client client) {
    return job("task_load_map_config", [client = std::move(client)]() -> Message {
        return MapConfigLoaded{api::get_json<MapConfigDto>(*client, "api/map/config")};
    });
}

Task task_logout(Client client) {
    // The api prefix is needed, as this function has the same name as the one it calls.
    return detached_job("task_logout", [client = std::move(client)]() mutable { api::task_logout(std::move(client)); });
}

}  // namespace melvora::app
