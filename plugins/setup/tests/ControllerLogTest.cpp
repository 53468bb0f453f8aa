// Where the set-up module's lines go while the host has no log to take them.
#include "plugins/setup/hcRvSetupController.h"

#include "testsupport/ModuleLogWalk.h"

namespace {

using namespace kestrova::test;

TEST(SetupLog, WithoutTheHostsLogEveryLineGoesToTheSessionLogAndNothingRaises)
{
    LogCapture log;
    TRvSetupController controller;
    ExpectEveryLineInTheSessionLog(controller, QStringLiteral("RvSetup"), log);
}

} // namespace
