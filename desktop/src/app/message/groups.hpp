#pragma once
/// Every message group: for the dispatch of `App::update` and for tests that send any message.

#include "app/message/appearance.hpp"
#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/message.hpp"
#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/message/session.hpp"
#include "app/message/settings.hpp"
#include "app/message/workshop.hpp"
