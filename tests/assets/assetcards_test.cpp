// Asset cards from "Card.grf" and "Cardmini.grf": the selected rows, all
// cards the user may see, the templates' fields; the pages' 打印 buttons.

#include "assetfixture.h"
#include "listwindow.h"

#include "assets/assetrecord.h"
#include "components/report/preview.h"
#include "components/report/report.h"
#include "components/ui/dialogrecorder.h"
#include "services/dataaccess.h"
#include "tests/support/waituntil.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace assettest;

namespace {

// The world with the report engine's connection settings and the two card
// templates beside the program.
class CardWorld : public AssetWorld {
public:
    explicit CardWorld(db::Dialect d) : AssetWorld(d)
    {
        if (!AssetWorld::ok())
            return;
        useReportConnection();
        QDir(database().folder()).mkpath(Q("Reports"));
        m_ok = true;
        for (const char *file : {"Card.grf", "Cardmini.grf"})
            m_ok = m_ok
                   && QFile::copy(QCoreApplication::applicationDirPath() + Q("/Reports/") + Q(file),
                                  database().folder() + Q("/Reports/") + Q(file));
    }
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// Catches the previews: the report's title, its file and every text of its pages.
struct Previews {
    struct Seen {
        QString title;
        QString file;
        QStringList texts;
        int pages = 0;
        std::vector<report::LaidOutPage> laidOut;
        report::ReportModel model;
    };
    std::vector<Seen> seen;
    report::PreviewHook previous;
    Previews()
    {
        previous = report::SetPreviewHook([this](report::Report &r, bool) {
            Seen s;
            s.title = r.Title();
            s.file = r.FilePath();
            s.laidOut = r.Pages();
            s.model = r.Model();
            for (const report::LaidOutPage &p : r.Pages()) {
                ++s.pages;
                for (const report::PageItem &item : p.items)
                    s.texts << item.text;
            }
            seen.push_back(s);
        });
    }
    ~Previews() { report::SetPreviewHook(previous); }
};

QSet<QString> Assets(const QStringList &texts)
{
    QSet<QString> found;
    for (const QString &t : texts)
        for (const char *a : {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"})
            if (t == Q(a) || t == Q("卡片编号：") + Q(a))
                found << Q(a);
    return found;
}

} // namespace

// Three selected rows: one big card each, with the unit name; no
// selection: nothing; the toolbar's 打印 gives the small cards.
TEST(AssetCards, SelectedRows)
{
    FOR_EACH_BACKEND(d)
    {
        CardWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        ui::DialogRecorder boxes;
        Previews previews;
        ListWindow lw;
        grid::FlexGrid &g = lw.grid();
        ASSERT_EQ(g.Rows(), 6);
        g.view()->clearSelection();
        g.view()->selectRow(lw.rowOf(Q("A1")) - 1);
        lw.window->MenuItem(Q("报表中心/打印选中的资产卡片(大)"))->trigger();
        ASSERT_EQ(previews.seen.size(), 1u);
        EXPECT_EQ(previews.seen[0].pages, 1);

        previews.seen.clear();
        g.view()->selectAll();
        // The print hands its statement to the report itself: the shared
        // statement text of the program is not its way.
        QueryText = Q("SELECT 'untouched'");
        lw.window->MenuItem(Q("报表中心/打印选中的资产卡片(大)"))->trigger();
        EXPECT_EQ(QueryText, Q("SELECT 'untouched'"));
        ASSERT_EQ(previews.seen.size(), 1u);
        const Previews::Seen &big = previews.seen[0];
        EXPECT_TRUE(big.file.endsWith(Q("/Reports/Card.grf"))) << big.file.toStdString();
        EXPECT_EQ(big.pages, 5);
        EXPECT_EQ(Assets(big.texts), (QSet<QString>{"A1", "A2", "A3", "A4", "A7"}));
        EXPECT_TRUE(big.texts.contains(Q("单位名称：总公司")));
        EXPECT_TRUE(big.texts.contains(Q("固定资产卡片")));

        previews.seen.clear();
        lw.window->findChild<QAction *>(Q("工具条1/打印"))->trigger();
        ASSERT_EQ(previews.seen.size(), 1u);
        EXPECT_TRUE(previews.seen[0].file.endsWith(Q("/Reports/Cardmini.grf")));
        EXPECT_EQ(Assets(previews.seen[0].texts).size(), 5);
        EXPECT_LT(previews.seen[0].pages, 5); // several small cards to a page

        previews.seen.clear();
        g.view()->clearSelection();
        lw.list.PrintSelectedAssetCards(1);
        EXPECT_TRUE(previews.seen.empty());
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
    }
}

// All cards: every 状态 (the archive), only what the user may see.
TEST(AssetCards, AllCardsUnderTheViewRights)
{
    FOR_EACH_BACKEND(d)
    {
        CardWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        ui::DialogRecorder boxes;
        Previews previews;
        ListWindow lw;
        lw.window->MenuItem(Q("报表中心/打印全部资产档案卡(小)"))->trigger();
        ASSERT_EQ(previews.seen.size(), 1u);
        EXPECT_EQ(Assets(previews.seen[0].texts), (QSet<QString>{"A1", "A2", "A3", "A4", "A5", "A6", "A7"}));
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
    }
}

// The four card items of 报表中心: the size each names, over the selected
// rows or over every card.
TEST(AssetCards, ReportMenuItemsPrintTheSizeTheyName)
{
    CardWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    ui::DialogRecorder boxes;
    Previews previews;
    ListWindow lw;
    lw.grid().view()->selectAll();
    const QSet<QString> selected = {"A1", "A2", "A3", "A4", "A7"};
    const QSet<QString> all = {"A1", "A2", "A3", "A4", "A5", "A6", "A7"};
    const struct {
        const char *item;
        const char *file;
        const QSet<QString> &assets;
    } items[] = {
        {"报表中心/打印选中的资产卡片(大)", "/Reports/Card.grf", selected},
        {"报表中心/打印选中的资产卡片(小)", "/Reports/Cardmini.grf", selected},
        {"报表中心/打印全部资产档案卡(大)", "/Reports/Card.grf", all},
        {"报表中心/打印全部资产档案卡(小)", "/Reports/Cardmini.grf", all},
    };
    for (const auto &i : items) {
        SCOPED_TRACE(i.item);
        previews.seen.clear();
        lw.window->MenuItem(Q(i.item))->trigger();
        ASSERT_EQ(previews.seen.size(), 1u);
        EXPECT_TRUE(previews.seen[0].file.endsWith(Q(i.file))) << previews.seen[0].file.toStdString();
        EXPECT_EQ(Assets(previews.seen[0].texts), i.assets);
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
}

// Both templates load and name only fields of the card query.
TEST(AssetCards, TemplatesUseTheQueryFields)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    db::Recordset rs;
    ASSERT_TRUE(rs.Open(assets::AssetCardSelect() + Q("WHERE 1=0"), &MainConnection));
    QSet<QString> fields;
    for (int i = 0; i < rs.FieldCount(); ++i)
        fields << rs.FieldName(i);
    EXPECT_EQ(fields.size(), 21);
    for (const char *file : {"Card.grf", "Cardmini.grf"}) {
        SCOPED_TRACE(file);
        report::Report r;
        ASSERT_TRUE(r.LoadFromFile(QCoreApplication::applicationDirPath() + Q("/Reports/") + Q(file)))
            << r.LoadFailure().toStdString();
        EXPECT_EQ(r.Model().detailKind, report::DetailKind::Form);
        for (const report::FieldModel &f : r.Model().recordset.fields)
            EXPECT_TRUE(fields.contains(f.name)) << f.name.toStdString();
        int fieldBoxes = 0;
        for (const report::BoxModel &b : r.Model().form.boxes)
            if (b.kind == report::BoxKind::Field) {
                ++fieldBoxes;
                EXPECT_TRUE(fields.contains(b.field)) << b.field.toStdString();
            }
        EXPECT_EQ(fieldBoxes, Q(file) == Q("Card.grf") ? 21 : 8);
        bool unit = false;
        for (const report::ParameterModel &p : r.Model().parameters)
            unit = unit || p.name == Q("单位名称");
        EXPECT_TRUE(unit);
    }
}

// The 打印 button of each page previews its grid under its title.
TEST(AssetCards, PagePrintButtons)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    ASSERT_TRUE(w.exec(Q("INSERT INTO 维修信息(资产编号,修理原因) VALUES ('A1','屏幕坏')")));
    ui::DialogRecorder boxes;
    Previews previews;
    ListWindow lw;
    ASSERT_TRUE(lw.select(Q("A1")));
    const struct {
        int button;
        const char *page;
        const char *title;
    } prints[] = {{4, "维修管理", "维修记录"}, {8, "配件管理", "配件明细"}, {12, "借出还入", "借还记录"},
                  {20, "转移管理", "转移记录"}, {30, "自定义信息", "自定义信息"}};
    for (const auto &p : prints) {
        SCOPED_TRACE(p.title);
        lw.page(Q(p.page));
        previews.seen.clear();
        lw.window->PageButton(p.button)->click();
        ASSERT_EQ(previews.seen.size(), 1u);
        EXPECT_EQ(previews.seen[0].title, Q(p.title));
    }
    lw.page(Q("维修管理"));
    previews.seen.clear();
    lw.window->PageButton(4)->click();
    EXPECT_TRUE(previews.seen[0].texts.contains(Q("屏幕坏")));
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
}

// The card beside the list shows every value of the chosen asset whole: a
// value wider than the card (an asset number "GDZC2026000001", a long 备注)
// goes on over more lines and its row grows to hold them; the list shows the
// number whole. 报表中心 › 打印选中的资产卡片(大) previews the card and counts
// its one page "/ 1".
TEST(AssetCards, TheCardShowsItsValuesWholeAndItsPreviewCountsItsPage)
{
    CardWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    const QString number = Q("GDZC2026000001");
    ASSERT_TRUE(w.exec(Q("UPDATE 固定资产 SET 资产编号 = '") + number
                       + Q("', 备注 = '屏幕有划痕，电池需要更换 Lenovo ThinkPad X1 Carbon' WHERE 资产编号 = 'A1'")));
    ui::DialogRecorder boxes;
    ListWindow lw;
    lw.window->resize(1024, 700);
    lw.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lw.window.get()));
    ASSERT_TRUE(lw.select(number));

