/*
 * Turns a listed kind code into the viewer or window its documentkinds row names, and does nothing
 * when there is none.
 */
#include "reports/documentview.h"

#include "documents/approvalwindow.h"
#include "documents/documentkinds.h"
#include "documents/stocktakeprint.h"

void OpenDocumentView(const QString &type, const QString &number)
{
    bool ok = false;
    const int code = type.toInt(&ok);
    // Converting back rejects other spellings of a code: "07" parses as 7, but "7" differs from
    // "07".
    if (!ok || QString::number(code) != type)
        return;
    const DocumentKind *kind = FindDocumentKind(code);
    if (!kind)
        return;
    switch (kind->view) {
    case StoredView::StocktakePrint:
        ViewStocktake(number);
        return;
    case StoredView::ApprovalWindow:
        if (!ApprovalWindowClass(code).isEmpty())
            OpenApprovalWindow(code, number);
        return;
    case StoredView::None:
        return;
    }
}
