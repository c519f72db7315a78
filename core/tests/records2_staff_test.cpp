// Drivers, accounts, rules, requests, rosters and the staff report lines.

#include <gtest/gtest.h>

#include "records/staff.hpp"
#include "records2_support.hpp"

using namespace melvora;
using rec2::decoded;
using rec2::expect_forms;
using rec2::failure_of;
using rec2::uuid;

namespace {

TEST(Records2Staff, DriverForms) {
    // The two texts carry the same values, by key and then by position. The last name comes before
    // the first name in the array, so swapping the two fields in the record would put DUPONT in
    // the wrong one.
    auto d = expect_forms<Driver>(
        R"({"id":"00000000-0000-0000-0000-000000000001","establishmentId":"00000000-0000-0000-0000-000000000002",
            "employeeNumber":"M042","lastName":"DUPONT","firstName":"Jean","phone":"0600","email":"j@d.fr",
            "hireDate":"2019-09-02","active":true,"defaultVehicleId":"00000000-0000-0000-0000-000000000003",
            "licenceNumber":"L-1","licenceExpiry":"2030-01-01","fcoExpiry":"2027-06-30","driverCardNumber":"C-9",
            "driverCardExpiry":"2028-02-29","notes":"n"})",
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002","M042","DUPONT","Jean",
            "0600","j@d.fr","2019-09-02",true,"00000000-0000-0000-0000-000000000003","L-1","2030-01-01","2027-06-30",
            "C-9","2028-02-29","n"])");
    EXPECT_EQ(d.lastName, "DUPONT");
    EXPECT_EQ(d.firstName, "Jean");
    EXPECT_TRUE(d.active);
    EXPECT_EQ(d.fcoExpiry, rec2::date(2027, 6, 30));
    // 29 February exists in 2028, a leap year, so the date is accepted.
    EXPECT_EQ(d.driverCardExpiry, rec2::date(2028, 2, 29));
    // The null holds the place of the establishment so that "M1" lands in the third field. The
    // array ends at the first name, and the fields after it keep their defaults, so the driver is
    // not active.
    auto five = decoded<Driver>(R"(["00000000-0000-0000-0000-000000000001",null,"M1","A","B"])");
    EXPECT_EQ(five.firstName, "B");
    EXPECT_FALSE(five.active);
    // A boolean takes only true or false: neither null nor 1 will do. The optional email takes
    // null, while the first name refuses it. Repeating employeeNumber fails even with equal
    // values, at the closing quote of the second key in column 38.
    const rec2::Case cases[] = {
        {R"({"active":null})", "invalid type: null, expected a boolean at line 1 column 14"},
        {R"({"active":1})", "invalid type: integer `1`, expected a boolean at line 1 column 11"},
        {R"({"firstName":null})", "invalid type: null, expected a string at line 1 column 17"},
        {R"({"email":null,"phone":""})", "ok"},
        {R"({"employeeNumber":"1","employeeNumber":"1"})", "duplicate field `employeeNumber` at line 1 column 38"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<Driver>(c.body), c.expected) << c.body;
}

