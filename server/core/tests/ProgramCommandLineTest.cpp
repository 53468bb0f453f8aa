// Every program the build delivers, started from a copy of the staging folder as a user starts
// it on a console: "--help" prints what it takes, an unknown option is refused with that, and
// without a display none opens a window or runs on unseen. Brennic's start that fails opens the
// settings editor only where a display is, and hands it an environment of its own.
#include "testsupport/OrdinaryUser.h"
#include "testsupport/TestFiles.h"
#include "testsupport/Wait.h"
#include "testsupport/XServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using kestrova::test::ReadFile;
using kestrova::test::WriteFile;

QStringList DeliveredPrograms()
{
    return QString::fromUtf8(ReadFile(QStringLiteral(KESTROVA_PROGRAM_LIST))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct Ended
{
    bool InTime = false;
    int Status = -1;
    QString Out;
    QString Err;
};

class ProgramCommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        folder = work.filePath(QStringLiteral("stage"));
        // Hard links: the copy is instant, and the programs find their libraries beside them.
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), QStringLiteral(KESTROVA_STAGE_DIR), folder}), 0);
        for (const char *log : {"server_session.txt", "server_session.old.txt"})
            QFile::remove(QDir(folder).filePath(QLatin1String(log)));
        // What a run may write stays in the work folder.
        environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("HOME"), work.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("home/config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), work.filePath(QStringLiteral("home/state")));
        environment.insert(QStringLiteral("KESTROVA_LOCK_DIR"), work.path());
        environment.insert(QStringLiteral("KESTROVA_REGISTRY_DIR"), work.filePath(QStringLiteral("registry")));
    }

    Ended Run(const QString &program, const QStringList &arguments, int limitMs = 30000)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QDir(folder).filePath(program), arguments);
        Ended ended;
        ended.InTime = process.waitForFinished(limitMs);
        if (!ended.InTime) {
            process.kill();
            process.waitForFinished(5000);
        }
        ended.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        ended.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
        ended.Err = QString::fromLocal8Bit(process.readAllStandardError());
        return ended;
    }

    // Brennic's settings editor, in the copy: a stand-in that notes its start and the platform
    // it was given. The staged file is a hard link, so it is replaced, never written through.
    QString StandInEditor()
    {
        const QString editor = QDir(folder).filePath(QStringLiteral("Morvane"));
        const QString note = work.filePath(QStringLiteral("editor-started.txt"));
        EXPECT_TRUE(QFile::remove(editor));
        EXPECT_TRUE(WriteFile(editor, QStringLiteral("#!/bin/sh\necho \"platform=$QT_QPA_PLATFORM display=$DISPLAY\" > '%1'\n")
                                          .arg(note)
                                          .toUtf8()));
        EXPECT_TRUE(QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return note;
    }

    // A database nobody serves: the server's start fails once its settings are read.
    void ServerSettingsOfNoDatabase()
    {
        const QString settings = QDir(folder).filePath(QStringLiteral("Settings.ini"));
        QFile::remove(settings);
        EXPECT_TRUE(WriteFile(settings, "[Data Access]\nDatatype=MSSQL\n"
                                        "DataSource=ADO?AuxDriver=SQLOLEDB.1;Server=/nonexistent,1;Database=none;UserID=none;\n"
                                        "[Server]\nPort=0\n[Discovery Service]\nUse discovery=False\n"
                                        "[Updater]\nUse Web check=False\n"));
    }

    QTemporaryDir work{QStringLiteral(KESTROVA_STAGE_DIR "/../programs-test-XXXXXX")};
    QString folder;
    QProcessEnvironment environment;
};

TEST_F(ProgramCommandLine, EveryProgramPrintsItsUsageForHelpAndRefusesAnUnknownOptionWithIt)
{
    const QStringList programs = DeliveredPrograms();
    ASSERT_GE(programs.size(), 5) << KESTROVA_PROGRAM_LIST;
    for (const QString &program : programs) {
        SCOPED_TRACE(program.toStdString());
        const QString usage = QStringLiteral("Usage: ") + program;
        const Ended help = Run(program, {QStringLiteral("--help")});
        EXPECT_TRUE(help.InTime);
        EXPECT_EQ(help.Status, 0) << help.Err.toStdString();
        EXPECT_TRUE(help.Out.startsWith(usage)) << help.Out.toStdString();

        const Ended unknown = Run(program, {QStringLiteral("--no-such-option")});
        EXPECT_TRUE(unknown.InTime);
        EXPECT_EQ(unknown.Status, 2);
        EXPECT_TRUE(unknown.Err.startsWith(program + QStringLiteral(": unknown option --no-such-option\n") + usage))
            << unknown.Err.toStdString();
        EXPECT_TRUE(unknown.Out.isEmpty()) << unknown.Out.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("server_session.txt")))) << "the server was not started";
}

// Started as it is, without a display: every program ends by itself, and one that does not
// serve says why on standard error; none holds its caller with a window nobody sees.
TEST_F(ProgramCommandLine, WithoutADisplayEveryProgramEndsAndSaysWhyAndTheServerOpensNoEditor)
{
    ServerSettingsOfNoDatabase();
    for (const QString &program : DeliveredPrograms()) {
        SCOPED_TRACE(program.toStdString());
        const Ended ended = Run(program, {}, 60000);
        EXPECT_TRUE(ended.InTime) << "still running after a minute";
        if (ended.Status != 0) {
            EXPECT_FALSE(ended.Err.trimmed().isEmpty()) << "ended with " << ended.Status << " and said nothing";
        }
    }
    const QString editorNote = StandInEditor();
    const Ended server = Run(QStringLiteral("Brennic"), {}, 60000);
    EXPECT_EQ(server.Status, 1);
    EXPECT_TRUE(server.Err.contains(QStringLiteral("without a display the settings editor Morvane is not started")))
        << server.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(editorNote)) << ReadFile(editorNote).toStdString();
    const QString log = QString::fromUtf8(ReadFile(QDir(folder).filePath(QStringLiteral("server_session.txt"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Warning    \tBrennic\tServer startup without a display the settings editor"))) << log.toStdString();
}

// Where a display is, the settings editor comes up after a failed start, on that display and
// not on the offscreen platform the server chose for itself where none is.
TEST_F(ProgramCommandLine, WithADisplayAFailedServerStartOpensTheEditorThere)
{
    const kestrova::test::XServer display;
    if (!display.Running())
        GTEST_SKIP() << display.Error().toStdString();
    ServerSettingsOfNoDatabase();
    const QString editorNote = StandInEditor();
    environment.insert(QStringLiteral("DISPLAY"), display.Display());
    // The display's libraries keep what they allocate until the process ends.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    const Ended server = Run(QStringLiteral("Brennic"), {}, 60000);
    EXPECT_TRUE(server.InTime);
    EXPECT_EQ(server.Status, 1) << server.Err.toStdString();
    ASSERT_TRUE(kestrova::test::WaitFor([&] { return QFileInfo::exists(editorNote); }, std::chrono::seconds(10)));
    EXPECT_EQ(QString::fromUtf8(ReadFile(editorNote)).trimmed(), QStringLiteral("platform= display=") + display.Display());
}

} // namespace
