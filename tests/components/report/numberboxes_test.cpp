// The number boxes of the report windows, found by walking them: the
// designer window (opened by its registered name) and the preview of a
// report. One table of typed texts goes into every box through the box
// itself, finished once with Enter and once by leaving the box. Each text
// has one outcome: taken as its ASCII value (the box holds it and shows
// it so), or refused with one message naming the box's caption while the
// box keeps the value it had. What the designer then writes into the
// template for a full-width value is the value its box shows.

#include "components/base/decimal.h"
#include "components/report/designer.h"
#include "components/report/preview.h"
#include "components/report/report.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "reports/reportdesignerwindow.h"
#include "tests/components/report/reporttesthelpers.h"
#include "tests/support/typing.h"
#include "tests/support/waituntil.h"

#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <set>

// Named: the tests of this folder are built as one unit.
namespace numberboxes {

QString T(const char *text) { return QString::fromUtf8(text); }
std::string S(const QString &text) { return text.toStdString(); }

// A box's range and decimals, as exact numbers.
struct Range {
    base::Decimal minimum, maximum;
    int places = 0;
    base::Decimal step() const
    {
        qint64 units = 1;
        for (int i = places; i < base::Decimal::kPlaces; ++i)
            units *= 10;
        return base::Decimal::FromUnits(units);
    }
};

Range RangeOf(const QAbstractSpinBox *box)
{
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return {base::Decimal::FromInteger(whole->minimum()), base::Decimal::FromInteger(whole->maximum()), 0};
    const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box);
    return {*base::Decimal::FromDouble(decimal->minimum()), *base::Decimal::FromDouble(decimal->maximum()),
            decimal->decimals()};
}

base::Decimal ValueOf(const QAbstractSpinBox *box)
{
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return base::Decimal::FromInteger(whole->value());
    return *base::Decimal::FromDouble(qobject_cast<const QDoubleSpinBox *>(box)->value());
}

void SetValueOf(QAbstractSpinBox *box, base::Decimal value)
{
    if (auto *whole = qobject_cast<QSpinBox *>(box))
        whole->setValue(int(value.units() / base::Decimal::kScale));
    else
        qobject_cast<QDoubleSpinBox *>(box)->setValue(value.ToDouble());
}

// The text typed and what it reads as wherever it is typed (none: no
// number at all).
struct Typed {
    QString text;
    std::optional<QString> reads;
};

// Full-width digits, point and minus as an input method in full-width mode
// types them, blanks around a number, exponents, what is no number (a
// decimal comma, letters, a second point, nothing), a pasted NUL, and the
// box's own ends with the values just beyond them.
std::vector<Typed> TypedTexts(const Range &range)
{
    const QString beyond = (range.maximum + range.step()).ToText();
    const QString below = (range.minimum - range.step()).ToText();
    return {
        {T("１２"), T("12")},
        {T("１．５"), T("1.5")},
        {T("－３"), T("-3")},
        {T(" 7 "), T("7")},
        {T("　１２　"), T("12")},
        {T("1e3"), T("1000")},
        {T("1e1"), T("10")},
        {T("1,5"), std::nullopt},
        {T("１，５"), std::nullopt},
        {T("abc"), std::nullopt},
        {T("1.2.3"), std::nullopt},
        {QString(), std::nullopt},
        {T("1") + QChar(0) + T("2"), T("12")},
        {range.maximum.ToText(), range.maximum.ToText()},
        {beyond, beyond},
        {range.minimum.ToText(), range.minimum.ToText()},
        {below, below},
    };
}

// The value a box takes for the text: the number rounded to the box's
// decimals, within its range; nothing when it is refused.
std::optional<base::Decimal> Expected(const Typed &typed, const Range &range)
{
    if (!typed.reads)
        return std::nullopt;
    const std::optional<QString> rounded = base::RoundDecimalText(*typed.reads, range.places);
    const std::optional<base::Decimal> value = base::Decimal::FromText(*rounded);
    if (*value < range.minimum || *value > range.maximum)
        return std::nullopt;
    return value;
}

// The caption a box is known by: its objectName without "Edit_".
QString CaptionOf(const QAbstractSpinBox *box)
{
    const QString name = box->objectName();
    return name.startsWith(T("Edit_")) ? name.mid(5) : QString();
}