TEST(Records2Staff, UserForms) {
    auto u = expect_forms<UserDto>(
        R"({"id":"00000000-0000-0000-0000-000000000001","username":"jdupont","displayName":"Jean Dupont",
            "role":"Operator","active":true,"expiresOn":"2026-12-31","createdAt":"2024-05-01T08:00:00+02:00",
            "lastLoginAt":"2025-01-02 08:00:00.250","modules":["planning","fleet"],"readOnlyModules":[],
            "driverId":"00000000-0000-0000-0000-000000000002","mustChangePassword":true,
            "temporaryPasswordUntil":"2025-01-09"})",
        R"(["00000000-0000-0000-0000-000000000001","jdupont","Jean Dupont","Operator",true,"2026-12-31",
            "2024-05-01T08:00:00+02:00","2025-01-02 08:00:00.250",["planning","fleet"],[],
            "00000000-0000-0000-0000-000000000002",true,"2025-01-09"])");
    // The offset is taken off when the text is read: 08:00 at +02:00 is 06:00 UTC.
    EXPECT_EQ(u.createdAt, rec2::utc(2024, 5, 1, 6, 0, 0));
    // This text has a blank in place of the T and no offset, and its time is taken as UTC. The
    // fraction .250 is 250000000 nanoseconds.
    EXPECT_EQ(u.lastLoginAt, rec2::utc(2025, 1, 2, 8, 0, 0, 250000000));
    EXPECT_EQ(u.modules, (std::vector<std::string>{"planning", "fleet"}));
    // An empty list is not the same as no list: [] must give a value that holds nothing, so the
    // presence is checked before the content.
    ASSERT_TRUE(u.readOnlyModules);
    EXPECT_TRUE(u.readOnlyModules->empty());
    EXPECT_TRUE(u.mustChangePassword);
    // The last login has no seconds, so it cannot be read and becomes none without an error. The
    // null creation time and the null module list become none as well; a list that is not
    // optional, such as a roster's cells, refuses null.
    auto lenient = decoded<UserDto>(R"({"lastLoginAt":"2024-05-01T08:00","createdAt":null,"modules":null})");
    EXPECT_FALSE(lenient.lastLoginAt);
    EXPECT_FALSE(lenient.createdAt);
    EXPECT_FALSE(lenient.modules);
    // The module list may be null, but a null inside it fails, at column 20. A month of 13 fails
    // too, since an expiry date is read strictly, unlike the last login. "Role" is not "role", so
    // giving both is no duplicate.
    const rec2::Case cases[] = {
        {R"({"expiresOn":"2026-13-01"})", "input is out of range at line 1 column 25"},
        {R"({"active":null})", "invalid type: null, expected a boolean at line 1 column 14"},
        {R"({"username":null})", "invalid type: null, expected a string at line 1 column 16"},
        {R"({"modules":["a",null]})", "invalid type: null, expected a string at line 1 column 20"},
        {R"({"role":"","Role":"x"})", "ok"},
        {R"({"role":"Admin","role":"Admin"})", "duplicate field `role` at line 1 column 22"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<UserDto>(c.body), c.expected) << c.body;
}

TEST(Records2Staff, WorkAndLeaveRulesForms) {
    // All twelve values are integers and have no names in the array form, so their order alone
    // gives them meaning. The last is negative to show that the sign is kept.
    auto w = expect_forms<WorkRulesDto>(
        R"({"maxAmplitude":46800,"maxWork":36000,"maxContinuousDriving":16200,"minBreak":2700,
            "breakRequiredAfter":21600,"signOn":600,"signOff":300,"minSplit":3600,"minDailyRest":39600,
            "maxConsecutiveDays":6,"maxWeekWork":172800,"fortnightBase":-1})",
        R"([46800,36000,16200,2700,21600,600,300,3600,39600,6,172800,-1])");
    EXPECT_EQ(w.maxAmplitude, 46800);
    EXPECT_EQ(w.signOff, 300);
    EXPECT_EQ(w.maxConsecutiveDays, 6);
    EXPECT_EQ(w.fortnightBase, -1);
    // The third value lands in maxContinuousDriving, which fixes the order of the first three
    // fields. The fourth, minBreak, is not given and stays at 0.
    auto three = decoded<WorkRulesDto>("[1,2,3]");
    EXPECT_EQ(three.maxContinuousDriving, 3);
    EXPECT_EQ(three.minBreak, 0);
    // Each of the three values has its own type: integer, decimal, boolean. The 25 is written as
    // an integer and read as 25.0.
    auto l = expect_forms<LeaveRulesDto>(R"({"startMonth":6,"entitlement":25,"countSaturdays":true})", "[6,25,true]");
    EXPECT_EQ(l.entitlement, 25.0);
    EXPECT_TRUE(l.countSaturdays);
    auto six = decoded<LeaveRulesDto>("[6]");
    EXPECT_EQ(six.startMonth, 6);
    EXPECT_EQ(six.entitlement, 0.0);
    // The flag has a default when it is left out, yet null does not stand for that default: it
    // fails at column 22, the last letter of null.
    EXPECT_EQ(failure_of<LeaveRulesDto>(R"({"countSaturdays":null})"),
              "invalid type: null, expected a boolean at line 1 column 22");
}

