#include "dataaccess/TDAWhere.h"

#include "dataaccess/DAException.h"
#include "foundation/QorDateTime.h"
#include "foundation/RequestScope.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

struct OperatorInfo
{
    TDAWhereOperator op;
    const char *name;
    const char *sql;
};

const OperatorInfo kOperators[] = {
    {TDAWhereOperator::woEqual, "Equal", "="},
    {TDAWhereOperator::woNotEqual, "NotEqual", "<>"},
    {TDAWhereOperator::woLess, "Less", "<"},
    {TDAWhereOperator::woLessOrEqual, "LessOrEqual", "<="},
    {TDAWhereOperator::woGreater, "Greater", ">"},
    {TDAWhereOperator::woGreaterOrEqual, "GreaterOrEqual", ">="},
    {TDAWhereOperator::woLike, "Like", "LIKE"},
    {TDAWhereOperator::woIsNull, "IsNull", "IS NULL"},
    {TDAWhereOperator::woIsNotNull, "IsNotNull", "IS NOT NULL"},
};

const OperatorInfo &info(TDAWhereOperator op)
{
    for (const OperatorInfo &i : kOperators)
        if (i.op == op)
            return i;
    return kOperators[0];
}

QString valueText(const QVariant &v, TDADataType type)
{
    switch (DAValueKind(type)) {
    case TDAValueKind::DateTime: return AsWallClock(v.toDateTime()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case TDAValueKind::Bytes: return QString::fromLatin1(v.toByteArray().toBase64());
    case TDAValueKind::Boolean: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case TDAValueKind::Double: return QString::number(v.toDouble(), 'g', 17);
    default: return v.toString();
    }
}

QVariant valueFromText(const QString &text, TDADataType type)
{
    if (DAValueKind(type) == TDAValueKind::Bytes)
        return QByteArray::fromBase64(text.toLatin1());
    return DAConvertValue(text, type);
}

EDAException BadWhere(const QString &why)
{
    return EDAException(QStringLiteral("Invalid where condition: %1").arg(why));
}

// Refuses what would cost the XML reader the square of its size: an element of many
// attributes (it compares each with every other), and a document type declaration (its
// attribute lists add default attributes to elements). One pass over the text: comments,
// processing instructions and character data are skipped, and in a tag every "=" outside a
// quoted value is counted as an attribute.
void CheckMarkup(const QString &xml)
{
    const auto skipTo = [&](qsizetype from, QLatin1StringView end) {
        const qsizetype at = xml.indexOf(end, from);
        return at < 0 ? xml.size() : at + end.size();
    };
    const qsizetype n = xml.size();
    for (qsizetype i = xml.indexOf(QLatin1Char('<')); i >= 0 && i < n; i = xml.indexOf(QLatin1Char('<'), i)) {
        const QStringView at = QStringView(xml).mid(i);
        if (at.startsWith(QLatin1StringView("<!--"))) {
            i = skipTo(i + 4, QLatin1StringView("-->"));
        } else if (at.startsWith(QLatin1StringView("<![CDATA["))) {
            i = skipTo(i + 9, QLatin1StringView("]]>"));
        } else if (at.startsWith(QLatin1StringView("<?"))) {
            i = skipTo(i + 2, QLatin1StringView("?>"));
        } else if (at.startsWith(QLatin1StringView("<!"))) {
            throw BadWhere(QStringLiteral("a document type declaration is not accepted"));
        } else {
            int attributes = 0;
            QChar quote;
            for (++i; i < n; ++i) {
                const QChar c = xml[i];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('=')) {
                    if (++attributes > DAConditionLimits::kMaxAttributes)
                        throw BadWhere(QStringLiteral("an element with more than %1 attributes").arg(DAConditionLimits::kMaxAttributes));
                } else if (c == QLatin1Char('>')) {
                    break;
                }
            }
        }
    }
}

} // namespace

TDAWhere &TDAWhere::AddCondition(const QString &fieldName, TDAWhereOperator op, const QVariant &value)
{
    m_terms << TDAWhereTerm{fieldName, op, value};
    return *this;
}

