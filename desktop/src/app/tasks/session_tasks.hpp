#pragma once
/// Tasks of the session: health check, login, live feed, client status, update offer,
/// networks, map configuration and logout.

#include <memory>
#include <optional>
#include <string>

#include "api/api_client.hpp"
#include "app/message/message.hpp"
#include "app/message/payloads.hpp"
#include "app/runtime/task.hpp"

namespace melvora::app {

using Client = std::shared_ptr<api::ApiClient>;

/// "linux" or "windows": the server picks update packages by it.
[[nodiscard]] std::string login_platform();

/// A client for the address with the given transport settings (the defaults when none).
[[nodiscard]] Client make_client(const std::string& address, const std::optional<api::TransportOptions>& transport);

[[nodiscard]] Task task_health_check(std::string address, std::optional<api::TransportOptions> transport);
/// The login to `address` (the address `client` was made for); the body is wiped once sent.
[[nodiscard]] Task task_login(Client client, std::string address, std::string username, std::string password,
                              std::string device_id, std::string device_name, bool takeover);
[[nodiscard]] Task task_live_feed(Client client, std::string page, std::int64_t after, std::int64_t people);
[[nodiscard]] Task task_client_status(Client client);
[[nodiscard]] Task task_update_offer(Client client);
/// The self-update job for the offer, its one outcome as `UpdateDownloaded`.
[[nodiscard]] Task task_update_download(Client client, UpdateInfoDto offer);
[[nodiscard]] Task task_load_networks(Client client);
[[nodiscard]] Task task_load_map_config(Client client);
/// The leave notice of the live feed and the logout request, detached.
[[nodiscard]] Task task_logout(Client client);


}  // namespace melvora::app
