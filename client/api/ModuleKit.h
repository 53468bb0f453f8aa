// Building blocks for a plug-in module, compiled into the module itself: the module controller
// with its list of plug-in factories, the base of a module's controller with its texts, log and
// connection, the reference-counted base of visual plug-ins, and the export the host looks for.
// A module is written as
//     class TMyController : public TQorModuleController<Quorva::INavBarPluginCtrl> { ... };
//     QOR_EXPORT_MODULE_CONTROLLER(TMyController)
// and registers each plug-in in its constructor with RegisterPlugin(name, description, factory).
#pragma once

#include "client/api/HostInterfaces.h"
#include "client/api/PluginInterfaces.h"

#include "foundation/QuorvaLogFile.h"
#include "foundation/uResourceHandler.h"

#include <QFileInfo>
#include <QLayout>
#include <QWidget>

#include <dlfcn.h>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The file of the module this is compiled into (the host's own program when called there): a
// module's language texts are its path with ".lng".
[[maybe_unused]] QString QorModulePath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&QorModulePath), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

[[maybe_unused]] QString QorModuleLanguageFile()
{
    const QFileInfo module(QorModulePath());
    return module.absolutePath() + QLatin1Char('/') + module.completeBaseName() + QStringLiteral(".lng");
}

} // namespace

// A controller lives as long as its library; its reference count only balances host_cast.
class THYModuleController : public Quorva::IHYModuleController
{
public:
    // Makes a new instance holding one reference for the caller.
    using Factory = std::function<Quorva::IHYPlugin *()>;

    THYModuleController(const QString &moduleName, const QString &description)
        : m_moduleName(moduleName), m_description(description)
    {
    }
    THYModuleController(const THYModuleController &) = delete;
    THYModuleController &operator=(const THYModuleController &) = delete;
    virtual ~THYModuleController() = default;

    bool queryInterface(const QUuid &id, void **object) override
    {
        return QorQueryInterface<Quorva::IHYModuleController>(this, id, object);
    }
    int addRef() override { return ++m_references; }
    int release() override { return --m_references; }

    QString GetModuleName() override { return m_moduleName; }
    QString GetModuleDescription() override { return m_description; }
    int GetPluginCount() override { return int(m_descriptors.size()); }
    QString GetPluginName(int index) override { return Valid(index) ? m_descriptors[index].Name : QString(); }
    QString GetPluginDescription(int index) override
    {
        return Valid(index) ? m_descriptors[index].Description : QString();
    }
    void ModuleCreate() override { OnCreate(); }
    void SetHost(Quorva::IHYHost *host) override
    {
        m_host = host;
        OnSetHost(host);
    }
    Quorva::IHYPlugin *CreatePlugin(const QString &name) override
    {
        for (const Descriptor &d : m_descriptors)
            if (d.Name == name)
                return d.Create();
        return nullptr;
    }
    void ModuleDestroy() override { OnDestroy(); }

    // The host while the module is loaded, else null.
    Quorva::IHYHost *Host() const { return m_host; }

protected:
    void RegisterPlugin(const QString &name, const QString &description, Factory factory)
    {
        m_descriptors.push_back(Descriptor{name, description, std::move(factory)});
    }
    virtual void OnCreate() {}
    // host is null when the module is about to be unloaded.
    virtual void OnSetHost(Quorva::IHYHost *) {}
    virtual void OnDestroy() {}

private:
    struct Descriptor
    {
        QString Name;
        QString Description;
        Factory Create;
    };
    bool Valid(int index) const { return index >= 0 && index < int(m_descriptors.size()); }

    QString m_moduleName;
    QString m_description;
    std::vector<Descriptor> m_descriptors;
    Quorva::IHYHost *m_host = nullptr;
    int m_references = 0;
};

// Where a module's log line comes from: a handler's name, with its step where it has one. A
// type of its own, so that location and message cannot change places unnoticed in a call.
struct QorLogLocation
{
    QString Text;
};

// The controller of a module with language texts and a data module: what every such module
// does the same way is here once. Interfaces are what it answers besides IHYModuleController
// (Quorva::INavBarPluginCtrl for a module with items in the navigation bar, whose
// InitializeController this provides).
template <class... Interfaces>
class TQorModuleController : public THYModuleController, public Interfaces...
{
public:
    // logModule: the sender of the module's lines in the log.
    TQorModuleController(const QString &moduleName, const QString &description, const QString &logModule)
        : THYModuleController(moduleName, description), m_logModule(logModule)
    {
    }

    bool queryInterface(const QUuid &id, void **object) override
    {
        return QorQueryInterface<Quorva::IHYModuleController, Interfaces...>(this, id, object);
    }
    int addRef() override { return THYModuleController::addRef(); }
    int release() override { return THYModuleController::release(); }
    void ModuleDestroy() override
    {
        THYModuleController::ModuleDestroy();
        m_texts.reset();
        m_initialised = false;
    }

