#pragma once
// A demo server on a free port with a client logged in to it, and its log kept for the checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "api/api_client.hpp"
#include "api/calls.hpp"
#include "demo_server.hpp"
#include "json/value.hpp"
#include "text/service_calendar.hpp"
#include "util/dates.hpp"

namespace demo_test {

/// Today, or the next day after it the demo network runs its weekday or Saturday trips on (not a
/// Sunday, not a public holiday): what the demo's day holds depends on the day asked.
inline melvora::Date a_running_day(melvora::Date d = melvora::today_local()) {
    using melvora::Date;
    for (int guard = 0; guard < 14; ++guard) {
        const auto days = d.days_since_epoch();
        const bool sunday = ((days % 7 + 7 + 3) % 7) == 6;  // 1970-01-01 was a Thursday
        const auto holidays = melvora::text::french_public_holidays(d.year);
        const bool holiday = std::find(holidays.begin(), holidays.end(), d) != holidays.end();
        if (!sunday && !holiday) return d;
        d = Date::from_days_since_epoch(days + 1);
    }
    return d;
}

inline melvora::api::TransportOptions quick(const std::string& roots = {}) {
    melvora::api::TransportOptions o;
    o.connect_timeout = std::chrono::milliseconds(10000);
    o.total_timeout = std::chrono::milliseconds(30000);
    o.extra_roots_pem = roots;
    return o;
}

inline melvora::json::Value login_body(const std::string& user, const std::string& password) {
    melvora::json::Value::Object o;
    o["username"] = user;
    o["password"] = password;
    o["forceTakeover"] = false;
    return o;
}

/// The token of a successful login, or the error text.
inline melvora::api::ApiResult<std::string> log_in(melvora::api::ApiClient& client, const std::string& user,
                                                   const std::string& password) {
    auto reply = melvora::api::post_json<melvora::json::Value>(client, "api/auth/login", login_body(user, password));
    if (!reply) return melvora::failure(std::move(reply).error());
    const auto& o = *reply->get_if<melvora::json::Value::Object>();
    return *o.at("token").get_if<std::string>();
}

struct Demo {
    std::ostringstream log;
    melvora::demo::DemoServer server;
    std::shared_ptr<melvora::api::ApiClient> client;

    explicit Demo(const std::string& user = "demo", bool tls = false)
        : server(melvora::demo::ServerOptions{0, tls, std::nullopt, &log, std::nullopt}),
          client(melvora::api::ApiClient::create(server.url(), quick(server.certificate_pem()))) {
        auto token = log_in(*client, user, user);
        EXPECT_TRUE(static_cast<bool>(token));
        if (token) client->set_token(*token);
    }
};

}  // namespace demo_test
