#include "foundation/ProgramOptions.h"

#include <gtest/gtest.h>

namespace {

// Each row a command line of a program that takes the option "--service" and, or not, arguments.
TEST(ProgramOptions, AnUnknownOptionOrAnArgumentWhereNoneIsTakenIsRefusedAndHelpIsHelp)
{
    const struct
    {
        const char *what;
        bool takesArguments;
        QStringList arguments;
        bool help;
        const char *refusal; // empty: taken
    } rows[] = {
        {"nothing", false, {}, false, ""},
        {"its option", false, {"--service"}, false, ""},
        {"help", false, {"--help"}, true, ""},
        {"help, short", false, {"-h"}, true, ""},
        {"help after its option", false, {"--service", "--help"}, true, ""},
        {"an unknown option", false, {"--bogus"}, false, "Brennic: unknown option --bogus"},
        {"an unknown option after its option", false, {"--service", "-x"}, false, "Brennic: unknown option -x"},
        {"help after an unknown option", false, {"--bogus", "--help"}, true, "Brennic: unknown option --bogus"},
        {"an argument where none is taken", false, {"help"}, false, "Brennic: takes no argument such as help"},
        {"help is no option after an argument", false, {"help", "--help"}, false, "Brennic: takes no argument such as help"},
        {"arguments", true, {"http://host:8099/BIN", "A01"}, false, ""},
        {"the rest is the program's", true, {"http://host:8099/BIN", "--server", "--help"}, false, ""},
        {"an unknown option before the arguments", true, {"--bogus", "http://host:8099/BIN"}, false, "Brennic: unknown option --bogus"},
        {"a lone dash is an argument", true, {"-"}, false, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const TProgramOptions options(QStringLiteral("Brennic"), QStringLiteral("[--service]"), QStringLiteral("Serves.\n"),
                                      {QStringLiteral("--service")}, row.takesArguments);
        const QStringList commandLine = QStringList{QStringLiteral("/opt/kestrova/Brennic")} + row.arguments;
        EXPECT_EQ(options.AsksForHelp(commandLine), row.help);
        EXPECT_EQ(options.Refusal(commandLine), QString::fromLatin1(row.refusal));
    }
}

TEST(ProgramOptions, TheUsageNamesTheProgramWhatItTakesAndHelp)
{
    const TProgramOptions options(QStringLiteral("Hollem"), QStringLiteral("[backup]"), QStringLiteral("Backs up."));
    EXPECT_EQ(options.Usage(), QStringLiteral("Usage: Hollem [backup]\nBacks up.\n  --help   prints this text\n"));
}

} // namespace
