#pragma once
/// State of the record screens that the forms do not hold: the saves in flight.

#include <set>
#include <string>

namespace melvora::app {

struct RecordsScreenState {
    /// Collections ("drivers", "quotes"…) with a save in flight: their save button waits.
    std::set<std::string> saving;
};

}  // namespace melvora::app
