// The hourglass while a routine of the contacts module works: shown for the life of the object,
// and not at all where no application with a screen runs (the data module's tests).
#pragma once

class TBusyCursor
{
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};
