// Connection strings "driver?Name=Value;Name=Value;...": the one reader and writer of their
// items, which the server, the database driver, the tools and the log's masking all use. A value
// that holds ";" or a quote, starts with a quote or has blanks at either end is written in double
// quotes with its quotes doubled; a value in double or single quotes is read to its closing
// quote, so it may hold ";" and "=". Text work only: no database, no files.
#pragma once

#include "foundation/FoundationExport.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace ConnectionString {

// The value as an item holds it: quoted where it needs to be.
FOUNDATION_EXPORT QString QuotedValue(const QString &value);
// One "Name=Value;" item.
FOUNDATION_EXPORT QString Item(const QString &name, const QString &value);
// Reads the value that starts at from (just after its "="); gives where its item ends (the ";"
// after it, or the text's size) and, when asked, the value itself.
FOUNDATION_EXPORT qsizetype ReadValue(QStringView text, qsizetype from, QString *value = nullptr);
// The text with the whole value of every "Password" or "Pwd" item (any case, blanks before the
// "=") of a connection string in it replaced by mask, quoted values included; for log lines and
// reports, whatever else the text holds.
FOUNDATION_EXPORT QString MaskPassword(const QString &text, const QString &mask);

// A connection string taken apart: the driver's prefix ("ADO?", when the text starts with a name
// and a "?" before any "=") and the items after it, each kept as written, so that writing it
// back changes only the items that were changed. Reading never fails: what is no item (an empty
// piece between two ";", a name without "=") is kept as it stands.
class FOUNDATION_EXPORT TItems
{
public:
    explicit TItems(const QString &text);

    QString Prefix() const { return m_prefix; }
    qsizetype Count() const { return m_items.size(); }
    // The name without the blanks around it.
    QString Name(qsizetype i) const { return m_items[i].Name.trimmed(); }
    // The name exactly as written, blanks included.
    QString NameAsWritten(qsizetype i) const { return m_items[i].Name; }
    bool HasValue(qsizetype i) const { return m_items[i].HasValue; }
    // The value read: quotes removed, an unquoted one without the blanks around it.
    QString Value(qsizetype i) const;
    // The first or last item of that name (blanks around it ignored); -1 when there is none.
    qsizetype IndexOf(const QString &name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    qsizetype LastIndexOf(const QString &name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;

    // The item keeps its value as written.
    void Rename(qsizetype i, const QString &name);
    void SetValue(qsizetype i, const QString &value);
    // Sets the value of the last item of that name, or adds the item at the end.
    void Set(const QString &name, const QString &value);

    // The text again: unchanged items as they were read, changed and added ones as Item writes them.
    QString Text() const;

private:
    struct Piece
    {
        QString Name;
        bool HasValue = false;
        QString ValueAsWritten;
    };
    QString m_prefix;
    QList<Piece> m_items;
    // Whether the text ended with ";": an item added later goes after it, and the text keeps it.
    bool m_closed = false;
};

} // namespace ConnectionString
