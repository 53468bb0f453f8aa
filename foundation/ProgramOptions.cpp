#include "foundation/ProgramOptions.h"

#include <cstdio>

namespace {

bool IsHelp(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h") || argument == QLatin1String("/?");
}

QStringList FromArgv(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

TProgramOptions::TProgramOptions(const QString &program, const QString &synopsis, const QString &text,
                                 const QStringList &options, bool takesArguments)
    : m_program(program), m_synopsis(synopsis), m_text(text), m_options(options), m_takesArguments(takesArguments)
{
}

QString TProgramOptions::Usage() const
{
    QString usage = QStringLiteral("Usage: %1").arg(m_program);
    if (!m_synopsis.isEmpty())
        usage += QLatin1Char(' ') + m_synopsis;
    usage += QLatin1Char('\n') + m_text;
    if (!usage.endsWith(QLatin1Char('\n')))
        usage += QLatin1Char('\n');
    return usage + QStringLiteral("  --help   prints this text\n");
}

bool TProgramOptions::AsksForHelp(const QStringList &arguments) const
{
    for (const QString &argument : arguments.mid(1)) {
        if (IsHelp(argument))
            return true;
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1)
            return false;
    }
    return false;
}

QString TProgramOptions::Refusal(const QStringList &arguments) const
{
    for (const QString &argument : arguments.mid(1)) {
        if (IsHelp(argument))
            continue;
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            if (!m_options.contains(argument))
                return QStringLiteral("%1: unknown option %2").arg(m_program, argument);
            continue;
        }
        // The first argument that is no option: the rest is the program's, or refused whole.
        if (m_takesArguments)
            return {};
        return QStringLiteral("%1: takes no argument such as %2").arg(m_program, argument);
    }
    return {};
}

int TProgramOptions::Check(const QStringList &arguments) const
{
    if (AsksForHelp(arguments)) {
        std::fputs(Usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    const QString refusal = Refusal(arguments);
    if (refusal.isEmpty())
        return -1;
    std::fprintf(stderr, "%s\n%s", refusal.toLocal8Bit().constData(), Usage().toLocal8Bit().constData());
    return 2;
}

int TProgramOptions::BeforeApplication(int argc, char **argv, bool window) const
{
    const QStringList arguments = FromArgv(argc, argv);
    if (AsksForHelp(arguments))
        return Check(arguments);
    if (!window || HasDisplay(arguments))
        return -1;
    // Without a display the toolkit takes none of its own options out: these are the program's.
    const int refused = Check(arguments);
    if (refused >= 0)
        return refused;
    std::fprintf(stderr, "%s: no display to show its window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                 m_program.toLocal8Bit().constData());
    return 1;
}

bool TProgramOptions::HasDisplay(const QStringList &arguments)
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || arguments.contains(QStringLiteral("-platform"));
}
