#include "tests/support/text.h"

#include <unicode/uchar.h>

namespace testsupport {

QStringList InvisibleNames()
{
    QStringList names;
    QString all;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (U_IS_SURROGATE(c))
            continue;
        const int8_t type = u_charType(c);
        if (type == U_UNASSIGNED)
            continue;
        const bool invisible = u_isUWhiteSpace(c) || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR
            || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || c == 0x115F || c == 0x1160
            || c == 0x3164 || c == 0xFFA0 || c == 0x2800;
        if (!invisible || c == 0)
            continue; // NUL never reaches a name: the boxes drop it
        const QString name = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        names << name;
        all += name;
    }
    names << all;
    return names;
}

} // namespace testsupport
