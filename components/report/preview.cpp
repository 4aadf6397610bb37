#include "components/report/preview.h"

#include "components/report/layout.h"
#include "components/report/render.h"
#include "components/report/report.h"
#include "components/ui/desktop.h"
#include "components/ui/numberbox.h"
#include "components/ui/placement.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCache>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

PreviewHook &Hook()
{
    static PreviewHook hook;
    return hook;
}

// Page finding runs in slices this long, so the window answers in between.
constexpr int kFindSliceMs = 20;
// Space around and between the pages, in pixels.
constexpr int kPageGap = 12;

// The print dialog, refusing the open database as the file to print to
// before Qt's own check of that file runs: the check opens the file to see
// that it can be written, and closing it would drop the database's locks.
class GuardedPrintDialog : public QPrintDialog {
public:
    using QPrintDialog::QPrintDialog;

    void accept() override
    {
        // Qt's print widget names its file box "filename"; it is enabled
        // while a file is the printer.
        const auto *file = findChild<QLineEdit *>(QStringLiteral("filename"));
        if (file && file->isEnabled() && ui::RefuseDatabaseFile(file->text(), this))
            return;
        QPrintDialog::accept();
    }
};

} // namespace

// The pages under each other on a grey ground, each laid out when it comes
// into view (the last few laid out are kept) and painted straight onto the
// view at its zoom.
class PreviewPageView : public QAbstractScrollArea {
public:
    enum class Zoom { FitWidth, FitPage, Fixed };

    explicit PreviewPageView(PageStream &pages, QWidget *parent) : QAbstractScrollArea(parent), m_pages(pages)
    {
        setObjectName(QStringLiteral("PreviewPages"));
        // paintEvent paints every pixel: nothing is painted underneath first.
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        m_laidOut.setMaxCost(kKeptPages);
        verticalScrollBar()->setSingleStep(24);
        horizontalScrollBar()->setSingleStep(24);
    }

    int paintedPages() const { return m_paintCount; }

    // Pages laid out before every page was known show no page count: lay
    // them out again.
    void forgetPages()
    {
        m_laidOut.clear();
        viewport()->update();
    }

    void setZoom(Zoom zoom, double factor = 1.0)
    {
        const double topPage = pageAt(verticalScrollBar()->value());
        m_zoom = zoom;
        if (zoom == Zoom::Fixed)
            m_scale = std::clamp(m_scale * factor, 5.0, 200.0);
        fitScale();
        updateRanges();
        verticalScrollBar()->setValue(int(std::lround(pageTop(0) + topPage * pageStride())));
        viewport()->update();
    }

    // The pages known grew: more room to scroll.
    void pagesFound()
    {
        updateRanges();
        viewport()->update();
    }

    int currentPage() const
    {
        const int page = int(std::floor(pageAt(verticalScrollBar()->value() + viewport()->height() / 4.0)));
        return std::clamp(page, 0, std::max(0, m_pages.KnownPages() - 1)) + 1;
    }

    void goToPage(int page)
    {
        const int index = std::clamp(page, 1, m_pages.KnownPages()) - 1;
        verticalScrollBar()->setValue(int(std::lround(index * pageStride())));
    }

    std::function<void()> scrolled;
    std::function<void()> painted; // after each paint of the view

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        fitScale();
        updateRanges();
    }

    void scrollContentsBy(int dx, int dy) override
    {
        QAbstractScrollArea::scrollContentsBy(dx, dy);
        if (scrolled)
            scrolled();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(viewport());
        const QSizeF size = pagePixels();
        const int top = verticalScrollBar()->value();
        const int x = std::max(kPageGap, int((viewport()->width() - size.width()) / 2))
                      - horizontalScrollBar()->value();
        const int first = std::max(0, int(std::floor(pageAt(top))));
        const int last = std::min(m_pages.KnownPages() - 1,
                                  int(std::floor(pageAt(top + viewport()->height()))));
        // The ground only where no page covers it: the view is opaque and
        // every pixel is painted once.
        QRegion ground(viewport()->rect());
        for (int i = first; i <= last; ++i)
            ground -= pageFrame(i, x, top, size);
        for (const QRect &r : ground)
            painter.fillRect(r, QColor(0x80, 0x80, 0x80));
        for (int i = first; i <= last; ++i) {
            const QRect frame = pageFrame(i, x, top, size);
            painter.fillRect(QRect(frame.right() + 1, frame.top() + 3, 3, frame.height()), QColor(0x40, 0x40, 0x40));
            painter.fillRect(QRect(frame.left() + 3, frame.bottom() + 1, frame.width() - 3, 3), QColor(0x40, 0x40, 0x40));
            painter.fillRect(frame, Qt::white);
            painter.save();
            painter.setClipRect(frame);
            painter.translate(frame.topLeft());
            PaintPage(painter, laidOut(i), m_scale);
            painter.restore();
            ++m_paintCount;
        }
        painter.end();
        if (painted)
            painted();
    }

