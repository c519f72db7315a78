#pragma once
/// Secrets in memory: overwritten before their storage is given back.

#include <cstddef>
#include <string>
#include <string_view>

namespace melvora {

/// Overwrites the text's bytes with zeros (a write the compiler keeps), then empties it.
void wipe_secret(std::string& text);
/// Overwrites `size` bytes at `data` with zeros (a write the compiler keeps).
void wipe_secret(char* data, std::size_t size);

/// A text holding a secret (a password, a session token): its buffer is wiped whenever it is
/// given back or left behind, when the text is destroyed, replaced or moved from, so that a record
/// holding one leaves nothing in freed memory on any path.
class SecretText {
public:
    SecretText() = default;
    /// Takes the text over; a copy the caller keeps stays the caller's to wipe.
    SecretText(std::string text) noexcept : text_(std::move(text)) { wipe_secret(text); }
    SecretText(const char* text) : text_(text) {}
    SecretText(const SecretText&) = default;
    SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }
    SecretText& operator=(const SecretText& other) {
        if (this != &other) {
            wipe();
            text_ = other.text_;
        }
        return *this;
    }
    SecretText& operator=(SecretText&& other) noexcept {
        if (this != &other) {
            wipe();
            text_ = std::move(other.text_);
            other.wipe();
        }
        return *this;
    }
    ~SecretText() { wipe(); }

    const std::string& str() const noexcept { return text_; }
    operator const std::string&() const noexcept { return text_; }
    operator std::string_view() const noexcept { return text_; }
    bool empty() const noexcept { return text_.empty(); }
    std::size_t size() const noexcept { return text_.size(); }
    /// The text for a reader that fills it in place (wiped first: what it changes stays in this buffer).
    std::string& fill() noexcept {
        wipe();
        return text_;
    }
    /// Zeros the whole buffer and empties the text.
    void wipe() noexcept { wipe_secret(text_); }

    friend bool operator==(const SecretText& a, const SecretText& b) { return a.text_ == b.text_; }

private:
    std::string text_;
};

inline void wipe_secret(SecretText& text) { text.wipe(); }

}  // namespace melvora
