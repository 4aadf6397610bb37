#pragma once
// What a file dialog's filter lets through, read the way Qt's own dialog
// reads it: a dialog given the filter hands its first entry's patterns to
// its file system model, which lists a file when one pattern matches its
// name (without regard to case, as that model compares).

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QString>
#include <QStringList>

namespace testsupport {

// The patterns the dialog's listing uses for `filter` (its first entry).
inline QStringList DialogPatterns(const QString &filter)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(filter);
    const auto *model = dialog.findChild<QFileSystemModel *>();
    return model ? model->nameFilters() : QStringList{QStringLiteral("<no model>")};
}

// True when a dialog with `filter` lists a file named `name`.
inline bool DialogListsFile(const QString &filter, const QString &name)
{
    const QStringList patterns = DialogPatterns(filter);
    return patterns.isEmpty() || QDir::match(patterns, name);
}

} // namespace testsupport
