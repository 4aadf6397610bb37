/*
 * Asks for a frozen-column count until the text parses or the user cancels, then hands the count
 * to the settings file, the in-memory default and the grid, in that order.
 */
#include "widgets/frozencolumns.h"

#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "services/listcolors.h"
#include "services/xmlsettings.h"

#include <QDir>

namespace {

// A whole number from 0: digits only (blanks around are allowed).
bool ParseColumnCount(const QString &text, int *count)
{
    const QString t = text.trimmed();
    // Six digits at most keep toInt within an int; "007" passes and becomes 7.
    if (t.isEmpty() || t.size() > 6)
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    *count = t.toInt();
    return true;
}

} // namespace

void ShowSettingsNotSaved(QWidget *parent)
{
    ui::MsgBox(SettingsNotSavedText(services::ConfigFilePath()), QString(), ui::Icon::Warning, ui::Buttons::OK,
               parent);
}

void SetFrozenColumns(grid::FlexGrid *list, QWidget *parent)
{
    QString proposal = FrozenColumnsText;
    int count = 0;
    for (;;) {
        const ui::InputAnswer answer = ui::InputBox(QString::fromUtf8(kFrozenColumnsPrompt),
                                                    QString::fromUtf8(kFrozenColumnsTitle), proposal, parent);
        if (!answer.accepted)
            return;
        if (ParseColumnCount(answer.text, &count))
            break;
        // The refused text comes back as the next proposal, so the user can correct it instead of
        // typing it again.
        proposal = answer.text;
    }
    const QString text = QString::number(count);
    // A failed write only warns: the new count still takes effect below for the running program.
    if (!WriteXmlSettingChecked(services::ConfigFilePath(), QStringLiteral("Config"), QStringLiteral("FixedCols"), text))
        ShowSettingsNotSaved(parent);
    FrozenColumnsText = text;
    if (list)
        list->FrozenCols(count);
}
