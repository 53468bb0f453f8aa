#include "foundation/ConnectionString.h"

#include <QRegularExpression>

namespace ConnectionString {

QString QuotedValue(const QString &value)
{
    const bool quote = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))
                       || value != value.trimmed();
    if (!quote)
        return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString Item(const QString &name, const QString &value)
{
    return name + QLatin1Char('=') + QuotedValue(value) + QLatin1Char(';');
}

qsizetype ReadValue(QStringView text, qsizetype from, QString *value)
{
    const qsizetype n = text.size();
    qsizetype j = from;
    while (j < n && text[j] == QLatin1Char(' '))
        ++j;
    QString read;
    if (j < n && (text[j] == QLatin1Char('"') || text[j] == QLatin1Char('\''))) {
        const QChar quote = text[j++];
        while (j < n) {
            if (text[j] == quote) {
                if (j + 1 < n && text[j + 1] == quote) {
                    read += quote;
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            read += text[j++];
        }
        // Anything between the closing quote and the ";" belongs to no value.
        while (j < n && text[j] != QLatin1Char(';'))
            ++j;
    } else {
        const qsizetype start = j;
        while (j < n && text[j] != QLatin1Char(';'))
            ++j;
        read = text.mid(start, j - start).trimmed().toString();
    }
    if (value)
        *value = read;
    return j;
}

QString MaskPassword(const QString &text, const QString &mask)
{
    // The key must start the text or follow a non-word character, so "OldPassword" stays.
    static const QRegularExpression item(QStringLiteral("(^|[^A-Za-z0-9_])(password|pwd)(\\s*=)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Put together by hand: as a replacement text, a backslash in the mask would be read.
    QString masked;
    qsizetype done = 0;
    QRegularExpressionMatch match;
    while ((match = item.match(text, done)).hasMatch()) {
        masked += QStringView(text).mid(done, match.capturedEnd(3) - done);
        masked += mask;
        done = ReadValue(text, match.capturedEnd(3));
    }
    masked += QStringView(text).mid(done);
    return masked;
}

TItems::TItems(const QString &text)
{
    const qsizetype question = text.indexOf(QLatin1Char('?'));
    const qsizetype firstEq = text.indexOf(QLatin1Char('='));
    if (question > 0 && (firstEq < 0 || question < firstEq))
        m_prefix = text.left(question + 1);
    const qsizetype n = text.size();
    qsizetype i = m_prefix.size();
    while (i < n) {
        qsizetype end = i;
        while (end < n && text[end] != QLatin1Char('=') && text[end] != QLatin1Char(';'))
            ++end;
        Piece piece;
        piece.Name = text.mid(i, end - i);
        if (end < n && text[end] == QLatin1Char('=')) {
            piece.HasValue = true;
            const qsizetype valueEnd = ReadValue(text, end + 1);
            piece.ValueAsWritten = text.mid(end + 1, valueEnd - end - 1);
            end = valueEnd;
        }
        m_items.append(piece);
        if (end >= n)
            break;
        i = end + 1;
        m_closed = i == n;
    }
}

QString TItems::Value(qsizetype i) const
{
    QString value;
    ReadValue(m_items[i].ValueAsWritten, 0, &value);
    return value;
}

qsizetype TItems::IndexOf(const QString &name, Qt::CaseSensitivity cs) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (Name(i).compare(name, cs) == 0)
            return i;
    return -1;
}

qsizetype TItems::LastIndexOf(const QString &name, Qt::CaseSensitivity cs) const
{
    for (qsizetype i = m_items.size() - 1; i >= 0; --i)
        if (Name(i).compare(name, cs) == 0)
            return i;
    return -1;
}

void TItems::Rename(qsizetype i, const QString &name)
{
    m_items[i].Name = name;
}

void TItems::SetValue(qsizetype i, const QString &value)
{
    m_items[i].HasValue = true;
    m_items[i].ValueAsWritten = QuotedValue(value);
}

void TItems::Set(const QString &name, const QString &value)
{
    const qsizetype at = LastIndexOf(name);
    if (at >= 0) {
        SetValue(at, value);
        return;
    }
    m_items.append(Piece{name, true, QuotedValue(value)});
    m_closed = true;
}

QString TItems::Text() const
{
    QString text = m_prefix;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(';');
        text += m_items[i].Name;
        if (m_items[i].HasValue)
            text += QLatin1Char('=') + m_items[i].ValueAsWritten;
    }
    if (m_closed)
        text += QLatin1Char(';');
    return text;
}

} // namespace ConnectionString
