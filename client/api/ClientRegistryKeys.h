// The names of the values the client host keeps in the registry store under ProductKey
// (foundation/uRegistry.h), per user unless said otherwise. They are what earlier installations
// stored, so a name never changes; every reader and writer takes it from here.
#pragma once

#include <QString>

namespace ClientRegistryKeys {

// The server chosen last ("http://host:port/BIN"), and whether a start goes straight to it.
inline const QString PreferredServer = QStringLiteral("Preferred server");
inline const QString AlwaysUsePreferredServer = QStringLiteral("Always use preferred server");
// Machine-wide: "Single" for an installation with server and client on one computer.
inline const QString InstallationType = QStringLiteral("Installation Type");

// The log-on: the last user's name, whether the next start logs on with the account ("Yes",
// "No"), and the secret an automatic log-on sends as its password (owner-only store).
inline const QString LastKnownUser = QStringLiteral("Last known user");
inline const QString UseWindowsLogon = QStringLiteral("Use Windows logon");
inline const QString LogonSecret = QStringLiteral("Logon secret");

// The SMTP password: the value MailPassword under the sub-key MailKey.
inline const QString MailKey = QStringLiteral("Mail");
inline const QString MailPassword = QStringLiteral("sendpassword");

// The main window's place and size.
inline const QString WindowTop = QStringLiteral("WindowsTop");
inline const QString WindowLeft = QStringLiteral("WindowsLeft");
inline const QString WindowWidth = QStringLiteral("WindowsWidth");
inline const QString WindowHeight = QStringLiteral("WindowsHeight");
inline const QString WindowMaximized = QStringLiteral("WindowsMaximized");

} // namespace ClientRegistryKeys
