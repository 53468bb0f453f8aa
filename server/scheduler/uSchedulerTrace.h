// The steps a scheduling run went through, kept in memory for the trace file a failed run
// writes. A line given several times in a row (one per candidate read) is held once with its
// count, so a year's run keeps its steps in little memory.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TvoRunTrace
{
public:
    TvoRunTrace &operator<<(const QString &line)
    {
        if (!m_runs.empty() && m_runs.back().first == line)
            ++m_runs.back().second;
        else
            m_runs.emplace_back(line, 1);
        return *this;
    }
    QStringList Lines() const
    {
        QStringList lines;
        for (const auto &[line, count] : m_runs)
            for (int i = 0; i < count; ++i)
                lines << line;
        return lines;
    }

private:
    std::vector<std::pair<QString, int>> m_runs;
};
