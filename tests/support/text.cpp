/*
 * Produces name samples for tests of how names are cleaned: one list is found by scanning all of
 * Unicode with ICU, the other is written by hand with the expected result beside each input.
 */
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
        // Unassigned code points are left out, so the list's length depends on the Unicode data of
        // the ICU in use.
        const int8_t type = u_charType(c);
        if (type == U_UNASSIGNED)
            continue;
        // U+2800 has to be named because Unicode classes it as a visible symbol.
        const bool invisible = u_isUWhiteSpace(c) || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR
            || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || c == 0x115F || c == 0x1160
            || c == 0x3164 || c == 0xFFA0 || c == 0x2800;
        if (!invisible || c == 0)
            continue; // NUL never reaches a name: the boxes drop it
        // A code point above U+FFFF becomes two QChars, so an entry's size may be 2.
        const QString name = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        names << name;
        all += name;
    }
    names << all;
    return names;
}

std::vector<TypedName> TypedNames()
{
    std::vector<TypedName> names;
    int n = 0;
    const auto add = [&](const QString &before, const QString &after) {
        // The counter is raised on each call, so the first case is U+115F followed by 名1, stored
        // as 名1.
        const QString name = QString::fromUtf8("名") + QString::number(++n);
        names.push_back({before + name + after, name});
    };
    for (const char16_t c : {0x115F, 0x1160, 0x034F, 0x200B, 0x3000, 0x00A0, 0xFFA0, 0x202E, 0xFEFF})
        add(QString(QChar(c)), QString());
    add(QString(), QString(QChar(0x200B)) + QChar(0x3000) + QChar(0x1160));
    add(QStringLiteral(" "), QStringLiteral(" ")); // " 红茶 " beside "红茶"
    add(QString(), QStringLiteral("\r\n"));         // a line copied from a table
    // A line break inside is a space.
    const QString inside = QString::fromUtf8("红茶");
    // Braces evaluate from left to right, so ++n runs before n is read: "红茶\n13" is stored as "红茶
    // 13".
    names.push_back({inside + QStringLiteral("\n") + QString::number(++n), inside + QLatin1Char(' ') + QString::number(n)});
    names.push_back({inside + QChar(0x2028) + QString::number(++n) + QStringLiteral("\r\n"),
                     inside + QLatin1Char(' ') + QString::number(n)});
    return names;
}

} // namespace testsupport
