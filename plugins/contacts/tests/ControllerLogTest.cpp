// Where the contacts module's lines go while the host has no log to take them (before it is set,
// or after it went): into the session log the host and its modules share.
#include "plugins/contacts/hcRvContactsController.h"

#include "testsupport/LogCapture.h"
#include "ui/uHTMLHelp.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

using kestrova::test::LogCapture;

namespace {

TEST(ContactsLog, WithoutTheHostsLogEveryLineGoesToTheSessionLogAndNothingRaises)
{
    LogCapture log;
    TconHTMLHelp::Remove(); // no help: every topic fails to open
    TRvContactsController controller;
    const struct
    {
        const char *Location;
        std::function<void()> Write;
    } writes[] = {
        {"OwnLine", [&] { controller.WriteLog(QorLogLevel::Warning, {QStringLiteral("OwnLine")}, QStringLiteral("written")); }},
        {"HandlerFailure",
         [&] { QorGuarded(&controller, QStringLiteral("HandlerFailure"), [] { throw std::runtime_error("failed"); }); }},
        {"ShowHelp", [&] { controller.ShowHelp(QStringLiteral("Contacts_add_a_contact")); }},
    };
    for (const auto &write : writes) {
        EXPECT_NO_THROW(write.Write()) << write.Location;
        const QString expected = QStringLiteral("\tContacts\t") + QString::fromLatin1(write.Location);
        const QStringList lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(expected); }))
            << write.Location << " in the session log:\n" << lines.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