    grid::FlexGrid *card = lw.list.CardGrid();
    const QFontMetrics metrics(card->view()->font());
    // A cell's text is drawn 4 pixels in from each side of its column.
    const int width = card->view()->columnWidth(1) - 8;
    int wrapped = 0;
    for (int r = 1; r < card->Rows(); ++r) {
        const QString text = card->TextMatrix(r, 1);
        SCOPED_TRACE(card->TextMatrix(r, 0).toStdString() + " " + text.toStdString());
        if (metrics.horizontalAdvance(text) <= width)
            continue;
        ++wrapped;
        EXPECT_TRUE(card->WordWrap()) << "a wider value is cut short";
        QRect lines = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
        if (lines.width() > width) // a word wider than the card breaks anywhere
            lines = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWrapAnywhere, text);
        EXPECT_LE(lines.height(), card->view()->rowHeight(r - 1)) << "the row holds every line";
    }
    EXPECT_EQ(wrapped, 2) << "the number and the remark";
    const int listColumn = lw.grid().ColIndex(Q("资产编号"));
    ASSERT_GE(listColumn, 0);
    EXPECT_LE(QFontMetrics(lw.grid().view()->font()).horizontalAdvance(number),
              lw.grid().view()->columnWidth(listColumn) - 8);

    // The preview is modal: it is read and closed while it runs.
    QString count;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == Q("PrintPreviewWindow") && top->isVisible()) {
                auto *label = top->findChild<QLabel *>(Q("Label_页数"));
                if (!label)
                    continue;
                testsupport::Eventually([label] { return !label->text().contains(QChar(0x2026)); });
                count = label->text().trimmed();
                top->close();
            }
    });
    watch.start(20);
    lw.window->MenuItem(Q("报表中心/打印选中的资产卡片(大)"))->trigger();
    watch.stop();
    EXPECT_EQ(count, Q("/ 1"));
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
}

