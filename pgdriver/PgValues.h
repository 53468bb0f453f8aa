// Conversions between data-access values and libpq's parameter and result forms. Internal
// to the driver. Every parameter is sent with a type taken from its value. Text goes as
// citext where the database has it, so comparisons with citext columns keep ignoring case
// (a plain text parameter would turn them into case-sensitive text comparisons).
#pragma once

#include "dataaccess/DADataTypes.h"
#include "dataaccess/IDAConnection.h"

class TDADatasetWriter;

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <libpq-fe.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pgdriver {

// A result of libpq's, freed with it.
struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

constexpr Oid kOidBool = 16;
constexpr Oid kOidBytea = 17;
constexpr Oid kOidInt8 = 20;
constexpr Oid kOidInt2 = 21;
constexpr Oid kOidInt4 = 23;
constexpr Oid kOidText = 25;
constexpr Oid kOidFloat4 = 700;
constexpr Oid kOidFloat8 = 701;
constexpr Oid kOidVoid = 2278;

// Bound values in the layout PQexecParams wants; owns the bytes it points at. Every value is
// written into one buffer, which reset keeps for the next statement: a delta binds thousands.
class BoundParams
{
public:
    explicit BoundParams(Oid textOid) : m_textOid(textOid) {}
    // Empty again, for a statement of a connection whose text type is this one.
    void reset(Oid textOid);
    void reserve(int count);
    void add(const QVariant &value, TDADataType declared);
    int count() const { return int(m_types.size()); }
    const Oid *types() const { return m_types.data(); }
    // Pointers into the buffer, valid until the next add or clear.
    const char *const *values() const;
    const int *lengths() const { return m_lengths.data(); }
    const int *formats() const { return m_formats.data(); }
    // What the values take, all together.
    std::size_t bytes() const { return m_bytes.size(); }

private:
    char *grow(std::size_t size);
    void put(Oid oid, std::size_t from, int format = 0);

    std::vector<Oid> m_types;
    std::string m_bytes;
    std::vector<std::ptrdiff_t> m_offsets; // -1 for NULL
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    mutable std::vector<const char *> m_pointers;
    Oid m_textOid;
};

// The rows of a result as the database sent them (text form), kept whole: a value is made only
// where it is asked for, and a text or an integer is told equal to a given value without one.
class ResultRows : public TDAAnswerRows
{
public:
    explicit ResultRows(Result result) : m_result(std::move(result)) {}
    int Count() const override;
    QVariant Value(int row, int column) const override;
    bool Same(int row, int column, const QVariant &value, TDADataType type) const override;

private:
    Result m_result;
};

TDADataType dataTypeOfOid(Oid oid);
// Reads one text-format result value of the given type; SQL NULL is handled by the caller.
QVariant valueFromText(const char *text, int length, Oid oid);
// What the value valueFromText makes of a text of that length takes in memory beyond its variant:
// the characters of a text (UTF-16), the bytes of a binary.
std::size_t valueMemory(int length, Oid oid);
// True where a result value of the type goes into a stream field of the kind by writeValue,
// giving exactly what valueFromText and DAConvertValue to the field's type would.
bool writesDirectly(Oid oid, TDAValueKind kind);
// Writes one text-format result value into a stream field of the kind (where writesDirectly holds).
void writeValue(TDADatasetWriter &out, const char *text, int length, Oid oid, TDAValueKind kind);

} // namespace pgdriver
