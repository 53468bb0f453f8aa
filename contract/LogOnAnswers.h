// What LogOnService.VerifyUser answers, as server and clients read it. The values travel on the
// wire: an older client ends its log-on on any answer but 0 and 7, so a new answer never changes
// what those two mean to it. VerifyInitialSetup answers SetUp or SetupNeeded; a check that
// failed raises its error in words (an older client goes on to its log-on then, as on any
// answer but SetupNeeded).
#pragma once

namespace LogOnAnswer {

// Logged on: the user record is filled and the session is the user's.
constexpr int LoggedOn = 0;
// The server failed while it checked (its session log says why): nothing was logged on.
constexpr int ServerFailed = 1;
// The server's database did not finish the check within the statement time limit (a table held
// by another session, a database overloaded), or the server stopped meanwhile: nothing was
// logged on, and the same log-on may succeed a moment later.
constexpr int NotCheckedInTime = 3;
// No such name, or a wrong password or automatic log-on secret.
constexpr int Refused = 7;

// VerifyInitialSetup: users exist; none exists yet, and the initial set-up runs.
constexpr int SetUp = 4;
constexpr int SetupNeeded = 6;

} // namespace LogOnAnswer
