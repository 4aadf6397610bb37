#pragma once
// Opening a listed document: the only way from a document list (the
// browsers, the partner dealings) into a document.

#include <QString>

// `type` is the 单据类型 as the list shows it, compared as text. A stocktake
// ("6") is shown by the stocktake viewer (nothing until one is set); every
// other type of stored document opens its approval or view window
// (OpenApprovalWindow), which also tells the user when that window shows
// another document already. Any other text ("4" included) opens nothing.
void OpenDocumentView(const QString &type, const QString &number);
