#include "dataaccess/TDAClientWatch.h"

#include "foundation/RequestScope.h"

void TDAClientWatch::Check()
{
    m_since = 0;
    QorRequest::ThrowIfClientGone();
}
