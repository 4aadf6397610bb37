#pragma once
// The parts the catalogue windows (employees, partners, goods) are built
// of: a sizable window whose column holds the toolbar 工具条1 of caption
// buttons on top and, below it, the category tree 树型框1 beside the list
// with its search box Edit_搜索.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QHBoxLayout;
class QIcon;
class QLabel;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

namespace basedata {

// A window of its own with title, system menu, minimise, maximise and close
// buttons.
void MakeSizableWindow(QWidget *window);

// The window's outer column, without margins or spacing.
QVBoxLayout *NewWindowColumn(QWidget *window);

// The toolbar 工具条1, fixed in place, one button per caption (an empty
// caption is a separator). A button is named "Button_" + caption and runs
// `run(caption)`. With `icon` the buttons show its 24-pixel picture above
// the text, without it the text alone. Every action added, separators
// included, goes to `actions` in toolbar order when it is given.
QToolBar *NewCaptionToolBar(QWidget *window, const QStringList &captions,
                            const std::function<void(const QString &)> &run,
                            const std::function<QIcon(const QString &)> &icon = {},
                            std::vector<QAction *> *actions = nullptr);

// A catalogue window opened to pick a record offers picking, not
// maintaining: the toolbar's buttons with these captions are hidden, and so
// are the separators that would then stand at an end or next to another.
void HideMaintenanceButtons(QToolBar *toolBar, const QStringList &maintenanceCaptions);

// The category tree 树型框1 of a fixed width, without a header.
QTreeWidget *NewCategoryTree(QWidget *window, int width);

// The search line above a list: the label "搜索" (named `labelName`) and the
// box Edit_搜索 (`boxWidth` pixels, with a clear button), pushed to the
// right.
struct SearchRow {
    QHBoxLayout *row = nullptr;
    QLabel *label = nullptr;
    QLineEdit *box = nullptr;
};
SearchRow NewSearchRow(QWidget *window, const QString &labelName, int boxWidth);

} // namespace basedata