namespace {

// Where a box of a card's first record lies on its page.
QRectF BoxPlace(const report::ReportModel &m, const report::BoxModel &box)
{
    const double top = m.page.topMargin + m.pageHeader.height + m.reportHeader.height;
    const double left = box.centred ? m.page.leftMargin + (m.PrintableWidth() - box.width) / 2.0
                                    : m.page.leftMargin + box.left;
    return QRectF(left, top + box.top, box.width, box.height);
}

// The texts a box of the card's first page printed, in order.
QString BoxText(const Previews::Seen &card, const QString &field)
{
    QString all;
    const std::vector<report::BoxModel> &boxes = card.model.form.boxes;
    for (const report::PageItem &item : card.laidOut.front().items)
        if (item.kind == report::PageItem::Kind::Text && item.box >= 0
            && boxes[size_t(item.box)].kind == report::BoxKind::Field && boxes[size_t(item.box)].field == field)
            all += item.text;
    return all;
}

// On the card every text lies inside its box and the page.
void ExpectEveryTextInside(const Previews::Seen &card)
{
    ASSERT_EQ(card.laidOut.size(), 1u);
    const report::LaidOutPage &page = card.laidOut.front();
    int texts = 0;
    for (const report::PageItem &item : page.items) {
        if (item.kind != report::PageItem::Kind::Text || item.text.isEmpty())
            continue;
        ++texts;
        SCOPED_TRACE(item.text.toStdString());
        ASSERT_EQ(item.band, Q("form"));
        ASSERT_GE(item.box, 0);
        const QRectF box = BoxPlace(card.model, card.model.form.boxes[size_t(item.box)]);
        EXPECT_TRUE(box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(item.rect));
        EXPECT_TRUE(QRectF(0, 0, page.width, page.height).contains(item.rect));
        EXPECT_LE(report::TextWidth(item.text.trimmed(), item.font), item.rect.width() + 1e-9);
        EXPECT_GE(item.font.size, 6.0);
    }
    EXPECT_GT(texts, 10);
}

} // namespace

