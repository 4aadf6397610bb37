// The add and modify dialogs of the base lists: one name dialog per row of
// the kind table, registered under the row's class names.

#include "basedata/basedatadialogs.h"

#include "basedata/basedatawindow.h"
#include "basedata/baselistedits.h"
#include "basedata/namedialog.h"

#include <QCheckBox>

namespace basedata {

namespace {

// The dialog row's label2 becomes the label before the edit box and its label1 the hint. The check
// box texts are filled only for the in/out methods; for the other kinds they stay empty.
NameDialogTexts Texts(const BaseDataKind &kind, const BaseListDialog &dialog)
{
    NameDialogTexts t;
    t.windowClass = dialog.className;
    t.caption = dialog.caption;
    t.label = dialog.label2;
    t.hint = dialog.label1;
    t.confirm = dialog.button1;
    if (kind.inOut) {
        t.checkName = QStringLiteral("Chk_入库操作");
        t.checkText = QStringLiteral("入库操作");
    }
    return t;
}

// Null when the opener is no BaseDataWindow; the callbacks below test for that.
BaseDataWindow *OpenerList(NameDialog &dialog) { return qobject_cast<BaseDataWindow *>(dialog.opener()); }

// The callbacks keep a reference to the kind, not a copy. That holds because the rows come from
// the static table of BaseDataKinds(), which lives until the program ends.
NameDialogKind AddDialog(const BaseDataKind &kind)
{
    NameDialogKind d;
    d.texts = Texts(kind, kind.addDialog);
    d.confirm = [&kind](NameDialog &dialog) {
        BaseDataWindow *window = OpenerList(dialog);
        if (!window)
            return true;
        QString number;
        const QString name = dialog.trimmedName();
        const ListSave saved = AddBaseListItem(*window, kind, dialog.name(), dialog.checked(), &number);
        // Kept is the one result answered with false; a saved item goes on to the grant step if
        // the list is the warehouses.
        if (saved == ListSave::Kept)
            return false;
        if (saved == ListSave::Saved && kind.warehouse) {
            // The question comes when the dialog is gone.
            dialog.hide();
            GrantNewWarehouse(window, number, name);
        }
        return true;
    };
    return d;
}

NameDialogKind EditDialog(const BaseDataKind &kind)
{
    NameDialogKind d;
    d.texts = Texts(kind, kind.editDialog);
    if (kind.warehouse)
        d.texts.extraButton = QStringLiteral("更改授权");
    d.setup = [&kind](NameDialog &dialog) {
        BaseDataWindow *window = OpenerList(dialog);
        const int row = window ? window->currentRow() : 0;
        // Row 0 is the header, and also the answer when the window shows no list; the dialog then
        // gets no name.
        if (row <= 0)
            return;
        dialog.setName(window->rowName(row));
        if (kind.inOut)
            dialog.setChecked(window->rowInbound(row));
    };
    d.confirm = [&kind](NameDialog &dialog) {
        BaseDataWindow *window = OpenerList(dialog);
        if (!window)
            return true;
        // record() is the 编号 that EditBaseDataItem passed when it opened the dialog.
        return RenameBaseListItem(*window, kind, dialog.record(), dialog.name(), dialog.checked()) != ListSave::Kept;
    };
    if (kind.warehouse)
        d.extra = [](NameDialog &dialog) {
            // The name as it stands in the box, saved or not.
            GrantWarehouseAccess(dialog.record(), dialog.name());
            return false;
        };
    return d;
}

} // namespace

void RegisterBaseListDialogs()
{
    std::vector<NameDialogKind> dialogs;
    for (const BaseDataKind &kind : BaseDataKinds()) {
        // 使用部门 has no table and its dialog class names are empty, so there is nothing to register.
        if (kind.table.isEmpty())
            continue;
        dialogs.push_back(AddDialog(kind));
        dialogs.push_back(EditDialog(kind));
    }
    RegisterNameDialogs(dialogs);
}

} // namespace basedata
