#include "services/systemlog.h"

#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"

bool WriteSystemLog(const QString &event)
{
    SharedCommandText = "INSERT INTO [系统日志]([公司],[部门],[操作员],[操作事件],[时间]) VALUES("
                        + db::SqlQuote(登录信息.公司.名称) + "," + db::SqlQuote(登录信息.部门.名称) + ","
                        + db::SqlQuote(登录信息.员工.名称) + "," + db::SqlQuote(event) + ",Getdate())";
    if (MainConnection.Execute(SharedCommandText))
        return true;
    // A row the lost session did not store (the connection looked it up)
    // is written once more, on the new session: the action it records is
    // done.
    const bool notStored = MainConnection.FailureEndedSession() && !MainConnection.OutcomeUnknown()
        && !MainConnection.DatabaseReplacedMeanwhile();
    if (notStored && MainConnection.Execute(SharedCommandText))
        return true;
    ui::MsgBox(MainConnection.ErrorDescription(), QString(), ui::Icon::Warning);
    return false;
}
