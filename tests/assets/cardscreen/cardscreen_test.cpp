// The card beside the asset list as a new user sees it on a screen of
// 1366 x 768 pixels: at the main window's design size (1024 x 700) and
// maximised, every row is as tall as its value wrapped into the card, and
// the card scrolls when its rows are taller than it is, down to the end of
// a row taller than the whole card.

#include "../assetfixture.h"
#include "../listwindow.h"

#include "components/ui/dialogrecorder.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace assettest;

namespace {

// The height of a value wrapped as the card draws it: at its spaces and
// between Chinese characters, a run wider than the card anywhere.
int WrappedHeight(const QFontMetrics &metrics, int width, const QString &text)
{
    QRect lines = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    if (lines.width() > width)
        lines = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWrapAnywhere, text);
    return lines.height();
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(AssetCardOnScreen, EveryRowHoldsItsWrappedValueAtDesignSizeAndMaximised)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    const QString typeModel = LongTypeModel(), remark = LongRemark();
    ASSERT_TRUE(w.setTypeModelAndRemark(Q("A1"), typeModel, remark)) << w.error().toStdString();
    ui::DialogRecorder boxes;
    ListWindow lw;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1366, 768));
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "1024 x 700");
        if (maximised) {
            lw.window->showMaximized();
        } else {
            lw.window->resize(1024, 700);
            lw.window->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lw.window.get()));
        Settle();
        if (maximised)
            EXPECT_EQ(lw.window->frameGeometry(), screen);
        else
            EXPECT_EQ(lw.window->size(), QSize(1024, 700));
        ASSERT_TRUE(lw.select(Q("A1")));
        Settle();

        grid::FlexGrid *card = lw.list.CardGrid();
        QTableView *view = card->view();
        ASSERT_EQ(card->TextMatrix(6, 1), typeModel);
        ASSERT_EQ(card->TextMatrix(21, 1), remark);
        const QFontMetrics metrics(view->font());
        // A value is drawn 4 pixels in from each side of its column.
        const int width = view->columnWidth(1) - 8;
        int rows = view->horizontalHeader()->height();
        for (int r = 1; r < card->Rows(); ++r) {
            SCOPED_TRACE(card->TextMatrix(r, 0).toStdString());
            const int needed = WrappedHeight(metrics, width, card->TextMatrix(r, 1));
            EXPECT_LE(needed, view->rowHeight(r - 1)) << "cut at the top and the bottom";
            rows += view->rowHeight(r - 1);
        }
        EXPECT_GT(WrappedHeight(metrics, width, typeModel), 3 * metrics.height());
        EXPECT_GT(WrappedHeight(metrics, width, remark), 3 * metrics.height());
        // The value column ends where the card's area does.
        EXPECT_LE(view->columnViewportPosition(1) + view->columnWidth(1), view->viewport()->width());
        if (rows > view->viewport()->height() + view->horizontalHeader()->height())
            EXPECT_GT(view->verticalScrollBar()->maximum(), 0) << "the card does not scroll";
    }
    lw.window->hide();
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
}

// A remark far longer than the card is tall: scrolling the card brings
// every part of it into sight, its middle as well as its end.
TEST(AssetCardOnScreen, ARowTallerThanTheCardScrollsThroughItsWholeValue)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    const QString remark = QString(LongRemark() + QLatin1Char(' ')).repeated(12) + Q("完");
    ASSERT_TRUE(w.setTypeModelAndRemark(Q("A1"), QString(), remark)) << w.error().toStdString();
    ui::DialogRecorder boxes;
    ListWindow lw;
    lw.window->resize(1024, 700);
    lw.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lw.window.get()));
    ASSERT_TRUE(lw.select(Q("A1")));
    Settle();

    grid::FlexGrid *card = lw.list.CardGrid();
    QTableView *view = card->view();
    const int last = card->Rows() - 2; // the view's row of 备注
    ASSERT_EQ(card->TextMatrix(last + 1, 1), remark);
    const int height = view->rowHeight(last);
    const int area = view->viewport()->height();
    ASSERT_GT(height, 2 * area);
    // The parts of the remark's row in sight, over every place of the scroll
    // bar, cover the whole row.
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    std::vector<bool> seen(size_t(height), false);
    for (int value = bar->minimum(); value <= bar->maximum(); value += std::max(1, bar->singleStep())) {
        bar->setValue(value);
        const QRect row = view->visualRect(view->model()->index(last, 1));
        for (int y = std::max(0, -row.top()); y < height && row.top() + y < area; ++y)
            seen[size_t(y)] = true;
    }
    bar->setValue(bar->maximum());
    const QRect row = view->visualRect(view->model()->index(last, 1));
    for (int y = std::max(0, -row.top()); y < height && row.top() + y < area; ++y)
        seen[size_t(y)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "parts of the remark never come into sight";
    lw.window->hide();
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
}