QString TDAWhere::ToXml() const
{
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartElement(QStringLiteral("Where"));
    for (const TDAWhereTerm &t : m_terms) {
        w.writeStartElement(QStringLiteral("Term"));
        w.writeAttribute(QStringLiteral("Field"), t.FieldName);
        w.writeAttribute(QStringLiteral("Op"), QLatin1String(info(t.Operator).name));
        if (DAIsNull(t.Value)) {
            w.writeAttribute(QStringLiteral("Null"), QStringLiteral("true"));
        } else {
            TDADataType type = DADataTypeOfValue(t.Value);
            if (type == TDADataType::datUnknown)
                type = TDADataType::datString;
            w.writeAttribute(QStringLiteral("Type"), DADataTypeName(type));
            w.writeCharacters(valueText(DAConvertValue(t.Value, type), type));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    return out;
}

TDAWhere TDAWhere::FromXml(const QString &xml)
{
    if (xml.size() > DAConditionLimits::kMaxXmlCharacters)
        throw BadWhere(QStringLiteral("it holds more than %1 characters").arg(DAConditionLimits::kMaxXmlCharacters));
    CheckMarkup(xml);
    TDAWhere where;
    QXmlStreamReader r(xml);
    const auto bad = BadWhere;
    if (!r.readNextStartElement() || r.name() != QLatin1String("Where"))
        throw bad(QStringLiteral("no <Where> element"));
    qsizetype characters = 0;
    while (r.readNextStartElement()) {
        QorRequest::ThrowIfClientGone();
        if (r.name() != QLatin1String("Term"))
            throw bad(QStringLiteral("unexpected <%1>").arg(r.name()));
        if (where.m_terms.size() == DAConditionLimits::kMaxTerms)
            throw bad(QStringLiteral("more than %1 terms").arg(DAConditionLimits::kMaxTerms));
        const auto attrs = r.attributes();
        TDAWhereTerm t;
        t.FieldName = attrs.value(QStringLiteral("Field")).toString();
        const QString op = attrs.value(QStringLiteral("Op")).toString();
        bool known = false;
        for (const OperatorInfo &i : kOperators)
            if (op == QLatin1String(i.name)) {
                t.Operator = i.op;
                known = true;
            }
        if (!known)
            throw bad(QStringLiteral("unknown operator \"%1\"").arg(op));
        const bool isNull = attrs.value(QStringLiteral("Null")) == QLatin1String("true");
        const TDADataType type = DADataTypeFromName(attrs.value(QStringLiteral("Type")).toString());
        const QString text = r.readElementText();
        if (r.hasError())
            throw bad(r.errorString());
        characters += t.FieldName.size() + text.size();
        if (characters > DAConditionLimits::kMaxCharacters)
            throw bad(QStringLiteral("its field names and values hold more than %1 characters").arg(DAConditionLimits::kMaxCharacters));
        if (!isNull) {
            if (type == TDADataType::datUnknown)
                throw bad(QStringLiteral("a value without a known type"));
            t.Value = valueFromText(text, type);
        }
        where.m_terms << t;
    }
    if (r.hasError())
        throw bad(r.errorString());
    return where;
}

QString TDAWhere::BuildSQL(const TDAFieldList &fields, const QString &prefix, TDAParamCollection &params) const
{
    // Inequalities of one field become one NOT IN list in the place of the first: the database
    // plans (and hashes) a list of thousands at a fraction of the cost of as many terms, and
    // "f NOT IN (a, b)" is defined as "f <> a AND f <> b", so the rows are the same, NULLs
    // included (no listed value is NULL: an inequality with nothing stays IS NOT NULL).
    QList<int> indexes;
    QHash<int, QList<int>> listOf; // field -> its inequalities, where it has more than one
    for (int k = 0; k < m_terms.size(); ++k) {
        const TDAWhereTerm &t = m_terms[k];
        const int index = DAFindField(fields, t.FieldName);
        if (index < 0)
            throw EDAException(QStringLiteral("Field \"%1\" cannot be used in a condition here").arg(t.FieldName));
        indexes << index;
        if (t.Operator == TDAWhereOperator::woNotEqual && !DAIsNull(t.Value))
            listOf[index] << k;
    }
    QStringList parts;
    int n = 0;
    const auto bind = [&](int k) {
        const QString name = prefix + QString::number(++n);
        TDAParam &p = params.Add(name, DAConvertValue(m_terms[k].Value, fields[indexes[k]].DataType));
        p.DataType = fields[indexes[k]].DataType;
        return QLatin1Char(':') + name;
    };
    for (int k = 0; k < m_terms.size(); ++k) {
        const TDAWhereTerm &t = m_terms[k];
        const QString column = fields[indexes[k]].Name;
        if (t.Operator == TDAWhereOperator::woIsNull || t.Operator == TDAWhereOperator::woIsNotNull) {
            parts << column + QLatin1Char(' ') + QLatin1String(info(t.Operator).sql);
            continue;
        }
        if (DAIsNull(t.Value)) {
            // "= NULL" is never true; an equality with nothing asks for NULL.
            parts << column + (t.Operator == TDAWhereOperator::woNotEqual ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
            continue;
        }
        const auto list = listOf.constFind(indexes[k]);
        if (t.Operator == TDAWhereOperator::woNotEqual && list != listOf.cend() && list->size() > 1) {
            if (list->first() != k)
                continue; // written with the first
            QStringList markers;
            for (int member : *list)
                markers << bind(member);
            parts << QStringLiteral("%1 NOT IN (%2)").arg(column, markers.join(QStringLiteral(", ")));
            continue;
        }
        parts << QStringLiteral("%1 %2 %3").arg(column, QLatin1String(info(t.Operator).sql), bind(k));
    }
    return parts.join(QStringLiteral(" AND "));
}
