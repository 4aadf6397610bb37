#pragma once
// The window registry: windows opened by their class name.
//
// Each window class registers a factory under its (ASCII) class name, e.g.
// "WarehouseMainWindow". Callers open windows by that name, modal or
// modeless, ask whether one is loaded and bring an open one forward. A name
// without a registered factory (a window of a later issue) opens nothing,
// shows nothing and gives the result NotAvailable (DECISIONS 17).
//
// "Loaded" means the window object exists, shown or hidden. By default a
// window is deleted when it is closed (WA_DeleteOnClose), so closing unloads
// it; the registry forgets every window when it is destroyed.
//
// A window that needs something from its opener (a record, a mode, the
// routine it answers) gets it as its argument struct (windowargs.h): the
// opener hands it to OpenWindow and the registry to the window's factory.
//
// Modal windows: in the program a modal open blocks until the window closes
// (QDialog::exec, or a local event loop for a plain QWidget). Tests either
// close the window from a QTimer while it blocks, or switch to
// ModalStyle::NonBlocking, where a modal window is shown application-modal
// and OpenWindow returns at once.

#include "components/ui/placement.h"
#include "components/ui/windowargs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace ui {

enum class OpenMode { Modeless, Modal };

enum class OpenStatus {
    Opened,         // a new window was created and shown (a blocking modal one has closed again)
    BroughtForward, // a one-instance window was already loaded; it was shown and raised
    NotAvailable,   // no factory under that name: nothing happened
    Failed,         // the factory gave no window
};

struct OpenResult {
    OpenStatus status = OpenStatus::NotAvailable;
    QPointer<QWidget> window; // null once a closed window has been deleted
    int code = 0;             // a blocking modal QDialog: the result of exec()

    bool available() const { return status == OpenStatus::Opened || status == OpenStatus::BroughtForward; }
};

// Creates the window; `parent` is the caller's parent (may be null), `args`
// what the opener handed over (empty when it handed nothing).
using WindowFactory = std::function<QWidget *(QWidget *parent, const WindowArgs &args)>;
// A window that takes no arguments.
using PlainWindowFactory = std::function<QWidget *(QWidget *parent)>;

struct WindowOptions {
    bool singleInstance = true;            // opening a loaded one brings it forward
    bool deleteOnClose = true;             // closing the window unloads it
    Placement placement = Placement::Over; // Beside for a picker
    // A loaded one-instance window brought forward by an open that hands
    // arguments gets them through this routine; without one it keeps what
    // it was opened with.
    std::function<void(QWidget *window, const WindowArgs &args)> reopen;
};

void RegisterWindow(const QString &className, WindowFactory factory,
                    WindowOptions options = WindowOptions());
void RegisterWindow(const QString &className, PlainWindowFactory factory,
                    WindowOptions options = WindowOptions());
void UnregisterWindow(const QString &className);
bool IsWindowAvailable(const QString &className); // a factory is registered
// The class names with a factory, sorted.
QStringList RegisteredWindowNames();

// Opens a window by class name. `args` go to the window's factory when a
// new window is made, and to the registration's `reopen` routine when a
// loaded one-instance window is brought forward. `parent` is the opener: a window, or a field or list inside one (the line a
// picker leaves in view). The new window is made a child of the opener's
// window and shown over it (see placement.h), over the active window when no
// opener is named, whole on the screen.
OpenResult OpenWindow(const QString &className, OpenMode mode = OpenMode::Modeless,
                      QWidget *parent = nullptr, const WindowArgs &args = WindowArgs());

// Makes a window created elsewhere known under a class name (e.g. the main
// window that the start-up builds itself).
void TrackWindow(const QString &className, QWidget *window);

bool IsWindowLoaded(const QString &className);
QWidget *LoadedWindow(const QString &className); // the last opened one; null when none
QList<QWidget *> LoadedWindows(const QString &className);
// Shows, un-minimises, raises and activates a loaded window; false when none is loaded.
bool BringWindowForward(const QString &className);
// Closes every loaded window of that name (and deletes those that stay
// loaded after closing).
void UnloadWindow(const QString &className);

enum class ModalStyle { Blocking, NonBlocking };
void SetModalStyle(ModalStyle style);
ModalStyle CurrentModalStyle();

// Signals for observers (tests, the shell).
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    static WindowRegistry *instance();

Q_SIGNALS:
    void windowOpened(const QString &className, QWidget *window);
    void windowForgotten(const QString &className);
    void windowNotAvailable(const QString &className);

private:
    using QObject::QObject;
};

} // namespace ui