private:
    // Pages kept laid out: a few screens' worth.
    static constexpr int kKeptPages = 12;

    QRect pageFrame(int index, int x, int top, QSizeF size) const
    {
        return QRect(x, int(std::lround(pageTop(index))) - top, int(size.width()), int(size.height()));
    }

    double pageStride() const { return pagePixels().height() + kPageGap; }
    double pageTop(int index) const { return kPageGap + index * pageStride(); }
    // The page (fractional) at a scroll position.
    double pageAt(double y) const { return (y - kPageGap) / pageStride(); }

    QSizeF pagePixels() const
    {
        const QSizeF cm = m_pages.PageSize();
        return QSizeF(std::max(1.0, cm.width() * m_scale), std::max(1.0, cm.height() * m_scale));
    }

    void fitScale()
    {
        const QSizeF cm = m_pages.PageSize();
        if (cm.width() <= 0 || cm.height() <= 0)
            return;
        const double w = std::max(50, viewport()->width() - 2 * kPageGap);
        const double h = std::max(50, viewport()->height() - 2 * kPageGap);
        if (m_zoom == Zoom::FitWidth)
            m_scale = w / cm.width();
        else if (m_zoom == Zoom::FitPage)
            m_scale = std::min(w / cm.width(), h / cm.height());
    }

    void updateRanges()
    {
        const QSizeF size = pagePixels();
        const int height = int(std::ceil(kPageGap + m_pages.KnownPages() * pageStride()));
        const int width = int(std::ceil(size.width() + 2 * kPageGap));
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    }

    const LaidOutPage &laidOut(int index)
    {
        if (const LaidOutPage *kept = m_laidOut.object(index))
            return *kept;
        m_laidOut.insert(index, new LaidOutPage(m_pages.Page(index)));
        return *m_laidOut.object(index);
    }

    PageStream &m_pages;
    Zoom m_zoom = Zoom::FitWidth;
    double m_scale = 30.0; // pixels per cm
    QCache<int, LaidOutPage> m_laidOut;
    int m_paintCount = 0;
};