// The page of every page control around the box shows, as the user opens it.
void ShowPage(QWidget *box)
{
    for (QWidget *inner = box; inner->parentWidget() && !inner->isWindow(); inner = inner->parentWidget()) {
        auto *pages = qobject_cast<QStackedWidget *>(inner->parentWidget());
        if (!pages)
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(pages->parentWidget()))
            tabs->setCurrentWidget(inner);
        else
            pages->setCurrentWidget(inner);
    }
}

// The spin boxes of numbers in a window: every one but the date boxes.
QList<QAbstractSpinBox *> NumberBoxesOf(QWidget *window)
{
    QList<QAbstractSpinBox *> boxes;
    for (QAbstractSpinBox *box : window->findChildren<QAbstractSpinBox *>())
        if (!qobject_cast<QDateTimeEdit *>(box))
            boxes << box;
    return boxes;
}

enum class Finish { Enter, Leave };

// Every text of the table into the box, finished each way; after each the
// outcome is checked. `after` checks what the window did with a value taken.
void TypeTable(QAbstractSpinBox *box, ui::DialogRecorder &boxes,
               const std::function<void(base::Decimal)> &after = {})
{
    const QString caption = CaptionOf(box);
    ASSERT_FALSE(caption.isEmpty()) << "a box without a caption: " << S(box->objectName());
    const Range range = RangeOf(box);
    // A value in the range that no text of the table gives.
    const base::Decimal start =
        *base::Decimal::FromText(*base::RoundDecimalText(
            (range.minimum + (range.maximum - range.minimum) * *base::Decimal::FromText(T("0.37"))).ToText(),
            range.places));
    ShowPage(box);
    for (const Typed &typed : TypedTexts(range)) {
        for (const Finish finish : {Finish::Enter, Finish::Leave}) {
            SCOPED_TRACE(S(caption + T(" typed \"") + typed.text + T("\"")
                           + (finish == Finish::Enter ? T(", Enter") : T(", left"))));
            SetValueOf(box, start);
            const QString startShown = box->text();
            const size_t told = boxes.Messages().size();
            testsupport::TypeIntoBox(box, typed.text);
            if (finish == Finish::Enter) {
                QTest::keyClick(box, Qt::Key_Return);
                QCoreApplication::processEvents();
            } else {
                testsupport::LeaveField(box);
            }
            const QStringList said = boxes.MessageTexts().mid(qsizetype(told));
            if (const std::optional<base::Decimal> value = Expected(typed, range)) {
                EXPECT_TRUE(said.isEmpty()) << S(said.join(u'|'));
                EXPECT_EQ(S(ValueOf(box).ToText()), S(value->ToText())) << "holds " << S(box->text());
                // Shown in ASCII as the value.
                const QString shown = box->property("cleanText").toString();
                EXPECT_EQ(base::Decimal::FromText(shown), *value) << "shows " << S(shown);
                EXPECT_TRUE(std::all_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.unicode() < 0x80; }))
                    << S(shown);
                if (after)
                    after(*value);
            } else {
                EXPECT_EQ(said.size(), 1) << S(said.join(u'|'));
                if (!said.isEmpty())
                    EXPECT_TRUE(said.front().startsWith(caption)) << S(said.front());
                EXPECT_EQ(S(ValueOf(box).ToText()), S(start.ToText())) << "holds " << S(box->text());
                EXPECT_EQ(box->text(), startShown);
            }
        }
    }
}

