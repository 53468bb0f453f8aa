// The operations a client can call, read from the contract's catalogue, for the tests that walk
// every one of them (a new operation is walked without a word in the test): each concrete
// service's operations, its ancestors' first, in catalogue order, with their parameters.
#pragma once

#include "contract/Catalogue.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace kestrova::test {

struct TCatalogueParam
{
    QString Name;
    QString Type;
    QString Flag; // "In", "Out", "InOut" or "Result"
};

struct TCatalogueOperation
{
    QString Service;
    QString Name;
    QList<TCatalogueParam> Params;
    // The service and its ancestors, the service first.
    QStringList Line;

    QString Title() const { return Service + QLatin1Char('.') + Name; }
    QList<TCatalogueParam> In() const
    {
        QList<TCatalogueParam> in;
        for (const TCatalogueParam &p : Params)
            if (p.Flag == QLatin1String("In"))
                in << p;
        return in;
    }
    bool Returns(const QString &type) const
    {
        for (const TCatalogueParam &p : Params)
            if (p.Flag == QLatin1String("Result") && p.Type == type)
                return true;
        return false;
    }
};

inline QList<TCatalogueOperation> CatalogueOperations()
{
    QMap<QString, QString> ancestors;
    QMap<QString, QList<TCatalogueOperation>> own;
    QStringList concrete;
    QXmlStreamReader xml(QuorvaCatalogue());
    QString service;
    TCatalogueOperation *operation = nullptr;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("Service")) {
            service.clear();
            operation = nullptr;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("Service")) {
            service = a.value(QStringLiteral("Name")).toString();
            ancestors[service] = a.value(QStringLiteral("Ancestor")).toString();
            if (a.value(QStringLiteral("Abstract")) != QLatin1String("1"))
                concrete << service;
        } else if (xml.name() == QLatin1String("Operation") && !service.isEmpty()) {
            own[service] << TCatalogueOperation{service, a.value(QStringLiteral("Name")).toString(), {}, {}};
            operation = &own[service].last();
        } else if (xml.name() == QLatin1String("Parameter") && operation) {
            operation->Params << TCatalogueParam{a.value(QStringLiteral("Name")).toString(), a.value(QStringLiteral("DataType")).toString(),
                                                 a.value(QStringLiteral("Flag")).toString()};
        }
    }
    QList<TCatalogueOperation> operations;
    for (const QString &name : concrete) {
        QStringList line;
        for (QString from = name; !from.isEmpty(); from = ancestors.value(from))
            line << from;
        for (auto from = line.crbegin(); from != line.crend(); ++from)
            for (TCatalogueOperation op : own.value(*from)) {
                op.Service = name;
                op.Line = line;
                operations << op;
            }
    }
    return operations;
}

} // namespace kestrova::test
