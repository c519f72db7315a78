#include "app/message/message.hpp"

namespace melvora::app {

Message::Message(const Message&) = default;
Message::Message(Message&&) noexcept = default;
Message& Message::operator=(const Message&) = default;
Message& Message::operator=(Message&&) noexcept = default;
Message::~Message() = default;

BoxedMessage::BoxedMessage() = default;
BoxedMessage::BoxedMessage(Message m) : ptr_(std::make_unique<Message>(std::move(m))) {}
BoxedMessage::BoxedMessage(const BoxedMessage& other)
    : ptr_(other.ptr_ ? std::make_unique<Message>(*other.ptr_) : nullptr) {}
BoxedMessage::BoxedMessage(BoxedMessage&&) noexcept = default;
BoxedMessage& BoxedMessage::operator=(const BoxedMessage& other) {
    if (this != &other) ptr_ = other.ptr_ ? std::make_unique<Message>(*other.ptr_) : nullptr;
    return *this;
}
BoxedMessage& BoxedMessage::operator=(BoxedMessage&&) noexcept = default;
BoxedMessage::~BoxedMessage() = default;

Message BoxedMessage::take() {
    Message m = std::move(*ptr_);
    ptr_.reset();
    return m;
}

}  // namespace melvora::app
