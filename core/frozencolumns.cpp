/*
 * Asks the user for the number of frozen columns, stores it in the settings file and applies it to
 * the asset list if that is loaded. The write is confirmed by reading the value back, and a
 * mismatch brings up a warning.
 */
#include "core/frozencolumns.h"

#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "core/gridsetup.h"
#include "core/listcolors.h"
#include "core/xmlsettings.h"

#include <QDir>

namespace {

// A whole number from 0: digits only (blanks around are allowed).
bool ParseColumnCount(const QString &text, int *count)
{
    const QString t = text.trimmed();
    // Six digits at most keep the value within 999999, so toInt cannot overflow. " 007 " gives 7,
    // while "-1" and "2.5" are refused.
    if (t.isEmpty() || t.size() > 6)
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    *count = t.toInt();
    return true;
}

} // namespace

bool WriteXmlSettingChecked(const QString &file, const QString &section, const QString &key,
                            const QString &value)
{
    WriteXmlSetting(file, section, key, value);
    // A value no element can hold: a read that finds nothing keeps it.
    QString stored = QStringLiteral("\uFFFF");
    // The write's success is judged only by what the file gives back.
    ReadXmlSetting(file, section, key, stored);
    return stored == value;
}

QString SettingsNotSavedText(const QString &file)
{
    return QStringLiteral("设置未能保存到文件：") + QDir::toNativeSeparators(file);
}

void ShowSettingsNotSaved(QWidget *parent)
{
    ui::MsgBox(SettingsNotSavedText(core::ConfigFilePath()), QString(), ui::Icon::Warning, ui::Buttons::OK,
               parent);
}

void SetFrozenColumns(QWidget *parent)
{
    QString proposal = FrozenColumnsText;
    int count = 0;
    // Repeats until the answer is a valid count or the user cancels, which changes nothing.
    for (;;) {
        const ui::InputAnswer answer = ui::InputBox(QString::fromUtf8(kFrozenColumnsPrompt),
                                                    QString::fromUtf8(kFrozenColumnsTitle), proposal, parent);
        if (!answer.accepted)
            return;
        if (ParseColumnCount(answer.text, &count))
            break;
        // The refused text is offered again, so the user can correct it.
        proposal = answer.text;
    }
    // Stored in plain form: "007" is saved as "7".
    const QString text = QString::number(count);
    if (!WriteXmlSettingChecked(core::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("FixedCols"), text))
        ShowSettingsNotSaved(parent);
    // Reached after a failed save too, so the new count still holds for the running program.
    FrozenColumnsText = text;
    if (grid::FlexGrid *list = LoadedAssetListGrid())
        list->FrozenCols(count);
}
