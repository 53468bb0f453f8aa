// Numbers in a workbook written with a point whatever the locale. libxlsxwriter prints the
// numbers of cells, dates and formats with printf when the workbook is closed, and printf follows
// LC_NUMERIC: under de_DE.UTF-8 a cell's "46369,70833333334" makes a file no spreadsheet program
// opens. While a scope lives, its thread prints numbers as the C locale does; every write of a
// workbook, to its close, stands inside one.
#pragma once

#include "reporting/ReportingExport.h"

#include <locale.h>

class REPORTING_EXPORT XlsxNumberScope
{
public:
    XlsxNumberScope();
    ~XlsxNumberScope();
    XlsxNumberScope(const XlsxNumberScope &) = delete;
    XlsxNumberScope &operator=(const XlsxNumberScope &) = delete;

private:
    locale_t m_numbers;
    locale_t m_before;
};
