// Work on rows for a client (reading them from the database, writing a stream of them) ends
// soon after the client hangs up: it counts the bytes it has done and asks now and then whether
// the client still waits (the request's one check point, QorRequest::ThrowIfClientGone).
#pragma once

#include "dataaccess/DataAccessExport.h"

#include <cstddef>

class DATAACCESS_EXPORT TDAClientWatch
{
public:
    // A few milliseconds of work on values between two questions (each a system call).
    static constexpr std::size_t kBytesBetweenChecks = std::size_t(1) << 20;

    void Count(std::size_t bytes)
    {
        m_since += bytes;
        if (m_since >= kBytesBetweenChecks)
            Check();
    }
    void Check();

private:
    std::size_t m_since = 0;
};
