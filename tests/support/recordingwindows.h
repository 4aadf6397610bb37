#pragma once
// Recording windows for the tests of the main windows and their openers: a
// plain window registered under each class name a route opens, and a record
// of every opening - with whether it was modal and the arguments the opener
// handed to the window.
//
// Header only: the test programs that use it link the window registry and
// the openers of services/.

#include "components/ui/windowregistry.h"
#include "services/openers.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace testsupport {

// What a recording window saw when it was opened.
struct OpenedWindow {
    QString className;
    bool modal = false;
    ui::WindowArgs args; // what its factory was handed
};

// A recording window keeps the arguments it was made with.
class RecordingWindow : public QWidget {
public:
    RecordingWindow(const ui::WindowArgs &made) : QWidget(nullptr, Qt::Window), args(made) {}
    const ui::WindowArgs args;
};

// Registers a plain window under each name and records every opening (in
// order); unloads and unregisters them again when it goes.
class RecordingWindows {
public:
    explicit RecordingWindows(const QStringList &classNames = {})
        : m_opened(std::make_shared<std::vector<OpenedWindow>>()),
          m_names(std::make_shared<QStringList>())
    {
        auto opened = m_opened;
        auto names = m_names;
        m_connection = QObject::connect(ui::WindowRegistry::instance(), &ui::WindowRegistry::windowOpened,
                                        [opened, names](const QString &className, QWidget *window) {
                                            if (!names->contains(className))
                                                return;
                                            OpenedWindow o;
                                            o.className = className;
                                            o.modal = window->windowModality() != Qt::NonModal;
                                            if (auto *recording = dynamic_cast<RecordingWindow *>(window))
                                                o.args = recording->args;
                                            opened->push_back(o);
                                        });
        Record(classNames);
    }
    ~RecordingWindows()
    {
        QObject::disconnect(m_connection);
        for (const QString &name : *m_names) {
            ui::UnloadWindow(name);
            ui::UnregisterWindow(name);
        }
    }
    RecordingWindows(const RecordingWindows &) = delete;
    RecordingWindows &operator=(const RecordingWindows &) = delete;

    // Registers a recording window under each further name.
    void Record(const QStringList &classNames)
    {
        for (const QString &name : classNames) {
            m_names->append(name);
            ui::RegisterWindow(name, [name](QWidget *, const ui::WindowArgs &args) -> QWidget * {
                auto *w = new RecordingWindow(args);
                w->setObjectName(name);
                w->resize(200, 100);
                return w;
            });
        }
    }
    // Closes every recording window still open.
    void Unload()
    {
        for (const QString &name : *m_names)
            ui::UnloadWindow(name);
    }

    const std::vector<OpenedWindow> &Opened() const { return *m_opened; }
    std::vector<OpenedWindow> &Opened() { return *m_opened; }
    QStringList OpenedNames() const
    {
        QStringList names;
        for (const OpenedWindow &o : *m_opened)
            names << o.className;
        return names;
    }
    void Clear() { m_opened->clear(); }

private:
    std::shared_ptr<std::vector<OpenedWindow>> m_opened;
    std::shared_ptr<QStringList> m_names;
    QMetaObject::Connection m_connection;
};

} // namespace testsupport
