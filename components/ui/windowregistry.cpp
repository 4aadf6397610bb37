/*
 * Keeps a table of window factories by class name and a list of the windows that exist, and opens,
 * finds, raises and closes windows through them. OpenWindow looks up the factory, reuses a loaded
 * one-instance window or builds a new one, tracks it, places it and then shows it in the requested
 * mode. Tracking hooks the window's destroyed signal, so an entry leaves the list with its window
 * and observers are told. Both tables and the modal style sit in one shared state without a lock,
 * so calls belong on the GUI thread.
 */
#include "components/ui/windowregistry.h"

#include "components/ui/typedtext.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <vector>

Q_LOGGING_CATEGORY(lcWindows, "vedarud.ui.windows")

namespace ui {

namespace {

struct Registration {
    WindowFactory factory;
    WindowOptions options;
};

struct LoadedEntry {
    QString className;
    QPointer<QWidget> window;
};

struct State {
    QHash<QString, Registration> factories;
    std::vector<LoadedEntry> loaded; // in the order of opening
    ModalStyle modalStyle = ModalStyle::Blocking;
};

State &state()
{
    static State s;
    return s;
}

// Drops entries whose window is gone without emitting windowForgotten; that signal is sent by
// forget alone.
void prune()
{
    auto &loaded = state().loaded;
    std::erase_if(loaded, [](const LoadedEntry &e) { return e.window.isNull(); });
}

// Qt clears a QPointer before it emits destroyed, so a null entry counts as a match as well as the
// address. The names are gathered and the entries erased before any signal goes out: an observer
// then sees the window as unloaded, and may open another one without disturbing a loop over the
// list.
void forget(QObject *object)
{
    auto &loaded = state().loaded;
    QStringList names;
    for (const LoadedEntry &e : loaded)
        if (e.window.data() == object || e.window.isNull())
            names << e.className;
    std::erase_if(loaded, [object](const LoadedEntry &e) {
        return e.window.isNull() || e.window.data() == object;
    });
    for (const QString &name : names)
        Q_EMIT WindowRegistry::instance()->windowForgotten(name);
}

void track(const QString &className, QWidget *window)
{
    // A window tracked twice keeps its first name and gets only one destroyed connection, so it is
    // forgotten once.
    for (const LoadedEntry &e : state().loaded)
        if (e.window == window)
            return;
    state().loaded.push_back(LoadedEntry{className, window});
    if (window->objectName().isEmpty())
        window->setObjectName(className);
    // Every window opened here drops typed NUL characters from its fields.
    DropNulCharactersIn(window);
    QObject::connect(window, &QObject::destroyed, WindowRegistry::instance(),
                     [](QObject *object) { forget(object); });
}

// Waits until a plain widget shown modal is hidden or destroyed.
class ModalWaiter : public QObject {
public:
    explicit ModalWaiter(QWidget *window) : m_window(window)
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, &m_loop, &QEventLoop::quit);
    }
    void wait()
    {
        // An observer of windowOpened may already have closed the window. Its Hide event is then
        // past, and a loop started now would have nothing to end it.
        if (m_window && m_window->isVisible())
            m_loop.exec(QEventLoop::DialogExec);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide)
            m_loop.quit();
        // The event is only watched; returning true would keep it from the window.
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QEventLoop m_loop;
};

} // namespace

WindowRegistry *WindowRegistry::instance()
{
    // Never deleted, so the connections made in track keep their receiver however late a window is
    // destroyed.
    static WindowRegistry *registry = new WindowRegistry();
    return registry;
}

void RegisterWindow(const QString &className, WindowFactory factory, WindowOptions options)
{
    // A second registration under the same name replaces the first.
    state().factories.insert(className, Registration{std::move(factory), options});
}

void RegisterWindow(const QString &className, PlainWindowFactory factory, WindowOptions options)
{
    // An empty plain factory stays an empty WindowFactory instead of being wrapped in a lambda
    // that would throw when called. The name still counts as available, and opening it gives
    // Failed rather than NotAvailable.
    WindowFactory withArgs;
    if (factory)
        withArgs = [factory = std::move(factory)](QWidget *parent, const WindowArgs &) { return factory(parent); };
    RegisterWindow(className, std::move(withArgs), options);
}

void WindowArgs::reportOtherType(const std::type_info &wanted) const
{
    qCWarning(lcWindows, "a window wants arguments of type %s but was handed %s", wanted.name(), m_args.type().name());
}

void UnregisterWindow(const QString &className)
{
    state().factories.remove(className);
}

bool IsWindowAvailable(const QString &className)
{
    return state().factories.contains(className);
}

QStringList RegisteredWindowNames()
{
    QStringList names = state().factories.keys();
    names.sort();
    return names;
}

