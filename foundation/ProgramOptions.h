// What a program of the system takes on its command line, checked before it does anything
// else: "--help" prints it and ends with status 0; an option it does not know (or an argument
// where it takes none) ends with it on standard error and status 2; a program with a window
// that has no display to show it on says so and ends with status 1, rather than failing in the
// toolkit or showing a window nobody sees. Options come before a program's other arguments;
// whatever follows the first of those belongs to the program (the updater's client arguments).
#pragma once

#include "foundation/FoundationExport.h"

#include <QString>
#include <QStringList>

class FOUNDATION_EXPORT TProgramOptions
{
public:
    // synopsis: what follows the program's name ("[--service]"); text: the lines after it.
    TProgramOptions(const QString &program, const QString &synopsis, const QString &text, const QStringList &options = {},
                    bool takesArguments = false);

    // Before the application exists, on the command line as started: 0 after printing the usage
    // for "--help"; for a program with a window and no display, 2 for an argument it refuses
    // and 1 otherwise, each said on standard error; else -1: go on.
    int BeforeApplication(int argc, char **argv, bool window) const;
    // On the arguments as the application leaves them (the toolkit's own options taken out):
    // as above without the display; -1: go on.
    int Check(const QStringList &arguments) const;

    // The first line of the refusal of these arguments (the program's name first); empty when
    // they are taken. Help among the options goes before any refusal.
    QString Refusal(const QStringList &arguments) const;
    bool AsksForHelp(const QStringList &arguments) const;
    QString Usage() const;

    // Whether a window can be shown: a display, or a platform named for the toolkit.
    static bool HasDisplay(const QStringList &arguments);

private:
    QString m_program;
    QString m_synopsis;
    QString m_text;
    QStringList m_options;
    bool m_takesArguments;
};
