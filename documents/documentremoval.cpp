#include "documents/documentremoval.h"

#include "components/base/sourcetext.h"
#include "components/ui/messagebox.h"
#include "documents/stockposting.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/permissions.h"

namespace {

using sourcetext::T;

struct Removal {
    const char *permission;
    const char *question; // between the number and the end
    int (*procedure)(const QString &);
    const char *done;
    const char *failed;
    WriteKind kind; // named when the outcome of a lost session is not known
};

bool Run(const Removal &r, const QString &number, QWidget *parent, const std::function<void()> &shown)
{
    if (!RequirePermission(T(r.permission)))
        return false;
    if (number.isEmpty())
        return false;
    if (ui::MsgBox(T("将对单号为：") + number + T(r.question), T("确认"), ui::Icon::Question, ui::Buttons::YesNo,
                   parent)
        != ui::Answer::Yes)
        return false;
    // The database's reason, when the failure was its own, follows the text.
    const db::NamedAction named(MainConnection, {r.kind, number});
    std::optional<QString> failure;
    db::Outcome committed;
    if (!MainConnection.BeginTrans() || r.procedure(number) != 1)
        failure = FailureText(T(r.failed), MainConnection);
    else if (committed = MainConnection.CommitTrans(); !committed)
        failure = FailureText(T(r.failed), committed);
    if (failure) {
        if (MainConnection.InTransaction())
            MainConnection.RollbackTrans();
        // The box tells of a restore met meanwhile itself.
        TakeRestoreNotice(committed);
        ui::MsgBox(*failure, QString(), ui::Icon::Information, ui::Buttons::OK, parent);
        return false;
    }
    // The window that acted shows the change itself; every other list that
    // shows the document follows the notice.
    if (shown)
        shown();
    NotifyDocumentsChanged(shown ? parent : nullptr);
    ShowDone(T(r.done), committed, parent);
    return true;
}

} // namespace

bool DeleteDocument(const QString &number, QWidget *parent, const std::function<void()> &shown)
{
    static const Removal removal{"95", "的单据删除，删除后不可恢复。\r\n且恢复库存，你确定要删掉吗？",
                                 &RunDeleteDocumentProcedure, "所选单据成功删除，相应物料库存也被恢复。",
                                 "删除失败了，麻烦通知管理员作个记录，谢谢。", WriteKind::DocumentDelete};
    return Run(removal, number, parent, shown);
}

bool ReverseDocument(const QString &number, QWidget *parent, const std::function<void()> &shown)
{
    static const Removal removal{"94", "的单据反冲，反冲后将恢复库存，你确定要反冲吗？",
                                 &RunReverseDocumentProcedure, "所选单据反冲成功，相应物料库存被恢复。",
                                 "反冲单据失败了，麻烦通知管理员作个记录，谢谢。", WriteKind::DocumentReverse};
    return Run(removal, number, parent, shown);
}
