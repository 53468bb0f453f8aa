// Values of every type a schema field takes, for tests that fill every column of every dataset,
// and their SQL literals for rows a test stores directly.
#pragma once

#include "dataaccess/DADataTypes.h"
#include "foundation/SqlScript.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUuid>

namespace kestrova::test {

inline QString Digest(const QString &salt)
{
    return QString::fromLatin1(QCryptographicHash::hash(salt.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The n-th value of a field of the kind its type and size take, told apart by salt: keys and
// references are braced GUID texts as the database stores them, texts fill the field's size
// (with letters beyond ASCII where the field takes them), memos run long.
inline QVariant SchemaValue(const TDAField &field, int n, const QString &salt)
{
    const QString digest = Digest(salt + QString::number(n));
    switch (DAValueKind(field.DataType)) {
    case TDAValueKind::Text: {
        if (field.DataType == TDADataType::datGuid || field.Size == 38)
            return QUuid::createUuidV5(QUuid(), salt + QString::number(n)).toString(QUuid::WithBraces).toUpper();
        const bool wide = field.DataType == TDADataType::datWideString || field.DataType == TDADataType::datWideMemo ||
                          field.DataType == TDADataType::datMemo;
        const int size = field.Size > 0 ? field.Size : 600;
        QString text = QChar(u'a' + n % 26) + digest;
        const QString fill = wide ? QStringLiteral(" Ærø-Ünï") : QStringLiteral(" walk");
        while (text.size() < size)
            text += fill;
        return text.left(size);
    }
    case TDAValueKind::Int32:
    case TDAValueKind::Int64:
        // A key must not meet a stored row (the calendar numbers its days from 1).
        return field.InPrimaryKey ? 900000000 + int(digest.left(5).toInt(nullptr, 16)) * 16 + n % 16 : n + 1;
    case TDAValueKind::Double:
        return 1.5 + n;
    case TDAValueKind::Boolean:
        return n % 2 == 1;
    case TDAValueKind::DateTime:
        return QDateTime(QDate(2026, 1, 1).addDays(n), QTime(3, 4, 5));
    case TDAValueKind::Bytes:
        return QByteArray("\x00\x01\xfe\xff", 4) + digest.toLatin1();
    case TDAValueKind::None:
        break;
    }
    return {};
}

inline QString SqlLiteral(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime:
        return QStringLiteral("'%1'").arg(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QByteArray:
        return QStringLiteral("'\\x%1'::bytea").arg(QString::fromLatin1(value.toByteArray().toHex()));
    case QMetaType::QString:
        return SqlScript::Quoted(value.toString());
    default:
        return value.toString();
    }
}

} // namespace kestrova::test
