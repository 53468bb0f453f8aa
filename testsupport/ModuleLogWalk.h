// Every way a plug-in writes a line, walked while the host has no log to take them (before it is
// set, or after it went): each line reaches the session log the host and its modules share, and
// none raises. A controller's own line and a handler's failure are walked for every module; a
// module adds the ways of its own.
#pragma once

#include "client/api/ModuleKit.h"
#include "testsupport/LogCapture.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace kestrova::test {

struct TLogWrite
{
    const char *Location;
    std::function<void()> Write;
};

// sender empty: the location alone finds the line.
template <class Controller>
void ExpectEveryLineInTheSessionLog(Controller &controller, const QString &sender, const LogCapture &log,
                                    const std::vector<TLogWrite> &moduleWrites = {})
{
    std::vector<TLogWrite> writes = {
        {"OwnLine", [&] { controller.WriteLog(QorLogLevel::Warning, {QStringLiteral("OwnLine")}, QStringLiteral("written")); }},
        {"HandlerFailure",
         [&] { QorGuarded(&controller, QStringLiteral("HandlerFailure"), [] { throw std::runtime_error("failed"); }); }}};
    writes.insert(writes.end(), moduleWrites.begin(), moduleWrites.end());
    for (const TLogWrite &write : writes) {
        EXPECT_NO_THROW(write.Write()) << write.Location;
        const QString location = QString::fromLatin1(write.Location);
        const QString expected = sender.isEmpty() ? location : QLatin1Char('\t') + sender + QLatin1Char('\t') + location;
        const QStringList lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(expected); }))
            << write.Location << " in the session log:\n" << lines.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace kestrova::test
