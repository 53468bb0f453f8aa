// The entry object of the set-up module: it owns the module's data module and language texts
// (loaded by the wizard's Prepare, not with the module) and is the gateway through which the
// wizard reaches the host (log and connection). The module offers no navigation item; the host
// finds its one plug-in, "plgInitialSetup", by name.
#pragma once

#include "client/api/ModuleKit.h"

#include <memory>

class TDASetup;

class TRvSetupController : public TQorModuleController<>
{
public:
    static inline const QString SetupPlugin = QStringLiteral("plgInitialSetup");

    TRvSetupController();
    ~TRvSetupController() override;

    // The one controller of the loaded module (null outside it).
    static TRvSetupController *Instance();

    TDASetup *DataModule() const { return m_data.get(); }
    // The text into text; without a language module text stays as it was.
    void GetText(int number, bool emptyIfMissing, QString &text) const;
    // The text, or the number in decimal (empty when asked) while no module is loaded.
    QString Text(int number, bool emptyIfMissing = false) const;

protected:
    void OnCreate() override;
    void ConnectData(Quorva::IROHostConnection &connection) override;
    void DisconnectData() override;
    void OnDestroy() override;

private:
    std::unique_ptr<TDASetup> m_data;
};

inline TRvSetupController *RvSetup() { return TRvSetupController::Instance(); }

