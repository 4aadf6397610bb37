#include "documents/printtemplate.h"

#include "widgets/gridsetup.h"

bool PrintDocumentTemplate(const report::GridSource &grid, const QString &templatePath,
                           const DocumentTemplateTexts &texts, bool preview)
{
    // A fresh shared report for this grid, every row; it brings the
    // Initialize (PrintAdaptMethod 3) and FetchRecord handlers.
    report::Report &report = report::ResetSharedGridReport(grid, false);
    report.LoadFromFile(templatePath);

    const std::pair<const char *, const std::optional<QString> *> parameters[] = {
        {"参数1", &texts.title},      {"参数2", &texts.parameter2}, {"参数3", &texts.parameter3},
        {"参数4", &texts.parameter4}, {"参数5", &texts.parameter5},
    };
    for (const auto &[name, text] : parameters) {
        if (!text->has_value())
            continue;
        if (report::ParameterModel *p = report.Parameters().Item(QString::fromUtf8(name)))
            p->SetAsString(**text);
    }
    report.DetailGrid().SetPrintAdaptFitText(true);

    bool ok;
    if (preview) {
        ok = report.PrintPreview(true);
    } else {
        QString title = texts.title.value_or(QString());
        if (title.isEmpty()) {
            if (const report::ParameterModel *p = report.Parameters().Item(QStringLiteral("参数1")))
                title = p->AsString();
        }
        if (title.isEmpty())
            title = report.Title();
        // The same file name rule as every grid export.
        ok = report.ExportDirect(1, GridExportFileName(title), true, true);
    }
    // The preview is modal and the export done: the grid may go away now.
    report::ReleaseSharedGridSource();
    return ok;
}
