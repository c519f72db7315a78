// Secrets in memory: wiped to the end of their buffer, and bodies written without moving.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "api/request.hpp"
#include "records/network.hpp"
#include "util/secret.hpp"

using namespace melvora;

TEST(Secret, WipeReachesTheWholeBufferAndKeepsIt) {
    for (std::size_t length : {3u, 40u, 5000u}) {
        std::string secret(length, 'k');
        const char* buffer = secret.data();
        const std::size_t capacity = secret.capacity();
        secret.resize(length / 2);  // what a shortened text still holds past its end
        wipe_secret(secret);
        EXPECT_TRUE(secret.empty());
        EXPECT_EQ(secret.data(), buffer) << length;
        EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char c) { return c == '\0'; })) << length;
    }
}

TEST(Secret, ASecretBodyIsTheSameTextWrittenIntoRoomMadeFirst) {
    MapStopDto stop;
    stop.code = std::string(3000, '"');  // escapes to twice its length
    api::Request plain;
    plain.method = "POST";
    api::Request secret = plain;
    plain = api::with_json_body(std::move(plain), stop);
    secret = api::with_secret_json_body(std::move(secret), stop, 7000);
    ASSERT_TRUE(secret.body && plain.body);
    EXPECT_EQ(*secret.body, *plain.body);
    EXPECT_GE(secret.body->capacity(), 7000u);
}
