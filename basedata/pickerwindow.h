#pragma once
// Picking a record through a window: goods, employees, departments,
// partners, companies and departments.
//
// A picker kind has two registry names: a browse name (one window, opened
// from the menus, which never picks) and a picker name (a new window per
// request). An opener hands its routine, in the request's arguments
// (PickArgs), to OpenPickerWindow, which opens a window under the picker
// name parented to the opener: the window keeps the request it was made for
// (PickRequest), so a window opened later by its browse name has nothing to
// answer.
//
// The picker answers only its own opener, and only while that opener
// exists: a picker closed without a pick calls nothing, and so does one
// whose opener has gone (it goes with its opener anyway, being its child).
//
// A per-kind picker is then a few lines:
//
//   QPointer<QWidget> OpenPartnerPicker(QWidget *opener, PickerCallback callback)
//   {
//       RegisterPartnerWindows();
//       return OpenPickerWindow(PartnerPickerWindowClass(), opener, PickArgs{std::move(callback)});
//   }
//
// and the window's constructor, given the request it was made for (null for
// a browse window):
//
//   m_pick(request ? PickRequest(*request, parent) : PickRequest())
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

// What a picker window is opened with.
struct PickArgs {
    PickArgs() = default;
    explicit PickArgs(PickerCallback routine, int pickMode = 0) : callback(std::move(routine)), mode(pickMode) {}

    PickerCallback callback; // where the pick goes
    // The kind's own choice: the employee window picks a person (0) or a
    // department (kPickDepartment); the company/department picker hands the
    // node with its descendants (1) or the node alone (2).
    int mode = 0;
    QString warehouse; // goods: the warehouse 编号 the goods come out of ("" none)
};

// What a picker window holds of the request it was made for.
class PickRequest {
public:
    // No request: a browse window.
    PickRequest() = default;
    // The request's routine; `opener` is the window the answer belongs to
    // (null: nobody to outlive).
    PickRequest(const PickArgs &request, QWidget *opener);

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

// Opens a new window under `pickerClass` (registered with
// RegisterPickerWindows) for the request, parented to `opener`'s window,
// beside it or over its lower part, the line being edited (`opener` when it
// is a field or list in its window) in view, whole on the screen
// (ui::Placement::Beside). Returns the picker window while it is open
// (after a blocking modal open: null once it has closed); null when nothing
// was opened or the request has no routine.
QPointer<QWidget> OpenPickerWindow(const QString &pickerClass, QWidget *opener, PickArgs request,
                                   ui::OpenMode mode = ui::OpenMode::Modeless);

// Makes a window class known under its browse name (one instance) and its
// picker name (a new window per request). `factory` gets the request the
// window is made for (null for the browse window), and the parent. Names already registered are left
// alone, so calling it again changes nothing.
using PickerWindowFactory = std::function<QWidget *(const PickArgs *request, QWidget *parent)>;
void RegisterPickerWindows(const QString &browseClass, const QString &pickerClass, const PickerWindowFactory &factory);

} // namespace basedata
