#include "client/HostDocuments.h"

#include "client/uDMClient.h"

#include "foundation/QuorvaLogFile.h"
#include "foundation/uCommon.h"
#include "ui/PromptService.h"
#include "ui/uHTMLHelp.h"

#include <QFileInfo>

namespace {

const QString kMain = QStringLiteral("Main");
const QString kInstallFAQ = QStringLiteral("help/InstallFAQ.html");
const QString kGettingStartedGuide = QStringLiteral("docs/Kestrova Getting Started Guide.pdf");

} // namespace

THostDocuments::THostDocuments(TDMClient &client) : m_client(client), m_openURL(OpenURL) {}

THostDocuments::~THostDocuments()
{
    TconHTMLHelp::Remove();
}

void THostDocuments::InstallHelp(const QString &helpFile)
{
    m_helpFile = helpFile;
    if (QFileInfo::exists(m_helpFile))
        AddToLog(llInformation, kMain, QStringLiteral("Helpfile."), m_helpFile);
    else
        AddToLog(llSevere, kMain, QStringLiteral("Unable to locate Helpfile."), m_helpFile);
    TconHTMLHelp::Install(m_helpFile);
}

void THostDocuments::OpenInstallFAQ()
{
    OpenLocalDocument(m_client.Configuration().ProgramFolder() + kInstallFAQ, QStringLiteral("OpenInstallFAQ"));
}

void THostDocuments::OpenGettingStartedGuide()
{
    const QString guide = m_client.Configuration().ProgramFolder() + kGettingStartedGuide;
    if (QFileInfo::exists(guide))
        OpenLocalDocument(guide, QStringLiteral("OpenGettingStartedGuide"));
    else
        AddToLog(llWarning, TDMClient::kDMClient, QStringLiteral("OpenGettingStartedGuide"),
                 QStringLiteral("There is no guide at %1").arg(guide));
}

// A document that no program opens is still there: the user is told where, to open it another way.
void THostDocuments::OpenLocalDocument(const QString &file, const QString &context)
{
    constexpr int kTextCaption = 100;
    constexpr int kTextOpenItYourself = 5021;
    if (!OpenFileOrTellPath(nullptr, file, m_client.GetText(kTextCaption), m_client.GetText(kTextOpenItYourself), m_openURL))
        AddToLog(llWarning, TDMClient::kDMClient, context, QStringLiteral("No program opens %1").arg(file));
}