// 报表中心 › 打印选中的资产卡片(大) and (小): a 规格型号 and a 备注 of Chinese
// text and a run of 60 characters without a space stay inside their boxes on
// both cards, whole, on lines and in a smaller font where the box needs it;
// a value too long even for 6 pt ends in "…".
TEST(AssetCards, LongValuesStayInsideTheirBoxesOnBothCards)
{
    FOR_EACH_BACKEND(d)
    {
        CardWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        ASSERT_EQ(kLongRun.size(), 60);
        const QString typeModel = LongTypeModel(), remark = LongRemark();
        ASSERT_TRUE(w.setTypeModelAndRemark(Q("A1"), typeModel, remark)) << w.error().toStdString();
        ui::DialogRecorder boxes;
        Previews previews;
        ListWindow lw;
        lw.grid().view()->clearSelection();
        lw.grid().view()->selectRow(lw.rowOf(Q("A1")) - 1);
        const auto print = [&](const char *item) {
            previews.seen.clear();
            QAction *action = lw.window->findChild<QAction *>(Q(item));
            EXPECT_NE(action, nullptr) << item;
            if (action)
                action->trigger();
            EXPECT_EQ(previews.seen.size(), 1u);
            return previews.seen.empty() ? Previews::Seen() : previews.seen.front();
        };
        const Previews::Seen big = print("报表中心/打印选中的资产卡片(大)");
        const Previews::Seen small = print("报表中心/打印选中的资产卡片(小)");
        for (const Previews::Seen *card : {&big, &small}) {
            SCOPED_TRACE(card->file.toStdString());
            ExpectEveryTextInside(*card);
            EXPECT_EQ(BoxText(*card, Q("规格型号")), typeModel);
        }
        EXPECT_EQ(BoxText(big, Q("备注")), remark);
        EXPECT_TRUE(BoxText(small, Q("备注")).isEmpty()); // the small card has none

        // Four times as long: more than either 规格型号 box holds at 6 pt.
        const QString longer = QString(typeModel).repeated(4);
        ASSERT_TRUE(w.setTypeModelAndRemark(Q("A1"), longer, remark)) << w.error().toStdString();
        for (const char *item : {"报表中心/打印选中的资产卡片(大)", "报表中心/打印选中的资产卡片(小)"}) {
            SCOPED_TRACE(item);
            const Previews::Seen card = print(item);
            ExpectEveryTextInside(card);
            const QString shown = BoxText(card, Q("规格型号"));
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(longer.startsWith(shown.chopped(1)));
            EXPECT_GT(shown.size(), typeModel.size());
        }
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
    }
}

