#pragma once
/// What a save sent of a form's edits: the revision of each mark it carried. Revisions are
/// unique in the process, so a mark made after the send, or on a form refilled since, is never
/// among them.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace melvora::app {

/// A fresh revision for a mark: greater than every one given before.
[[nodiscard]] inline std::uint64_t next_edit_revision() {
    static std::uint64_t last = 0;
    return ++last;
}

class SentEdits {
public:
    void add(std::uint64_t revision) { revisions_.insert(std::upper_bound(revisions_.begin(), revisions_.end(), revision), revision); }
    void merge(const SentEdits& more) {
        for (std::uint64_t r : more.revisions_) add(r);
    }
    [[nodiscard]] bool holds(std::uint64_t revision) const {
        return std::binary_search(revisions_.begin(), revisions_.end(), revision);
    }
    [[nodiscard]] bool empty() const { return revisions_.empty(); }
    friend bool operator==(const SentEdits&, const SentEdits&) = default;

private:
    std::vector<std::uint64_t> revisions_;
};

}  // namespace melvora::app