void SetModalStyle(ModalStyle style)
{
    state().modalStyle = style;
}

ModalStyle CurrentModalStyle()
{
    return state().modalStyle;
}

void TrackWindow(const QString &className, QWidget *window)
{
    if (window)
        track(className, window);
}

QList<QWidget *> LoadedWindows(const QString &className)
{
    prune();
    QList<QWidget *> windows;
    for (const LoadedEntry &e : state().loaded)
        if (e.className == className)
            windows << e.window.data();
    return windows;
}

bool IsWindowLoaded(const QString &className)
{
    return !LoadedWindows(className).isEmpty();
}

QWidget *LoadedWindow(const QString &className)
{
    const QList<QWidget *> windows = LoadedWindows(className);
    // Entries are in opening order, so with A opened before B under one name this gives B.
    return windows.isEmpty() ? nullptr : windows.last();
}

bool BringWindowForward(const QString &className)
{
    QWidget *window = LoadedWindow(className);
    if (!window)
        return false;
    // show() alone would leave a minimised window minimised.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void UnloadWindow(const QString &className)
{
    // The loop runs over a returned copy, so forget can erase entries while windows go away. The
    // QPointer notices when close() itself led to the window's deletion.
    for (QWidget *w : LoadedWindows(className)) {
        QPointer<QWidget> window = w;
        window->close();
        // Closing a window that stays loaded (no WA_DeleteOnClose) does not
        // unload it; Unload does.
        if (window && !window->testAttribute(Qt::WA_DeleteOnClose))
            delete window.data();
    }
}

OpenResult OpenWindow(const QString &className, OpenMode mode, QWidget *parent, const WindowArgs &args)
{
    OpenResult result;
    auto it = state().factories.constFind(className);
    if (it == state().factories.constEnd()) {
        qCInfo(lcWindows, "window %s is not available in this build", qPrintable(className));
        Q_EMIT WindowRegistry::instance()->windowNotAvailable(className);
        result.status = OpenStatus::NotAvailable;
        return result;
    }
    const Registration registration = it.value(); // copy: the factory may re-register

    // The placement, the factory and the mode play no part here: a modal request for a loaded
    // window returns at once as BroughtForward, and reopen runs only when arguments were handed
    // over.
    if (registration.options.singleInstance && IsWindowLoaded(className)) {
        BringWindowForward(className);
        result.status = OpenStatus::BroughtForward;
        result.window = LoadedWindow(className);
        if (registration.options.reopen && !args.empty())
            registration.options.reopen(result.window, args);
        return result;
    }

    // The opener may be a field inside a window, so its top-level window becomes the parent, while
    // the placement below still uses the field itself.
    QWidget *window = registration.factory ? registration.factory(parent ? parent->window() : nullptr, args) : nullptr;
    if (!window) {
        result.status = OpenStatus::Failed;
        return result;
    }
    if (registration.options.deleteOnClose)
        window->setAttribute(Qt::WA_DeleteOnClose, true);
    // Tracked before it is shown, so the window already counts as loaded when its show event or a
    // windowOpened observer asks.
    track(className, window);
    result.status = OpenStatus::Opened;
    result.window = window;
    PlaceOverOpener(window, parent ? parent : QApplication::activeWindow(), registration.options.placement);

    if (mode == OpenMode::Modeless) {
        window->show();
        window->raise();
        window->activateWindow();
        Q_EMIT WindowRegistry::instance()->windowOpened(className, window);
        return result;
    }

    // Dialogs take this path too; exec() is not called, so the result code stays 0.
    if (state().modalStyle == ModalStyle::NonBlocking) {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        Q_EMIT WindowRegistry::instance()->windowOpened(className, window);
        return result;
    }

    // Blocking modal open. windowOpened is sent once the window is shown, so
    // an observer can close it from there.
    QPointer<QWidget> guard = window;
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        // exec() does not return until the dialog closes, so the signal is queued and delivered by
        // the event loop that exec() runs. The guard covers a dialog deleted before then.
        QMetaObject::invokeMethod(
            WindowRegistry::instance(),
            [guard, className] {
                if (guard)
                    Q_EMIT WindowRegistry::instance()->windowOpened(className, guard.data());
            },
            Qt::QueuedConnection);
        result.code = dialog->exec();
    } else {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        Q_EMIT WindowRegistry::instance()->windowOpened(className, window);
        if (guard) {
            ModalWaiter waiter(window);
            waiter.wait();
        }
    }
    // exec() deletes a dialog that has WA_DeleteOnClose before it returns, so the window is null
    // here while the code keeps the dialog's answer.
    result.window = guard;
    return result;
}

} // namespace ui
