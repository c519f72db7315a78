#include "records/staff.hpp"

#include "records/registry.hpp"

namespace melvora {

api::Request Driver::to_json(api::Request req, const Driver& body) { return api::with_json_body(std::move(req), body); }

json::Result<Driver> Driver::from_json(json::Reader& r) { return json::read<Driver>(r); }
json::Result<UserDto> UserDto::from_json(json::Reader& r) { return json::read<UserDto>(r); }
json::Result<WorkRulesDto> WorkRulesDto::from_json(json::Reader& r) { return json::read<WorkRulesDto>(r); }
json::Result<LeaveRulesDto> LeaveRulesDto::from_json(json::Reader& r) { return json::read<LeaveRulesDto>(r); }
json::Result<LeaveRequestDto> LeaveRequestDto::from_json(json::Reader& r) { return json::read<LeaveRequestDto>(r); }
json::Result<DutyExchangeDto> DutyExchangeDto::from_json(json::Reader& r) { return json::read<DutyExchangeDto>(r); }
json::Result<RosterCellDto> RosterCellDto::from_json(json::Reader& r) { return json::read<RosterCellDto>(r); }
json::Result<RosterMemberDto> RosterMemberDto::from_json(json::Reader& r) { return json::read<RosterMemberDto>(r); }
json::Result<RosterIssueDto> RosterIssueDto::from_json(json::Reader& r) { return json::read<RosterIssueDto>(r); }
json::Result<RosterDto> RosterDto::from_json(json::Reader& r) { return json::read<RosterDto>(r); }
json::Result<RosterDayEntryDto> RosterDayEntryDto::from_json(json::Reader& r) {
    return json::read<RosterDayEntryDto>(r);
}
json::Result<LeaveLineDto> LeaveLineDto::from_json(json::Reader& r) { return json::read<LeaveLineDto>(r); }
json::Result<PayrollLineDto> PayrollLineDto::from_json(json::Reader& r) { return json::read<PayrollLineDto>(r); }

namespace records {

void register_staff_records(RecordRegistry& r) {
    r.add<Driver>("Driver");
    r.add<UserDto>("UserDto");
    r.add<WorkRulesDto>("WorkRulesDto");
    r.add<LeaveRulesDto>("LeaveRulesDto");
    r.add<LeaveRequestDto>("LeaveRequestDto");
    r.add<DutyExchangeDto>("DutyExchangeDto");
    r.add<RosterCellDto>("RosterCellDto");
    r.add<RosterMemberDto>("RosterMemberDto");
    r.add<RosterIssueDto>("RosterIssueDto");
    r.add<RosterDto>("RosterDto");
    r.add<RosterDayEntryDto>("RosterDayEntryDto");
    r.add<LeaveLineDto>("LeaveLineDto");
    r.add<PayrollLineDto>("PayrollLineDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::Driver)
MELVORA_JSON_INSTANTIATE(melvora::UserDto)
MELVORA_JSON_INSTANTIATE(melvora::WorkRulesDto)
MELVORA_JSON_INSTANTIATE(melvora::LeaveRulesDto)
MELVORA_JSON_INSTANTIATE(melvora::LeaveRequestDto)
MELVORA_JSON_INSTANTIATE(melvora::DutyExchangeDto)
MELVORA_JSON_INSTANTIATE(melvora::RosterCellDto)
MELVORA_JSON_INSTANTIATE(melvora::RosterMemberDto)
MELVORA_JSON_INSTANTIATE(melvora::RosterIssueDto)
MELVORA_JSON_INSTANTIATE(melvora::RosterDto)
MELVORA_JSON_INSTANTIATE(melvora::RosterDayEntryDto)
MELVORA_JSON_INSTANTIATE(melvora::LeaveLineDto)
MELVORA_JSON_INSTANTIATE(melvora::PayrollLineDto)
