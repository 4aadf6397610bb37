#include "basedata/pickerwindow.h"

#include <QWidget>

namespace basedata {

PickRequest::PickRequest(const PickArgs &request, QWidget *opener)
    : m_callback(request.callback), m_opener(opener), m_hadOpener(opener != nullptr)
{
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

QPointer<QWidget> OpenPickerWindow(const QString &pickerClass, QWidget *opener, PickArgs request, ui::OpenMode mode)
{
    if (!request.callback)
        return nullptr;
    // It opens beside its opener, or over its lower part (see RegisterPickerWindows).
    const ui::OpenResult result = ui::OpenWindow(pickerClass, mode, opener, std::move(request));
    return result.status == ui::OpenStatus::Opened ? result.window : QPointer<QWidget>();
}

void RegisterPickerWindows(const QString &browseClass, const QString &pickerClass, const PickerWindowFactory &factory)
{
    if (!ui::IsWindowAvailable(browseClass))
        ui::RegisterWindow(browseClass, [factory](QWidget *parent) { return factory(nullptr, parent); });
    if (!ui::IsWindowAvailable(pickerClass)) {
        ui::WindowOptions options;
        options.singleInstance = false; // every request its own window
        options.placement = ui::Placement::Beside;
        ui::RegisterWindow(
            pickerClass,
            [factory](QWidget *parent, const ui::WindowArgs &args) {
                const PickArgs request = args.get<PickArgs>();
                return factory(&request, parent);
            },
            options);
    }
}

} // namespace basedata
