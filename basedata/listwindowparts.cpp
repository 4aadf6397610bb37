/*
 * Builds the parts a catalogue window is put together from and leaves their arrangement to the
 * caller. No state is kept here: the widgets become children of the window passed in, so Qt
 * deletes them with it. The outer column installs itself as the window's layout, so a window takes
 * it once. Hiding the maintenance buttons works on actions already in the toolbar, so it has to
 * follow the filling of that toolbar.
 */
#include "basedata/listwindowparts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace basedata {

void MakeSizableWindow(QWidget *window)
{
    // Qt::Window keeps a widget that has a parent a top-level window instead of embedding it.
    // Changing the flags hides a widget that is already visible, so this belongs before the first
    // show.
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
}

QVBoxLayout *NewWindowColumn(QWidget *window)
{
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QToolBar *NewCaptionToolBar(QWidget *window, const QStringList &captions,
                            const std::function<void(const QString &)> &run,
                            const std::function<QIcon(const QString &)> &icon, std::vector<QAction *> *actions)
{
    auto *toolBar = new QToolBar(window);
    toolBar->setObjectName(QStringLiteral("工具条1"));
    if (icon) {
        toolBar->setIconSize(QSize(24, 24));
        toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    } else {
        toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    toolBar->setMovable(false);
    for (const QString &caption : captions) {
        QAction *action = nullptr;
        if (caption.isEmpty()) {
            action = toolBar->addSeparator();
        } else {
            action = icon ? toolBar->addAction(icon(caption), caption) : toolBar->addAction(caption);
            action->setObjectName(QStringLiteral("Button_") + caption);
            // The lambda holds its own copies of run and caption, as the caller's may be gone by
            // the time of a click. With the window as context, the connection ends when the window
            // is destroyed.
            QObject::connect(action, &QAction::triggered, window, [run, caption] { run(caption); });
        }
        if (actions)
            actions->push_back(action);
    }
    return toolBar;
}

// Hides every separator first and brings one back once a visible button turns up on both sides of
// it. With A | B | C and B hidden, the first separator waits as pending, the second is dropped
// because one is already waiting, and C shows the first again: A | C. A separator before the first
// visible button is not remembered, and one still pending at the end stays hidden.
void HideMaintenanceButtons(QToolBar *toolBar, const QStringList &maintenanceCaptions)
{
    QAction *pendingSeparator = nullptr; // shown only when a button follows
    bool buttonBefore = false;
    for (QAction *action : toolBar->actions()) {
        if (action->isSeparator()) {
            action->setVisible(false);
            if (buttonBefore && !pendingSeparator)
                pendingSeparator = action;
            continue;
        }
        if (maintenanceCaptions.contains(action->text()))
            action->setVisible(false);
        if (!action->isVisible())
            continue;
        if (pendingSeparator)
            pendingSeparator->setVisible(true);
        pendingSeparator = nullptr;
        buttonBefore = true;
    }
}

QTreeWidget *NewCategoryTree(QWidget *window, int width)
{
    auto *tree = new QTreeWidget(window);
    tree->setObjectName(QStringLiteral("树型框1"));
    tree->setHeaderHidden(true);
    tree->setFixedWidth(width);
    return tree;
}

SearchRow NewSearchRow(QWidget *window, const QString &labelName, int boxWidth)
{
    SearchRow search;
    // The layout has no parent yet, so the caller must add it to one of the window's layouts,
    // which then owns it. The label and the box already belong to the window.
    search.row = new QHBoxLayout;
    search.row->addStretch(1);
    search.label = new QLabel(QStringLiteral("搜索"), window);
    search.label->setObjectName(labelName);
    search.row->addWidget(search.label);
    search.box = new QLineEdit(window);
    search.box->setObjectName(QStringLiteral("Edit_搜索"));
    search.box->setFixedWidth(boxWidth);
    search.box->setClearButtonEnabled(true);
    search.row->addWidget(search.box);
    return search;
}

} // namespace basedata
