// The documents the client host opens for its user and its plug-ins: the help pages, the
// installation FAQ and the Getting Started Guide, all local files beside the program. A document
// that no program opens is told with its place, never dropped in silence.
#pragma once

#include <QString>

#include <functional>

class TDMClient;

class THostDocuments
{
public:
    explicit THostDocuments(TDMClient &client);
    // Takes the help pages back from every window.
    ~THostDocuments();

    // The help pages of the configured help file answer every help request from now on; a
    // missing file is logged.
    void InstallHelp(const QString &helpFile);
    QString HelpFile() const { return m_helpFile; }

    void OpenInstallFAQ();
    // Nothing but a log line when the guide is not there.
    void OpenGettingStartedGuide();

    // What hands a page or document to the desktop's program for it (the FAQ, the guide);
    // tests put a recorder here.
    using URLOpener = std::function<bool(const QString &url)>;
    void SetURLOpener(URLOpener opener) { m_openURL = std::move(opener); }

private:
    void OpenLocalDocument(const QString &file, const QString &context);

    TDMClient &m_client;
    QString m_helpFile;
    URLOpener m_openURL;
};
