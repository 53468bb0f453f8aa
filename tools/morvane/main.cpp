// Morvane: edits the data server's settings file beside it (database server and log-on, the
// server's port, discovery) with a connection test. The server starts it when its own start fails.
#include "fMorvane.h"

#include "foundation/ProgramOptions.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char **argv)
{
    const TProgramOptions options(QStringLiteral("Morvane"), QString(),
                                  QStringLiteral("Edits the data server's Settings.ini beside the program (database, port, discovery) "
                                                 "from a window,\nwith a connection test. It takes no arguments.\n"));
    if (const int end = options.BeforeApplication(argc, argv, true); end >= 0)
        return end;
    QApplication app(argc, argv);
    if (const int end = options.Check(QCoreApplication::arguments()); end >= 0)
        return end;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("Morvaneurator"));
    TfMorvaneurator form;
    form.InitForm();
    form.exec();
    return 0;
}
