#include "plugins/setup/hcRvSetupController.h"

#include "plugins/setup/uDASetup.h"
#include "plugins/setup/uplgSetup.h"

using namespace Quorva;

namespace {
TRvSetupController *g_controller = nullptr;
}

TRvSetupController::TRvSetupController()
    : TQorModuleController(QStringLiteral("RvSetup.Library"), QString(), QStringLiteral("RvSetup"))
{
    g_controller = this;
    RegisterPlugin(SetupPlugin, QString(), [] { return CreateInitialSetupPlugin(); });
}

TRvSetupController::~TRvSetupController()
{
    if (g_controller == this)
        g_controller = nullptr;
}

TRvSetupController *TRvSetupController::Instance()
{
    return g_controller;
}

void TRvSetupController::GetText(int number, bool emptyIfMissing, QString &text) const
{
    if (LanguageModule())
        text = LanguageModule()->GetString(number, emptyIfMissing);
}

QString TRvSetupController::Text(int number, bool emptyIfMissing) const
{
    QString text = emptyIfMissing ? QString() : QString::number(number);
    GetText(number, emptyIfMissing, text);
    return text;
}

void TRvSetupController::OnCreate()
{
    // No language module yet: the wizard's Prepare loads it.
    m_data = std::make_unique<TDASetup>();
}

void TRvSetupController::ConnectData(IROHostConnection &connection)
{
    if (m_data)
        m_data->Connect(connection.GetMessage(), connection.GetChannel());
}

void TRvSetupController::DisconnectData()
{
    if (m_data)
        m_data->Disconnect();
}

void TRvSetupController::OnDestroy()
{
    m_data.reset();
}