    // The language texts, once while the module lives: a file that cannot be read is logged and
    // the module goes on without texts.
    void InitializeController()
    {
        if (m_initialised)
            return;
        m_initialised = true;
        try {
            LoadLanguage();
        } catch (const std::exception &e) {
            // While the module is being created there is no host yet: the line goes to the
            // session log (see WriteLog).
            WriteLogAs(LanguageLogSender(), QorLogLevel::Severe, QorLogLocation{QStringLiteral("InitializeController")},
                       QString::fromUtf8(e.what()));
        }
    }
    // The texts from path, the module's file with ".lng" when it is empty; raises when there is
    // no such file, and the module then has no texts.
    void LoadLanguage(const QString &path = {})
    {
        m_texts.reset();
        auto texts = std::make_unique<TVOResourceHandler>();
        texts->LoadResourceFile(path.isEmpty() ? QorModuleLanguageFile() : path);
        m_texts = std::move(texts);
    }
    // Null while the module has no texts.
    const TVOResourceHandler *LanguageModule() const { return m_texts.get(); }

    // One line in the host's log under the module's log text. Called from failure paths: while
    // there is no host log to take it (none set yet, or gone), the line goes to the session log
    // the host and its modules share rather than nowhere.
    void WriteLog(quint8 level, const QorLogLocation &location, const QString &message) const
    {
        WriteLogAs(m_logModule, level, location, message);
    }

    // For tests that drive the module's units without loading the library: the host as given.
    void AttachHost(Quorva::IHYHost *host) { SetHost(host); }

protected:
    // The module's data module on the host's channel and message, and off them again when the
    // host goes or offers no connection.
    virtual void ConnectData(Quorva::IROHostConnection &connection) = 0;
    virtual void DisconnectData() = 0;
    // What else a module takes from its host once the data module is connected (host is null
    // when the module is about to be unloaded).
    virtual void AfterSetHost(Quorva::IHYHost *) {}
    // The sender of the line that says the texts could not be read.
    virtual QString LanguageLogSender() const { return m_logModule; }

    void OnSetHost(Quorva::IHYHost *host) final
    {
        if (auto connection = host_cast<Quorva::IROHostConnection>(host))
            ConnectData(*connection);
        else
            DisconnectData();
        AfterSetHost(host);
    }

private:
    void WriteLogAs(const QString &sender, quint8 level, const QorLogLocation &location, const QString &message) const
    {
        if (auto log = host_cast<Quorva::IHostLog>(Host()))
            log->WriteLog(level, sender, location.Text, message);
        else
            AddToLog(LogLevel(level), sender, location.Text, message);
    }

    QString m_logModule;
    std::unique_ptr<TVOResourceHandler> m_texts;
    bool m_initialised = false;
};

// Base of a visual plug-in: a widget that deletes itself when its last reference goes. The host
// gives its reference back before it closes the window the plug-in is shown in.
// VisualInterface is Quorva::IHYVisualPlugin or an interface extending it (Quorva::ISplashController); Others
// lists what else the plug-in answers (Quorva::INavBarPlugin, Quorva::IInitialSetupController).
template <class VisualInterface = Quorva::IHYVisualPlugin, class... Others>
class THYVisualPlugin : public QWidget, public VisualInterface, public Others...
{
public:
    explicit THYVisualPlugin(const QString &pluginName) : m_pluginName(pluginName) {}

    bool queryInterface(const QUuid &id, void **object) override
    {
        return QorQueryInterface<VisualInterface, Others...>(this, id, object);
    }
    int addRef() override { return ++m_references; }
    int release() override
    {
        const int left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    QString GetPluginName() override { return m_pluginName; }
    void ShowParented(QWidget *parent) override
    {
        setParent(parent);
        if (parent && parent->layout())
            parent->layout()->addWidget(this);
        else if (parent)
            setGeometry(parent->rect());
        show();
    }
    QWidget *GetWidget() override { return this; }

protected:
    ~THYVisualPlugin() override = default;

private:
    QString m_pluginName;
    int m_references = 1;
};

// How every handler of a plug-in ends a failure: one Severe line with the handler's name as
// its location, through the module controller's WriteLog(level, QorLogLocation, message);
// the user sees nothing and the action ends. Nothing is written while no controller exists.
template <class Module> void QorLogFailure(const Module *module, const QString &location, const std::exception &e)
{
    if (!module)
        return;
    try {
        module->WriteLog(QorLogLevel::Severe, QorLogLocation{location}, QString::fromUtf8(e.what()));
    } catch (const std::exception &logFailure) {
        // Without the host's log the failure still goes somewhere a person can read it.
        qWarning("%s: %s (%s)", qUtf8Printable(location), e.what(), logFailure.what());
    }
}

// Runs one handler under that rule; Qt lets no exception leave a slot. True when it ran through.
template <class Module, class Handler> bool QorGuarded(const Module *module, const QString &location, Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception &e) {
        QorLogFailure(module, location, e);
        return false;
    }
}

// The same, and what a failure leaves the handler to do once the line is written (put a table
// back, tell the user what failed): failed is called with the failure.
template <class Module, class Handler, class Failed>
bool QorGuarded(const Module *module, const QString &location, Handler &&handler, Failed &&failed)
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception &e) {
        QorLogFailure(module, location, e);
        std::forward<Failed>(failed)(e);
        return false;
    }
}

#define QOR_EXPORT_MODULE_CONTROLLER(ControllerClass)                                                            \
    extern "C" Q_DECL_EXPORT Quorva::IHYModuleController *HYGetModuleController()                                        \
    {                                                                                                             \
        static ControllerClass controller;                                                                        \
        return &controller;                                                                                       \
    }
