#pragma once
// Picking a record through a window: goods, employees, departments,
// partners, companies and departments.
//
// A picker kind has two registry names: a browse name (one window, opened
// from the menus, which never picks) and a picker name (a new window per
// request). An opener hands its routine to OpenPickerWindow, which puts it
// into the kind's slot and opens a window under the picker name, parented to
// the opener: the window takes the routine out of the slot when it is
// created (PickRequest), so the slot is empty again before the window shows
// and a window opened later by its browse name finds nothing to answer.
//
// The picker answers only its own opener, and only while that opener
// exists: a picker closed without a pick calls nothing, and so does one
// whose opener has gone (it goes with its opener anyway, being its child).
//
// A per-kind picker is then a few lines:
//
//   PickerCallback PartnerPickerCallback;        // the kind's slot
//   QPointer<QWidget> OpenPartnerPicker(QWidget *opener, PickerCallback callback)
//   {
//       RegisterPartnerWindows();
//       return OpenPickerWindow(PartnerPickerWindowClass(), PartnerPickerCallback, opener,
//                               std::move(callback));
//   }
//
// and the window's constructor, given whether it was made for a request:
//
//   m_pick(picker ? PickRequest(PartnerPickerCallback, parent) : PickRequest())
//
// with `m_pick.Hand(this, texts)` at the pick.

#include "components/ui/windowregistry.h"
#include "widgets/picker.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace basedata {

// What a picker window holds of the request it was made for.
class PickRequest {
public:
    // No request: a browse window.
    PickRequest() = default;
    // Takes the routine out of `slot` (emptying it); `opener` is the window
    // the answer belongs to (null: nobody to outlive).
    PickRequest(PickerCallback &slot, QWidget *opener);

    // True when the window was made for a request.
    bool active() const { return bool(m_callback); }
    // True while the request can still be answered: made for one, and its
    // opener (when it had one) still exists.
    bool answerable() const;

    // Calls the routine with `texts` when the request is answerable.
    // `window` is the picker; the routine may close or delete it. Returns
    // true when the routine was called and `window` still exists and is
    // visible afterwards (the picker may go on, e.g. to close itself).
    bool Hand(QWidget *window, const QStringList &texts) const;

private:
    PickerCallback m_callback;
    QPointer<QWidget> m_opener;
    bool m_hadOpener = false;
};

// Puts `callback` into `slot` and opens a new window under `pickerClass`
// (registered with RegisterPickerWindows) parented to `opener`'s window,
// beside it or over its lower part, the line being edited (`opener` when it
// is a field or list in its window) in view, whole on the screen
// (ui::Placement::Beside). The slot is
// empty again when this returns, whether the window took the routine or
// not. Returns the picker window while it is open (after a blocking modal
// open: null once it has closed); null when nothing was opened or the
// callback is empty.
QPointer<QWidget> OpenPickerWindow(const QString &pickerClass, PickerCallback &slot, QWidget *opener,
                                   PickerCallback callback, ui::OpenMode mode = ui::OpenMode::Modeless);

// Makes a window class known under its browse name (one instance) and its
// picker name (a new window per request). `factory` gets whether the window
// is made for a request, and the parent. Names already registered are left
// alone, so calling it again changes nothing.
using PickerWindowFactory = std::function<QWidget *(bool forRequest, QWidget *parent)>;
void RegisterPickerWindows(const QString &browseClass, const QString &pickerClass, const PickerWindowFactory &factory);

} // namespace basedata
