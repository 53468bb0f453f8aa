// Stelvar: creates, overwrites or migrates the system's database once after installation and
// points the data server's settings file at it.
#include "fMain.h"

#include "foundation/ProgramOptions.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>

int main(int argc, char **argv)
{
    const TProgramOptions options(QStringLiteral("Stelvar"), QString(),
                                  QStringLiteral("Creates, overwrites or migrates the Kestrova database that settings.ini beside the "
                                                 "program names,\nfrom a window. It takes no arguments.\n"));
    if (const int end = options.BeforeApplication(argc, argv, true); end >= 0)
        return end;
    QApplication app(argc, argv);
    if (const int end = options.Check(QCoreApplication::arguments()); end >= 0)
        return end;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("Stelvar"));
    TStelvarSetup setup(QApplication::applicationDirPath());
    if (!setup.SettingsExist()) {
        QMessageBox::critical(nullptr, QStringLiteral("Severe error"), QStringLiteral("Unable to find settings.ini"));
        return 1;
    }
    TfMain form(setup);
    form.show();
    form.FormShow();
    form.exec();
    return 0;
}
