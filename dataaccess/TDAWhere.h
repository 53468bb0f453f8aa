// Where conditions as structured terms (field, operator, value), joined by AND. They travel
// as XML and become SQL with bound values; field names are checked against the dataset's
// fields, so no client text ever reaches the SQL.
#pragma once

#include "dataaccess/DADataTypes.h"
#include "dataaccess/DataAccessExport.h"

#include <QList>
#include <QString>
#include <QVariant>

// What a condition from a client may hold, in text or in terms, so that reading it, writing
// its SQL and binding its values stay cheap: at most this many terms, and at most this many
// characters (in text: the text; in terms: the field names and values together). In terms, an
// element carries at most kMaxAttributes attributes (a term has three): the XML reader
// compares each attribute of an element with every other one, so their number costs its square.
namespace DAConditionLimits {
constexpr int kMaxTerms = 10000;
constexpr qsizetype kMaxCharacters = 256 * 1024;
constexpr int kMaxAttributes = 8;
// Terms travel as XML: room for each term's markup and for every character escaped (at most six
// characters for one). A longer text is refused before it is parsed, whatever it holds.
constexpr qsizetype kMaxXmlCharacters = 6 * kMaxCharacters + qsizetype(kMaxTerms) * 128;
} // namespace DAConditionLimits

enum class TDAWhereOperator { woEqual, woNotEqual, woLess, woLessOrEqual, woGreater, woGreaterOrEqual, woLike, woIsNull, woIsNotNull };

struct DATAACCESS_EXPORT TDAWhereTerm
{
    QString FieldName;
    TDAWhereOperator Operator = TDAWhereOperator::woEqual;
    QVariant Value;
};

class DATAACCESS_EXPORT TDAWhere
{
public:
    TDAWhere &AddCondition(const QString &fieldName, TDAWhereOperator op, const QVariant &value = {});
    const QList<TDAWhereTerm> &Terms() const { return m_terms; }
    bool IsEmpty() const { return m_terms.isEmpty(); }
    void Clear() { m_terms.clear(); }

    QString ToXml() const;
    // Throws EDAException on anything but the form ToXml writes, and on a condition beyond
    // DAConditionLimits (read no further than the term past the limit; an element of too many
    // attributes, or a document type declaration, is refused before any of it is read).
    static TDAWhere FromXml(const QString &xml);

    // SQL condition over the given fields with ":prefixN" markers; values go to params.
    // Throws EDAException for a field the dataset does not have.
    QString BuildSQL(const TDAFieldList &fields, const QString &prefix, TDAParamCollection &params) const;

private:
    QList<TDAWhereTerm> m_terms;
};