// The designer window, opened by its registered name as the main windows
// open it; closed again when the test ends.
struct DesignerWindow {
    QPointer<QWidget> window;
    DesignerWindow()
    {
        RegisterReportDesignerWindow();
        window = ui::OpenWindow(QString::fromLatin1(kReportDesignerWindow), ui::OpenMode::Modeless).window;
    }
    ~DesignerWindow()
    {
        ui::UnloadWindow(QString::fromLatin1(kReportDesignerWindow));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace numberboxes

using namespace numberboxes;

TEST(NumberBoxes, EveryBoxOfTheDesignerTakesATypedNumberOrRefusesItNamingTheBox)
{
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    DesignerWindow opened;
    QWidget *window = opened.window;
    ASSERT_NE(window, nullptr);
    const QList<QAbstractSpinBox *> found = NumberBoxesOf(window);
    std::multiset<QString> captions;
    for (QAbstractSpinBox *box : found) {
        captions.insert(CaptionOf(box));
        // The caption is the one the user reads beside the box.
        QLabel *label = nullptr;
        for (QFormLayout *form : box->parentWidget()->findChildren<QFormLayout *>())
            if (form->labelForField(box))
                label = qobject_cast<QLabel *>(form->labelForField(box));
        ASSERT_NE(label, nullptr) << S(box->objectName());
        EXPECT_TRUE(label->text().startsWith(CaptionOf(box))) << S(label->text());
        TypeTable(box, boxes);
    }
    for (const char *caption :
         {"纸宽", "纸高", "左边距", "右边距", "上边距", "下边距", "边框", "字号", "标题行高", "行高", "打印适应", "表单高度"})
        EXPECT_EQ(captions.count(T(caption)), 1u) << caption;
    // The height of each of the four bands.
    EXPECT_EQ(captions.count(T("高度")), 4u);
    EXPECT_EQ(found.size(), 16);
}

TEST(NumberBoxes, ThePageBoxOfThePreviewTakesATypedPageOrRefusesIt)
{
    auto r = std::make_unique<report::Report>();
    r->Model().grid.columns = {testsupport::Column(T("编号"), 3)};
    QList<QStringList> records;
    for (int i = 1; i <= 600; ++i)
        records.append({QString::number(i)});
    testsupport::FillOnFetch(*r, {T("编号")}, records);
    ASSERT_TRUE(r->Generate());
    ASSERT_TRUE(r->PrintPreview(false));
    auto *preview = dynamic_cast<report::PrintPreviewWindow *>(r->PreviewWindow());
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(testsupport::Eventually([&] { return preview->Complete(); }));
    ASSERT_GE(preview->KnownPages(), 13) << "pages enough for a page 12 and a page 10";
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    const QList<QAbstractSpinBox *> found = NumberBoxesOf(preview);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front()->objectName(), T("Edit_页码"));
    EXPECT_EQ(RangeOf(found.front()).maximum, base::Decimal::FromInteger(preview->KnownPages()));
    // A page taken is the page shown.
    TypeTable(found.front(), boxes, [preview](base::Decimal page) {
        EXPECT_EQ(S(QString::number(preview->CurrentPage())), S(page.ToText()));
    });
}

// A full-width length, and one typed but not yet read when the designer
// saves, are written as the boxes show them; a text a box refuses stops
// the save.
TEST(NumberBoxes, TheDesignerWritesWhatItsBoxesShow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    DesignerWindow opened;
    QWidget *window = opened.window;
    ASSERT_NE(window, nullptr);
    auto *designer = qobject_cast<ReportDesignerWindow *>(window)->Designer();
    ASSERT_NE(designer, nullptr);
    const auto box = [window](const char *name) {
        return window->findChild<QDoubleSpinBox *>(T("Edit_") + T(name));
    };
    ASSERT_NE(box("纸宽"), nullptr);
    ASSERT_NE(box("纸高"), nullptr);
    ASSERT_NE(box("字号"), nullptr);

    ShowPage(box("纸宽"));
    testsupport::TypeIntoBox(box("纸宽"), T("１２．５"));
    testsupport::LeaveField(box("纸宽"));
    EXPECT_EQ(box("纸宽")->text(), T("12.500 cm"));
    ShowPage(box("字号"));
    testsupport::TypeIntoBox(box("字号"), T("１ｅ１"));
    const QString path = dir.filePath(T("t.grf"));
    ASSERT_TRUE(designer->SaveAs(path));
    EXPECT_TRUE(boxes.Messages().empty()) << S(boxes.MessageTexts().join(u'|'));
    EXPECT_EQ(box("字号")->text(), T("10.00"));
    report::Report saved;
    ASSERT_TRUE(saved.LoadFromFile(path));
    EXPECT_EQ(saved.Model().page.paperWidth, 12.5);
    EXPECT_EQ(saved.Model().grid.font.size, 10.0);

    ShowPage(box("纸高"));
    const double height = box("纸高")->value();
    testsupport::TypeIntoBox(box("纸高"), T("150"));
    const QString refusedPath = dir.filePath(T("refused.grf"));
    EXPECT_FALSE(designer->SaveAs(refusedPath));
    EXPECT_EQ(boxes.MessageTexts(), QStringList{T("纸高不能超过100！")});
    EXPECT_FALSE(QFile::exists(refusedPath));
    EXPECT_EQ(box("纸高")->value(), height);
    EXPECT_EQ(designer->Report()->Model().page.paperHeight, height);

}
