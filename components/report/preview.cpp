#include "components/report/preview.h"

#include "components/report/render.h"
#include "components/report/report.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace report {

namespace {

PreviewHook &Hook()
{
    static PreviewHook hook;
    return hook;
}

// The printer must live as long as the dialog that paints on it.
struct PrinterHolder {
    std::unique_ptr<QPrinter> ownedPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
};

class PreviewDialog : private PrinterHolder, public QPrintPreviewDialog {
public:
    PreviewDialog(std::vector<LaidOutPage> pages, const QString &title, QWidget *parent)
        : QPrintPreviewDialog(ownedPrinter.get(), parent), m_pages(std::move(pages))
    {
        SetUpPrinter(*ownedPrinter, m_pages);
        ownedPrinter->setDocName(title);
        setWindowTitle(title.isEmpty() ? QStringLiteral("打印预览")
                                       : QStringLiteral("打印预览 - ") + title);
        connect(this, &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter *target) { PrintPages(*target, m_pages); });
    }

private:
    std::vector<LaidOutPage> m_pages;
};

} // namespace

PreviewHook SetPreviewHook(PreviewHook hook)
{
    PreviewHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void ShowPreview(Report &report, bool modal)
{
    if (Hook()) {
        Hook()(report, modal);
        return;
    }
    QWidget *parent = QApplication::activeWindow();
    if (modal) {
        PreviewDialog dialog(report.Pages(), report.Title(), parent);
        dialog.resize(900, 1000);
        dialog.exec();
        return;
    }
    auto *dialog = new PreviewDialog(report.Pages(), report.Title(), nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(900, 1000);
    report.SetPreviewWindow(dialog);
    dialog->show();
}

bool Report::PrintPreview(bool modal)
{
    if (!Generate())
        return false;
    ShowPreview(*this, modal);
    return true;
}

} // namespace report