PrintPreviewWindow::PrintPreviewWindow(std::unique_ptr<PageStream> pages, const QString &title,
                                       QWidget *parent)
    : QDialog(parent), m_pages(std::move(pages)), m_title(title)
{
    setObjectName(QStringLiteral("PrintPreviewWindow"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("打印预览") : QStringLiteral("打印预览 - ") + title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // A plain row of tool buttons: the window never docks or folds its
    // bar, so none of a tool bar's handle, extension button and menu is
    // built each time a preview opens.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Toolbar_预览"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(1);
    const auto action = [this, bar, row](const char *name, const QKeySequence &key, const std::function<void()> &run) {
        auto *a = new QAction(QString::fromUtf8(name), this);
        a->setObjectName(QStringLiteral("Action_") + QString::fromUtf8(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, run);
        auto *button = new QToolButton(bar);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setDefaultAction(a);
        row->addWidget(button);
        return a;
    };
    const auto gap = [row] { row->addSpacing(8); };
    m_view = new PreviewPageView(*m_pages, this);
    action("打印", QKeySequence::Print, [this] { Print(); });
    gap();
    action("首页", QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { GoToPage(1); });
    action("上一页", QKeySequence(), [this] { GoToPage(CurrentPage() - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("Edit_页码"));
    m_pageBox->setKeyboardTracking(false);
    ui::SetNumberBox(m_pageBox, QStringLiteral("页码"));
    row->addWidget(m_pageBox);
    m_pageCount = new QLabel(bar);
    m_pageCount->setObjectName(QStringLiteral("Label_页数"));
    row->addWidget(m_pageCount);
    action("下一页", QKeySequence(), [this] { GoToPage(CurrentPage() + 1); });
    action("末页", QKeySequence(Qt::CTRL | Qt::Key_End), [this] { GoToPage(KnownPages()); });
    gap();
    action("放大", QKeySequence::ZoomIn, [this] { m_view->setZoom(PreviewPageView::Zoom::Fixed, 1.25); });
    action("缩小", QKeySequence::ZoomOut, [this] { m_view->setZoom(PreviewPageView::Zoom::Fixed, 0.8); });
    action("适合宽度", QKeySequence(), [this] { m_view->setZoom(PreviewPageView::Zoom::FitWidth); });
    action("整页", QKeySequence(), [this] { m_view->setZoom(PreviewPageView::Zoom::FitPage); });
    gap();
    action("关闭", QKeySequence(), [this] { close(); });
    row->addStretch(1);

    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != CurrentPage())
            GoToPage(page);
    });
    m_view->scrolled = [this] {
        const QSignalBlocker quiet(m_pageBox);
        m_pageBox->setValue(CurrentPage());
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);

    // The first page is laid out when it is painted; the others are found
    // after that, a slice whenever the window has no event to answer (and
    // from a moment after opening when it is never painted).
    m_finder = new QTimer(this);
    m_finder->setInterval(0);
    connect(m_finder, &QTimer::timeout, this, &PrintPreviewWindow::findMorePages);
    // Painting the last page may be what finds the end: the count and the
    // pages painted before then are brought up to date all the same.
    const auto startFinding = [this] {
        if (!m_allKnown && !m_finder->isActive())
            m_finder->start();
    };
    m_view->painted = startFinding;
    QTimer::singleShot(200, this, startFinding);
    showPageCount();
}

PrintPreviewWindow::~PrintPreviewWindow()
{
    // The view refers to the pages: it goes first.
    delete m_view;
}

int PrintPreviewWindow::KnownPages() const { return m_pages->KnownPages(); }

bool PrintPreviewWindow::Complete() const { return m_pages->Complete(); }

int PrintPreviewWindow::CurrentPage() const { return m_view->currentPage(); }

void PrintPreviewWindow::GoToPage(int page) { m_view->goToPage(page); }

int PrintPreviewWindow::PaintedPages() const { return m_view->paintedPages(); }

void PrintPreviewWindow::findMorePages()
{
    const bool complete = m_pages->FindPages(kFindSliceMs);
    m_view->pagesFound();
    showPageCount();
    if (complete) {
        m_finder->stop();
        m_allKnown = true;
        m_view->forgetPages();
    }
}

void PrintPreviewWindow::showPageCount()
{
    const int known = m_pages->KnownPages();
    {
        const QSignalBlocker quiet(m_pageBox);
        m_pageBox->setRange(1, std::max(1, known));
    }
    m_pageCount->setText(m_pages->Complete() ? QStringLiteral(" / %1 ").arg(known)
                                             : QStringLiteral(" / %1… ").arg(known));
}

void PrintPreviewWindow::Print()
{
    // The print dialog offers the page range: every page is found first.
    if (!m_pages->Complete()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_pages->FindAllPages();
        QApplication::restoreOverrideCursor();
        findMorePages();
    }
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, m_pages->PageSize());
    printer.setDocName(m_title);
    printer.setFromTo(1, m_pages->KnownPages());
    GuardedPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_pages->KnownPages());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Printing to a file writes it: never the database.
    if (!printer.outputFileName().isEmpty() && ui::RefuseDatabaseFile(printer.outputFileName(), this))
        return;
    const bool range = printer.printRange() == QPrinter::PageRange;
    PaintPages(printer, *m_pages, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
}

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
    // Over the window that asked, whole on its screen.
    QWidget *parent = QApplication::activeWindow();
    if (modal) {
        PrintPreviewWindow window(report.PageSource(), report.Title(), parent);
        window.resize(900, 1000);
        ui::PlaceOverOpener(&window, parent);
        window.exec();
        return;
    }
    auto *window = new PrintPreviewWindow(report.PageSource(), report.Title(), nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(900, 1000);
    ui::PlaceOverOpener(window, parent);
    report.SetPreviewWindow(window);
    window->show();
}

bool Report::PrintPreview(bool modal)
{
    if (!Generate())
        return false;
    ShowPreview(*this, modal);
    return true;
}

} // namespace report
