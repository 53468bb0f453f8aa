// A grid's column layout, kept as a user blob in the host's settings store.
#pragma once

#include <QByteArray>
#include <QHeaderView>

#include <optional>
#include <stdexcept>

// Puts back the layout stored under name (the blob the settings store loaded for it); nothing
// stored leaves the grid as it is. A layout that does not fit the grid leaves it as designed and
// raises, so the caller can log it.
inline void RestoreGridLayout(const std::optional<QByteArray> &stream, const QString &name, QHeaderView &header)
{
    if (!stream || stream->isEmpty())
        return;
    const QByteArray designed = header.saveState();
    if (!header.restoreState(*stream)) {
        header.restoreState(designed);
        throw std::runtime_error(QStringLiteral("The stored layout \"%1\" does not fit the grid").arg(name).toStdString());
    }
}
