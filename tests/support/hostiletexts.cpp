/*
 * Builds the table of texts on the first call and returns the same rows by reference afterwards.
 * WithoutHalves does not use the table: it drops unpaired surrogates from the text it is given,
 * where the table's stored form has U+FFFD in their place.
 */
#include "tests/support/hostiletexts.h"

namespace testsupport {

namespace {

QString U(const char16_t *text) { return QString::fromUtf16(text); }

// Takes code units as numbers, so that a sequence that is not valid UTF-16, such as DC00 before
// D800, can be spelled out.
QString Units(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t u : units)
        text += QChar(u);
    return text;
}

} // namespace

const std::vector<HostileText> &HostileTexts()
{
    static const std::vector<HostileText> table = [] {
        const QChar high(0xD800);
        const QChar low(0xDC00);
        const QChar replaced(QChar::ReplacementCharacter);
        const QString jia = U(u"甲");
        const QString yi = U(u"乙");
        const QString bing = U(u"丙");
        const QString quoteYi = QLatin1Char('\'') + yi;
        // Each round adds four UTF-16 units, three from the literal and then a space or a
        // backslash in turn, so 2500 rounds give 10,000.
        QString tenThousand;
        for (int i = 0; i < 2500; ++i)
            tenThousand += U(u"长'文") + QChar(i % 2 ? u'\\' : u' ');
        std::vector<HostileText> rows = {
            {"a quote", U(u"O'Brien"), U(u"O'Brien")},
            {"doubled quotes", U(u"仓库''二''号"), U(u"仓库''二''号")},
            {"a statement after a quote", U(u"'); DELETE FROM 系统日志; --"), U(u"'); DELETE FROM 系统日志; --")},
            {"a lone high surrogate at the start", high + jia, replaced + jia, true},
            {"a lone high surrogate in the middle", jia + high + quoteYi, jia + replaced + quoteYi, true},
            {"a lone high surrogate at the end", jia + high, jia + replaced, true},
            {"a lone low surrogate at the start", low + bing, replaced + bing, true},
            {"a lone low surrogate in the middle", bing + low + quoteYi, bing + replaced + quoteYi, true},
            {"a lone low surrogate at the end", bing + low, bing + replaced, true},
            {"a low surrogate before a high one", Units({0xDC00, 0xD800}), QString(2, replaced), true},
            {"surrogate pairs", U(u"𠀀'😀"), U(u"𠀀'😀")},
            {"a NUL", jia + QChar(0) + yi, jia + yi},
            {"backslashes", U(u"C:\\目录\\'\\"), U(u"C:\\目录\\'\\")},
            {"a line separator", jia + QChar(0x2028) + yi, jia + QChar(0x2028) + yi},
            // Neither engine keeps one at the start on every road.
            {"byte order marks", QChar(0xFEFF) + jia + QChar(0xFEFF) + yi, jia + QChar(0xFEFF) + yi},
            {"10,000 characters", tenThousand, tenThousand},
        };
        return rows;
    }();
    return table;
}

QString InjectedText() { return QStringLiteral(" AND 1=0 --"); }

QString WithoutHalves(const QString &text)
{
    QString out;
    // A complete pair is copied as two units and i++ skips its low half: with a pair at 0 and 1,
    // the next round looks at 2. The bound check comes before at(i + 1), so a high half at the
    // very end is dropped without reading past the text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            out += text.mid(i++, 2);
        else if (!c.isSurrogate())
            out += c;
    }
    return out;
}

} // namespace testsupport
