#pragma once
// Opening a listed document: the only way from a document list (the
// browsers, the partner dealings) into a document.

#include <QString>

// `type` is the 单据类型 as the list shows it, compared as text; its kind's
// row (documents/documentkinds.h) says how it opens. A stocktake is shown by
// the stocktake viewer (nothing until one is set); the other stored
// documents open their approval or view window (OpenApprovalWindow), which
// also tells the user when that window shows another document already. A
// requisition, and any text that is no kind's code, opens nothing.
void OpenDocumentView(const QString &type, const QString &number);
