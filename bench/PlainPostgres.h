// The floor the benchmarks measure our data access against: plain libpq, as a hand-written
// program uses it. Only the benchmark programs include this; it is no part of the system.
#pragma once

#include "dataaccess/DAException.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <libpq-fe.h>

#include <vector>

// A libpq connection of the database the driver opens.
struct PlainConnection
{
    PlainConnection(const QString &host, const QString &port, const QString &user, const QString &db)
    {
        const char *keys[] = {"host", "port", "user", "dbname", nullptr};
        const QByteArray h = host.toUtf8(), p = port.toUtf8(), u = user.toUtf8(), d = db.toUtf8();
        const char *values[] = {h.constData(), p.constData(), u.constData(), d.constData(), nullptr};
        Conn = PQconnectdbParams(keys, values, 0);
        if (PQstatus(Conn) != CONNECTION_OK)
            Fail();
    }
    ~PlainConnection() { PQfinish(Conn); }
    PlainConnection(const PlainConnection &) = delete;
    PlainConnection &operator=(const PlainConnection &) = delete;

    [[noreturn]] void Fail() const
    {
        throw EDAException(QStringLiteral("libpq: %1").arg(QString::fromUtf8(PQerrorMessage(Conn))));
    }
    void Exec(const char *sql) const
    {
        PGresult *r = PQexec(Conn, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        if (!ok)
            Fail();
    }
    void Prepare(const char *name, const char *sql, int params) const
    {
        PGresult *r = PQprepare(Conn, name, sql, params, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            Fail();
    }
    // Runs a prepared statement that must touch exactly one row; a null value binds NULL.
    void Run(const char *name, const std::vector<QByteArray> &values) const
    {
        std::vector<const char *> pointers;
        pointers.reserve(values.size());
        for (const QByteArray &v : values)
            pointers.push_back(v.isNull() ? nullptr : v.constData());
        PGresult *r = PQexecPrepared(Conn, name, int(pointers.size()), pointers.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK && QByteArray(PQcmdTuples(r)) == "1";
        PQclear(r);
        if (!ok)
            Fail();
    }
    PGconn *Conn = nullptr;
};

// One row's change: the prepared statement that makes it and its values as text.
struct PlainChange
{
    const char *Statement;
    std::vector<QByteArray> Values;
};

// The changes row by row through their prepared statements in one transaction: what a delta
// apply is measured against. The values are made before the clock starts, as the delta is.
inline double PlainApply(const PlainConnection &pg, const std::vector<PlainChange> &changes)
{
    QElapsedTimer t;
    t.start();
    pg.Exec("BEGIN");
    for (const PlainChange &c : changes)
        pg.Run(c.Statement, c.Values);
    pg.Exec("COMMIT");
    return double(t.nsecsElapsed()) / 1e9;
}
