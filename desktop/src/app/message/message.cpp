/*
 * Defines the copy, move and destruction members of `Message` out of line, each one as defaulted.
 */
#include "app/message/message.hpp"

namespace melvora::app {

Message::Message(const Message&) = default;
Message::Message(Message&&) noexcept = default;
Message& Message::operator=(const Message&) = default;
Message& Message::operator=(Message&&) noexcept = default;
Message::~Message() = default;

}  // namespace melvora::app
