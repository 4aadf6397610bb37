#include "basedata/pickerwindow.h"

#include <QWidget>

namespace basedata {

PickRequest::PickRequest(PickerCallback &slot, QWidget *opener)
    : m_callback(std::move(slot)), m_opener(opener), m_hadOpener(opener != nullptr)
{
    slot = nullptr;
}

bool PickRequest::answerable() const { return active() && (!m_hadOpener || !m_opener.isNull()); }

bool PickRequest::Hand(QWidget *window, const QStringList &texts) const
{
    if (!answerable())
        return false;
    // The routine may close this window and with it this request: keep what
    // is needed on the stack.
    QPointer<QWidget> self(window);
    const PickerCallback callback = m_callback;
    callback(texts);
    return !self.isNull() && self->isVisible();
}

QPointer<QWidget> OpenPickerWindow(const QString &pickerClass, PickerCallback &slot, QWidget *opener,
                                   PickerCallback callback, ui::OpenMode mode)
{
    if (!callback)
        return nullptr;
    slot = std::move(callback);
    // The window took the routine out of the slot when it was made, before
    // it shows, so nothing opened while it is up finds a request.
    // It opens beside its opener, or over its lower part (see RegisterPickerWindows).
    const ui::OpenResult result = ui::OpenWindow(pickerClass, mode, opener);
    slot = nullptr;
    return result.status == ui::OpenStatus::Opened ? result.window : QPointer<QWidget>();
}

void RegisterPickerWindows(const QString &browseClass, const QString &pickerClass, const PickerWindowFactory &factory)
{
    if (!ui::IsWindowAvailable(browseClass))
        ui::RegisterWindow(browseClass, [factory](QWidget *parent) { return factory(false, parent); });
    if (!ui::IsWindowAvailable(pickerClass)) {
        ui::WindowOptions options;
        options.singleInstance = false; // every request its own window
        options.placement = ui::Placement::Beside;
        ui::RegisterWindow(pickerClass, [factory](QWidget *parent) { return factory(true, parent); }, options);
    }
}

} // namespace basedata
