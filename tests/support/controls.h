#pragma once
// Finding a window's controls by object name, and pressing its buttons, as
// the window tests do it: a control that is not there fails the test (named
// in the message) instead of crashing it.

#include <QAbstractButton>
#include <QAction>
#include <QString>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// The child of `window` (null allowed) of type T whose object name is
// `name` (UTF-8); a missing one fails the test and gives null.
template <typename T>
T *Control(QWidget *window, const char *name)
{
    T *control = window ? window->findChild<T *>(QString::fromUtf8(name)) : nullptr;
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Clicks the button named `name`; a missing one fails the test.
inline void Click(QWidget *window, const char *name)
{
    if (QAbstractButton *button = Control<QAbstractButton>(window, name))
        button->click();
}

// Triggers the action captioned `caption` on a toolbar of `window`; a
// missing one fails the test.
inline void PressToolbarButton(QWidget *window, const QString &caption)
{
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        for (QAction *action : bar->actions())
            if (action->text() == caption) {
                action->trigger();
                return;
            }
    ADD_FAILURE() << "no toolbar button " << caption.toStdString();
}

} // namespace testsupport
