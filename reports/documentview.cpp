#include "reports/documentview.h"

#include "documents/approvalwindow.h"
#include "documents/stocktakeprint.h"

void OpenDocumentView(const QString &type, const QString &number)
{
    bool ok = false;
    const int code = type.toInt(&ok);
    if (!ok || QString::number(code) != type)
        return;
    if (code == 6) {
        ViewStocktake(number);
        return;
    }
    if (ApprovalWindowClass(code).isEmpty())
        return;
    OpenApprovalWindow(code, number);
}
