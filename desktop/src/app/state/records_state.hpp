#pragma once
/// State of the record screens that the forms do not hold (their saves in flight are writes of
/// `App::within`, keyed by collection).

namespace melvora::app {

struct RecordsScreenState {};

}  // namespace melvora::app
