#pragma once
// The choice made by an input's first two bytes: one registered record reader, or the free value.
// (There are more readers than one byte can tell apart.)

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/registry.hpp"

namespace melvora::fuzz {

struct RecordReader {
    std::string name;
    records::DecodeCheck check;
};

/// Every registered reader, in the registry's (name) order.
inline const std::vector<RecordReader>& record_readers() {
    static const std::vector<RecordReader> list = [] {
        std::vector<RecordReader> out;
        const auto& registry = records::all_records();
        for (auto& name : registry.names()) {
            auto check = registry.find(name);
            out.push_back({std::move(name), check});
        }
        return out;
    }();
    return list;
}

/// The number of choices: the readers, then the free value.
inline std::size_t choice_count() { return record_readers().size() + 1; }

/// Bytes at the start of an input that make the choice.
inline constexpr std::size_t kChoiceBytes = 2;

/// The choice's number, as the first bytes of inputs hold it.
inline void put_choice(std::size_t choice, char out[kChoiceBytes]) {
    out[0] = static_cast<char>(choice >> 8);
    out[1] = static_cast<char>(choice & 0xFF);
}

/// The reader the first bytes pick; nullptr picks the free value.
inline const RecordReader* picked_reader(const std::uint8_t choice[kChoiceBytes]) {
    const auto& readers = record_readers();
    std::size_t i = (std::size_t{choice[0]} << 8 | choice[1]) % choice_count();
    return i < readers.size() ? &readers[i] : nullptr;
}

}  // namespace melvora::fuzz
