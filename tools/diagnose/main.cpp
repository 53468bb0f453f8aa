// Diagnose: tells the user of a client that cannot reach its local data server which address
// was tried and where to read more. Without an argument it ends at once.
#include "fMain.h"

#include "foundation/ProgramOptions.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TProgramOptions options(QStringLiteral("Diagnose"), QStringLiteral("[KIND;ADDRESS]"),
                                  QStringLiteral("Tells the user of a client that cannot reach its data server which address was "
                                                 "tried and where\nto read more: KIND is Client or Single, ADDRESS the server's. "
                                                 "Without an argument it ends at once.\n"),
                                  {}, true);
    if (options.AsksForHelp(arguments))
        return options.Check(arguments);
    // Read before the application exists: without an argument no display is needed.
    std::optional<TDiagnoseInfo> info = TDiagnoseInfo::ReadCommandLine(arguments, QString());
    if (!info)
        return 0;
    if (const int end = options.BeforeApplication(argc, argv, true); end >= 0)
        return end;
    QApplication app(argc, argv);
    if (const int end = options.Check(QCoreApplication::arguments()); end >= 0)
        return end;
    // The help's folder is known only now.
    if (!info->Link.isEmpty())
        info->Link = TDiagnoseInfo::FaqAddress(QApplication::applicationDirPath());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(TDiagnoseInfo::Title);
    TfMain form;
    form.ShowConnectInfo(*info);
    form.exec();
    return 0;
}