TEST(Records2Staff, LeaveRequestForms) {
    // Both counts are written as 12, but leaveDays is an integer and balanceAfter a decimal, so
    // the same text is read in two ways.
    auto l = expect_forms<LeaveRequestDto>(
        R"({"id":"00000000-0000-0000-0000-000000000001","driverId":"00000000-0000-0000-0000-000000000002",
            "driver":"DUPONT Jean","kind":"Leave","startDate":"2025-07-01","endDate":"2025-07-14","comment":"été",
            "status":"Pending","answer":"ok","createdAt":"2025-05-01T10:00:00Z","leaveDays":12,"balanceAfter":12})",
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002","DUPONT Jean","Leave",
            "2025-07-01","2025-07-14","été","Pending","ok","2025-05-01T10:00:00Z",12,12])");
    EXPECT_EQ(l.createdAt, rec2::utc(2025, 5, 1, 10, 0, 0));
    EXPECT_EQ(l.leaveDays, 12);
    EXPECT_EQ(l.balanceAfter, 12.0);
    // The nulls fill the places of the two dates and the comment, so that "pending" falls on the
    // eighth field, the status. The status keeps its small letter: it is held as text, not matched
    // against a list of states.
    auto eight = decoded<LeaveRequestDto>(
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002","D","Rest",null,null,null,"pending"])");
    EXPECT_EQ(eight.status, "pending");
    EXPECT_FALSE(eight.createdAt);
    // The creation time needs an offset here, so a time without one ends too early, at its closing
    // quote in column 34; the date alone does so in column 25. A user's last login with no offset
    // is read instead. leaveDays may be null, but a number given for it must still be whole.
    const rec2::Case cases[] = {
        {R"({"createdAt":"2025-05-01T10:00:00"})", "premature end of input at line 1 column 34"},
        {R"({"createdAt":"2025-05-01"})", "premature end of input at line 1 column 25"},
        {R"({"createdAt":null,"comment":null,"answer":null,"leaveDays":null,"balanceAfter":null})", "ok"},
        {R"({"leaveDays":2.5})", "invalid type: floating point `2.5`, expected i32 at line 1 column 16"},
        {R"({"driver":null})", "invalid type: null, expected a string at line 1 column 14"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<LeaveRequestDto>(c.body), c.expected) << c.body;
}

TEST(Records2Staff, DutyExchangeForms) {
    // Both sides of the exchange carry an identifier, a name and a duty next to each other in the
    // array. Giving them different values, S101 and S202 for instance, makes a mix-up of requester
    // and colleague visible.
    auto d = expect_forms<DutyExchangeDto>(
        R"({"id":"00000000-0000-0000-0000-000000000001","date":"2025-06-10","requesterId":
            "00000000-0000-0000-0000-000000000002","requester":"A","requesterDuty":"S101","colleagueId":
            "00000000-0000-0000-0000-000000000003","colleague":"B","colleagueDuty":"S202","status":"AcceptedByColleague",
            "comment":"c","colleagueAnswer":"oui","answer":"r"})",
        R"(["00000000-0000-0000-0000-000000000001","2025-06-10","00000000-0000-0000-0000-000000000002","A","S101",
            "00000000-0000-0000-0000-000000000003","B","S202","AcceptedByColleague","c","oui","r"])");
    EXPECT_EQ(d.requesterDuty, "S101");
    EXPECT_EQ(d.colleagueId, uuid("00000000-0000-0000-0000-000000000003"));
    EXPECT_EQ(d.colleagueAnswer, std::string("oui"));
    // The two duties follow different rules: the colleague's may be null and then reads as none,
    // while the requester's, checked next, is plain text and refuses null.
    EXPECT_FALSE(decoded<DutyExchangeDto>(R"({"colleagueDuty":null})").colleagueDuty);
    EXPECT_EQ(failure_of<DutyExchangeDto>(R"({"requesterDuty":null})"),
              "invalid type: null, expected a string at line 1 column 21");
}

