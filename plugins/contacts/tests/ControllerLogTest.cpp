// Where the contacts module's lines go while the host has no log to take them.
#include "plugins/contacts/hcRvContactsController.h"

#include "testsupport/ModuleLogWalk.h"
#include "ui/uHTMLHelp.h"

namespace {

using namespace kestrova::test;

TEST(ContactsLog, WithoutTheHostsLogEveryLineGoesToTheSessionLogAndNothingRaises)
{
    LogCapture log;
    TconHTMLHelp::Remove(); // no help: every topic fails to open
    TRvContactsController controller;
    ExpectEveryLineInTheSessionLog(controller, QStringLiteral("Contacts"), log,
                                   {{"ShowHelp", [&] { controller.ShowHelp(QStringLiteral("Contacts_add_a_contact")); }}});
}

} // namespace
