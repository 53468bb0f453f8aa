#include "reporting/XlsxNumberScope.h"

namespace {

// The program's locale with the C locale's numbers: its other parts stay as they were.
locale_t NumbersOfC()
{
    const locale_t base = duplocale(LC_GLOBAL_LOCALE);
    const locale_t made = newlocale(LC_NUMERIC_MASK, "C", base);
    if (!made && base)
        freelocale(base);
    return made;
}

} // namespace

XlsxNumberScope::XlsxNumberScope() : m_numbers(NumbersOfC()), m_before(m_numbers ? uselocale(m_numbers) : nullptr) {}

XlsxNumberScope::~XlsxNumberScope()
{
    if (!m_numbers)
        return;
    uselocale(m_before);
    freelocale(m_numbers);
}
