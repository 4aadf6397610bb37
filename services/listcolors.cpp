/*
 * Holds the list colours in memory as Windows colour numbers, fills them from the configuration
 * file and hands them out as QColor.
 */
#include "services/listcolors.h"

#include "components/ui/wincolor.h"
#include "services/xmlsettings.h"

std::array<qint64, 4> ListColors = {255, 16709118, 16772829, 11337727};
QString FrozenColumnsText;

qint64 WinColorFromText(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Tested after each digit, so value stays far below the limit of qint64 however long the
        // text is.
        if (value > 0xFFFFFFFFLL)
            return 0; // not a colour value
    }
    return negative ? -value : value;
}

void LoadListColors()
{
    const QString file = services::ConfigFilePath();
    for (int i = 0; i < 4; ++i) {
        // Preset with the default, which stays when the file or the key is missing.
        QString value = QLatin1String(kListColorDefaults[i]);
        ReadXmlSetting(file, QStringLiteral("Config/Color"), QLatin1String(kListColorKeys[i]), value);
        ListColors[size_t(i)] = WinColorFromText(value);
    }
}

QColor ListColor(int index)
{
    // An index outside 0 to 3 gives an invalid QColor instead of reading past the array.
    if (index < 0 || index >= int(ListColors.size()))
        return QColor();
    return ui::FromWinColor(ListColors[size_t(index)]);
}
