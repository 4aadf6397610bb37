#pragma once
// Printing a document from a designed template ("cg.grf", "XT.grf"): the
// document's line grid becomes the detail records, five texts of its header
// the parameters "参数1" to "参数5".

#include "components/report/gridreport.h"

#include <QString>

#include <optional>

struct DocumentTemplateTexts {
    // A text that is not given leaves the template's parameter as it is.
    std::optional<QString> title; // "参数1"
    std::optional<QString> parameter2;
    std::optional<QString> parameter3;
    std::optional<QString> parameter4;
    std::optional<QString> parameter5;
};

// Prints the grid on the template through the shared grid report (every row
// mode): preview true shows the modal print preview; false exports a
// spreadsheet to program folder + "/" + title + ".xlsx". False when the
// template did not load (the message names it) or nothing could be shown.
bool PrintDocumentTemplate(const report::GridSource &grid, const QString &templatePath,
                           const DocumentTemplateTexts &texts, bool preview = true);