TEST(Records2Staff, RosterElementForms) {
    auto cell = expect_forms<RosterCellDto>(R"({"dutyId":"00000000-0000-0000-0000-000000000001","rest":true})",
                                            R"(["00000000-0000-0000-0000-000000000001",true])");
    EXPECT_TRUE(cell.rest);
    // The null keeps the first place, so that true reaches the second field; a cell can be a rest
    // without any duty.
    EXPECT_TRUE(decoded<RosterCellDto>("[null,true]").rest);
    // The cell has two fields, so the array should close after false. The third value, at column
    // 13, is where the error is reported.
    EXPECT_EQ(failure_of<RosterCellDto>("[null,false,1]"), "trailing characters at line 1 column 13");
    auto member = expect_forms<RosterMemberDto>(
        R"({"driverId":"00000000-0000-0000-0000-000000000001","startWeek":2,"driverName":"DUPONT"})",
        R"(["00000000-0000-0000-0000-000000000001",2,"DUPONT"])");
    EXPECT_EQ(member.startWeek, 2);
    // The two missing fields differ: the driver's identifier is not optional and reads as nil,
    // while the name is optional and reads as none. Code that asks whether a member has a driver
    // must test for nil.
    auto only_week = decoded<RosterMemberDto>(R"({"startWeek":3})");
    EXPECT_TRUE(only_week.driverId.is_nil());
    EXPECT_FALSE(only_week.driverName);
    auto issue = expect_forms<RosterIssueDto>(R"({"week":1,"day":6,"severity":"warning","message":"Repos court"})",
                                              R"([1,6,"warning","Repos court"])");
    EXPECT_EQ(issue.day, 6);
    // Two numbers in a row are easy to swap, so 5 and 3 show that the week comes before the day.
    // The severity and the message may be left out.
    auto short_issue = decoded<RosterIssueDto>("[5,3]");
    EXPECT_EQ(short_issue.week, 5);
    EXPECT_EQ(short_issue.day, 3);
}

TEST(Records2Staff, RosterForms) {
    // Nested records may be in either form, whatever the form of the record around them. The
    // middle cell is [null,true] in the object text and {"rest":true} in the array text, and an
    // empty cell may be {} or []. The same holds for the members and the issues.
    auto r = expect_forms<RosterDto>(
        R"({"id":"00000000-0000-0000-0000-000000000001","networkId":"00000000-0000-0000-0000-000000000002",
            "name":"Roulement A","startDate":"2025-09-01","weekCount":2,"cells":[{},[null,true],{"rest":false}],
            "members":[{"startWeek":1}],"issues":[[0,4,"error","x"]],"coverage":["L 1/1","M 0/1"]})",
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002","Roulement A","2025-09-01",
            2,[[],{"rest":true},[]],[["00000000-0000-0000-0000-000000000000",1]],[{"week":0,"day":4,"severity":"error","message":"x"}],["L 1/1","M 0/1"]])"
            );
    EXPECT_EQ(r.weekCount, 2);
    ASSERT_EQ(r.cells.size(), 3u);
    EXPECT_TRUE(r.cells[1].rest);
    ASSERT_EQ(r.members.size(), 1u);
    EXPECT_EQ(r.members[0].startWeek, 1);
    EXPECT_EQ(r.coverage, (std::vector<std::string>{"L 1/1", "M 0/1"}));
    // The array stops at the name, its third value, so the start date is none and the lists keep
    // their defaults.
    auto three = decoded<RosterDto>(
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002","R"])");
    EXPECT_EQ(three.name, "R");
    EXPECT_FALSE(three.startDate);
    // One bad element fails the whole roster, and the message speaks of the innermost value: a
    // cell given as 5 names RosterCellDto, not the roster. The column still counts from the start
    // of the roster's text, so the wrong driver name stands at 27.
    const rec2::Case cases[] = {
        {R"({"cells":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {R"({"coverage":[1]})", "invalid type: integer `1`, expected a string at line 1 column 14"},
        {R"({"members":[{"driverName":5}]})", "invalid type: integer `5`, expected a string at line 1 column 27"},
        {R"({"cells":[5]})", "invalid type: integer `5`, expected struct RosterCellDto at line 1 column 11"},
        {R"({"startDate":null,"coverage":[]})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<RosterDto>(c.body), c.expected) << c.body;
}

TEST(Records2Staff, RosterDayEntryForms) {
    // The sign-off is negative and earlier than the sign-on. The reader keeps both as given and
    // does not compare them.
    auto e = expect_forms<RosterDayEntryDto>(
        R"({"driverId":"00000000-0000-0000-0000-000000000001","driverName":"DUPONT","week":2,"dutyCode":"S101",
            "signOn":21600,"signOff":-300,"rest":true})",
        R"(["00000000-0000-0000-0000-000000000001","DUPONT",2,"S101",21600,-300,true])");
    EXPECT_EQ(e.signOn, 21600);
    EXPECT_EQ(e.signOff, -300);
    // A number with a decimal point is no integer, so 2.0 fails although it is whole. A null
    // sign-on is accepted as none, and a week of -1 passes, since only the type and width are
    // checked. The repeated week is found at its closing quote, column 16.
    const rec2::Case cases[] = {
        {R"({"rest":null})", "invalid type: null, expected a boolean at line 1 column 12"},
        {R"({"signOn":"06:00"})", "invalid type: string \"06:00\", expected i32 at line 1 column 17"},
        {R"({"week":2.0})", "invalid type: floating point `2.0`, expected i32 at line 1 column 11"},
        {R"({"week":-1,"signOn":null})", "ok"},
        {R"({"week":1,"week":1})", "duplicate field `week` at line 1 column 16"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<RosterDayEntryDto>(c.body), c.expected) << c.body;
}

TEST(Records2Staff, LeaveLineForms) {
    // Days taken, planned and pending are 3, 4 and 5, all different, so a shift by one place in
    // the array would show. The day totals around them are decimals, and 25 is one of these
    // although written without a point.
    auto l = expect_forms<LeaveLineDto>(
        R"({"driverId":"00000000-0000-0000-0000-000000000001","driver":"DUPONT","employeeNumber":"M042",
            "ownEntitled":27.5,"entitled":25,"carriedOver":2.5,"taken":3,"planned":4,"pending":5,"balance":20.5})",
        R"(["00000000-0000-0000-0000-000000000001","DUPONT","M042",27.5,25,2.5,3,4,5,20.5])");
    EXPECT_EQ(l.ownEntitled, 27.5);
    EXPECT_EQ(l.carriedOver, 2.5);
    EXPECT_EQ(l.planned, 4);
    EXPECT_EQ(l.balance, 20.5);
    // Of the two entitlements only ownEntitled may be null, which keeps "none set" apart from
    // zero. The days taken are whole numbers, so 3.5 fails at column 12, its last digit.
    const rec2::Case cases[] = {
        {R"({"ownEntitled":null})", "ok"},
        {R"({"entitled":null})", "invalid type: null, expected f64 at line 1 column 16"},
        {R"({"taken":3.5})", "invalid type: floating point `3.5`, expected i32 at line 1 column 12"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<LeaveLineDto>(c.body), c.expected) << c.body;
}

