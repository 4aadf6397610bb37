#pragma once
// The print preview. Every preview of the program goes through ShowPreview,
// so that tests can take the pages instead of a window.
//
// The preview window lays a page out when it comes into view. Where the
// later pages start is found in the background, a slice at a time between
// the window's events, so the first page shows at once, the window answers
// while a long report is still being paged, and its page count grows
// meanwhile. It keeps a few pages laid out, never all of them; printing
// lays out, paints and lets go one page after the other.

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QSpinBox;
class QTimer;

namespace report {

class PageStream;
class PreviewPageView;
class Report;

// Shows the pages of the report's last run: modal (returns when the window
// closes) or modeless (the window belongs to the report and is closed with it).
void ShowPreview(Report &report, bool modal);

// With a hook installed ShowPreview calls it instead of showing a window.
// An empty function removes the hook; the previous hook is returned.
using PreviewHook = std::function<void(Report &report, bool modal)>;
PreviewHook SetPreviewHook(PreviewHook hook);

class PrintPreviewWindow : public QDialog {
public:
    PrintPreviewWindow(std::unique_ptr<PageStream> pages, const QString &title, QWidget *parent = nullptr);
    ~PrintPreviewWindow() override;

    PageStream &Pages() { return *m_pages; }
    // Pages known so far; Complete() once every page is known.
    int KnownPages() const;
    bool Complete() const;
    // The page at the top of the view, 1-based.
    int CurrentPage() const;
    void GoToPage(int page);
    // Pages painted since the window opened (a page painted again counts
    // again).
    int PaintedPages() const;
    // The print dialog, then the chosen pages printed one at a time.
    void Print();

private:
    void findMorePages();
    void showPageCount();

    std::unique_ptr<PageStream> m_pages;
    QString m_title;
    PreviewPageView *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QTimer *m_finder = nullptr;
    bool m_allKnown = false; // the count shows every page
};

} // namespace report