// The list is read by its columns' names: re-read with a column added in
// front of it and one before its third (资产名称), the selected asset, the
// card print of the selected rows, the page saves and the removal of a row
// still take the asset of the row.
TEST(AssetListColumns, ColumnsAddedBeforeTheThirdChangeNoReader)
{
    FOR_EACH_BACKEND(d)
    {
        CardWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        ui::DialogRecorder boxes;
        Previews previews;
        ListWindow lw;
        grid::FlexGrid &g = lw.grid();
        QString sql = assets::AssetListSelect();
        sql.insert(int(qstrlen("SELECT ")), Q("'前' AS 插入列一, "));
        sql.replace(Q("商品信息.名称 AS 资产名称"), Q("'中' AS 插入列二, 商品信息.名称 AS 资产名称"));
        ASSERT_TRUE(lw.list.ListRecordset().Open(sql + Q("WHERE 固定资产.状态 <= 1"), &MainConnection))
            << MainConnection.ErrorDescription().toStdString();
        g.DataSource(&lw.list.ListRecordset());
        ASSERT_EQ(g.TextMatrix(0, 1), Q("插入列一"));
        ASSERT_EQ(g.TextMatrix(0, 3), Q("插入列二"));
        const int numbers = g.ColIndex(Q("资产编号"));
        ASSERT_EQ(numbers, 2);
        const auto rowOf = [&](const char *asset) {
            for (int r = 1; r < g.Rows(); ++r)
                if (g.TextMatrix(r, numbers) == Q(asset))
                    return r;
            return -1;
        };
        ASSERT_GT(rowOf("A2"), 0);

        g.Row(rowOf("A2"));
        const assets::AssetTarget selected = lw.list.GetSelectedAsset();
        EXPECT_EQ(selected.number, Q("A2"));
        EXPECT_EQ(selected.name, g.TextMatrix(rowOf("A2"), g.ColIndex(Q("资产名称"))));
        EXPECT_FALSE(selected.name.isEmpty());

        g.view()->clearSelection();
        g.view()->selectRow(rowOf("A2") - 1);
        lw.window->MenuItem(Q("报表中心/打印选中的资产卡片(大)"))->trigger();
        ASSERT_EQ(previews.seen.size(), 1u);
        EXPECT_EQ(Assets(previews.seen[0].texts), QSet<QString>{Q("A2")});

        g.Row(rowOf("A2"));
        lw.page(Q("配件管理"));
        lw.list.AddListAccessory({Q("103"), Q("轿车"), Q("A6"), Q("辆"), Q("1"), Q(""), Q(""), Q("2"), Q("备用")});
        w.setPermissions(Q("24"));
        boxes.ExpectMessage(Q("保存成功!"), ui::Answer::OK);
        EXPECT_TRUE(lw.list.SaveAccessoryPage());
        EXPECT_EQ(w.column(Q("SELECT 主资产编号 FROM 附属设备 WHERE 物品编号 = '103'")), QStringList{Q("A2")});

        const int before = g.Rows();
        lw.list.RemoveAssetListRow(Q("A1"));
        EXPECT_EQ(g.Rows(), before - 1);
        EXPECT_EQ(rowOf("A1"), -1);
        EXPECT_GT(rowOf("A2"), 0);
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(u'\n').toStdString();
    }
}