TEST(Records2Staff, PayrollLineForms) {
    // The absences are a map and sit as one object in the eleventh place of the array, where the
    // other values are plain. Their keys come in another order in the second text, which makes no
    // difference to a map.
    auto p = expect_forms<PayrollLineDto>(
        R"({"driverId":"00000000-0000-0000-0000-000000000001","driver":"DUPONT","employeeNumber":"M042","daysWorked":20,
            "workSeconds":540000,"overtimeSeconds":7200,"sundaySeconds":3600,"holidaySeconds":1800,
            "nightSeconds":900,"restDays":8,"absences":{"Leave":2,"Sickness":1},"meals":18,"splitDays":3,
            "amplitudeSeconds":1200,"amplitudeCompensationSeconds":600,"majorationSeconds":300,
            "allowanceAmount":154.3,"actualDeltaSeconds":-3600,"sundayDays":2,"holidayDays":1})",
        R"(["00000000-0000-0000-0000-000000000001","DUPONT","M042",20,540000,7200,3600,1800,900,8,
            {"Sickness":1,"Leave":2},18,3,1200,600,300,154.3,-3600,2,1])");
    EXPECT_EQ(p.holidaySeconds, 1800);
    EXPECT_EQ(p.restDays, 8);
    // The fields checked from here to holidayDays come after the map in the array, so they would
    // be wrong if reading the map took too much or too little of the text.
    EXPECT_EQ(p.meals, 18);
    EXPECT_EQ(p.amplitudeCompensationSeconds, 600);
    EXPECT_EQ(p.allowanceAmount, 154.3);
    // The difference is signed, and -3600 must keep its sign.
    EXPECT_EQ(p.actualDeltaSeconds, -3600);
    EXPECT_EQ(p.holidayDays, 1);
    EXPECT_EQ(p.absences.at("Leave"), 2);
    // Seconds are held in 32 bits, with 2147483647 as the largest value. One more is refused
    // rather than wrapped to a negative number, at its last digit in column 25.
    EXPECT_EQ(failure_of<PayrollLineDto>(R"({"workSeconds":2147483648})"),
              "invalid value: integer `2147483648`, expected i32 at line 1 column 25");
    // A list of payroll lines must be written as [] when there are none; null is not read as an
    // empty list.
    EXPECT_EQ(failure_of<std::vector<PayrollLineDto>>("null"),
              "invalid type: null, expected a sequence at line 1 column 4");
}

}  // namespace
