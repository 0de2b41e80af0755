/*
 * Keeps a process-wide separator override in a function-local static; decimalSeparator returns it
 * when non-empty, else the system locale's separator, which is read once on first use.
 */
#include "foundation/Locale.h"

#include <QLocale>

namespace foundation {

namespace {

std::string& separatorOverride()
{
    static std::string value;
    return value;
}

} // namespace

const std::string& decimalSeparator()
{
    static const std::string fromLocale = QLocale::system().decimalPoint().toStdString();
    const std::string& set = separatorOverride();
    return set.empty() ? fromLocale : set;
}

void setDecimalSeparator(const std::string& separator) { separatorOverride() = separator; }

} // namespace foundation
