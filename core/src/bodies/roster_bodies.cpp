/*
 * Compiles the JSON readers and writers of the roster proposal and crew service records.
 */
#include "bodies/roster_bodies.hpp"

MELVORA_JSON_INSTANTIATE(melvora::RosterProposalInput)
MELVORA_JSON_INSTANTIATE(melvora::CrewServiceInput)
