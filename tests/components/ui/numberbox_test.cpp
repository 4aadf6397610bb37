// Number boxes: a spin box drops no key; what is typed into it is read by
// the number door when Enter is pressed, when the box is left or hidden,
// when it is stepped, and when its window reads its boxes before a save.
// A refused text is told with the door's message naming the box, and the
// box shows again the value it showed before the typing.

#include "components/ui/dialogrecorder.h"
#include "components/ui/numberbox.h"
#include "tests/support/typing.h"
#include "tests/support/waituntil.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

// Named: the tests of this folder are built as one unit.
namespace numberboxtest {

QString T(const char *text) { return QString::fromUtf8(text); }
std::string S(const QString &text) { return text.toStdString(); }

QLineEdit *EditOf(QAbstractSpinBox *box) { return box->findChild<QLineEdit *>(); }

// A window with two pages: on the first a box of lengths ("纸宽", 0 to
// 100 cm, 3 decimals, following the keys as they are typed) and a field
// to move on to; on the second a box of page numbers. Its messages are
// recorded and answered OK.
struct BoxWindow {
    ui::DialogRecorder boxes;
    QWidget window;
    QTabWidget *tabs = new QTabWidget(&window);
    QWidget *first = new QWidget;
    QWidget *second = new QWidget;
    QDoubleSpinBox *length = new QDoubleSpinBox(first);
    QLineEdit *next = new QLineEdit(first);
    QSpinBox *page = new QSpinBox(second);

    BoxWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(tabs);
        auto *firstLayout = new QVBoxLayout(first);
        firstLayout->addWidget(length);
        firstLayout->addWidget(next);
        auto *secondLayout = new QVBoxLayout(second);
        secondLayout->addWidget(page);
        tabs->addTab(first, T("页面"));
        tabs->addTab(second, T("页码"));
        length->setDecimals(3);
        length->setRange(0, 100);
        length->setSingleStep(0.1);
        length->setSuffix(T(" cm"));
        length->setValue(21);
        page->setRange(1, 13);
        page->setKeyboardTracking(false);
        ui::SetNumberBox(length, T("纸宽"));
        ui::SetNumberBox(page, T("页码"));
        boxes.SetAutoAnswerOk(true);
        window.show();
        window.activateWindow();
    }
    bool active() { return testsupport::Eventually([this] { return QApplication::activeWindow() == &window; }); }
};

} // namespace numberboxtest

using namespace numberboxtest;

// Enter reads the text at once; leaving the box reads it once the focus
// has moved, and a refusal then gives the box the focus back.
TEST(NumberBox, ReadsWhatIsTypedWhenEnterIsPressedOrTheBoxIsLeft)
{
    BoxWindow w;
    ASSERT_TRUE(w.active());
    ui::DialogRecorder &boxes = w.boxes;

    // Full-width digits stay as typed, not dropped, until Enter reads them.
    testsupport::TypeIntoBox(w.length, T("１２"));
    EXPECT_EQ(EditOf(w.length)->text(), T("１２ cm"));
    EXPECT_EQ(w.length->value(), 21.0);
    QTest::keyClick(w.length, Qt::Key_Return);
    EXPECT_EQ(w.length->value(), 12.0);
    EXPECT_EQ(EditOf(w.length)->text(), T("12.000 cm"));
    EXPECT_TRUE(boxes.Messages().empty());

    // Refused at once, with the door's words and icon.
    testsupport::TypeIntoBox(w.length, T("1e3"));
    QTest::keyClick(w.length, Qt::Key_Return);
    ASSERT_EQ(boxes.MessageTexts(), QStringList{T("纸宽不能超过100！")});
    EXPECT_EQ(boxes.Messages().back().request.icon, ui::Icon::Information);
    EXPECT_EQ(w.length->value(), 12.0);
    EXPECT_EQ(EditOf(w.length)->text(), T("12.000 cm"));
    EXPECT_TRUE(w.length->hasFocus());

    // Left with Tab: told once the focus has moved, and the box takes it
    // back with its text selected.
    testsupport::TypeIntoBox(w.length, T("abc"));
    QTest::keyClick(w.length, Qt::Key_Tab);
    EXPECT_TRUE(w.next->hasFocus());
    EXPECT_EQ(w.length->value(), 12.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.MessageTexts().mid(1), QStringList{T("纸宽必须是不小于0的数字！")});
    EXPECT_TRUE(w.length->hasFocus());
    EXPECT_EQ(EditOf(w.length)->selectedText(), T("12.000"));

    // Blanks around a full-width number, read as the box is left.
    testsupport::TypeIntoBox(w.length, T("　７．５　"));
    QTest::keyClick(w.length, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(w.length->value(), 7.5);
    EXPECT_EQ(w.length->cleanText(), T("7.500"));
    EXPECT_TRUE(w.next->hasFocus());
}

// The arrows step from what was typed, or not at all when it is refused;
// another window taking the focus leaves the typed text as it is; hiding
// the box (another page shown) reads it.
TEST(NumberBox, StepsFromWhatWasTypedAndKeepsItWhileAnotherWindowHasTheFocus)
{
    BoxWindow w;
    ASSERT_TRUE(w.active());
    ui::DialogRecorder &boxes = w.boxes;

    testsupport::TypeIntoBox(w.length, T("1e1"));
    QTest::keyClick(w.length, Qt::Key_Up);
    EXPECT_EQ(w.length->value(), 10.1);
    EXPECT_TRUE(boxes.Messages().empty());

    testsupport::TypeIntoBox(w.length, T("x"));
    QTest::keyClick(w.length, Qt::Key_Down);
    EXPECT_EQ(boxes.MessageTexts(), QStringList{T("纸宽必须是不小于0的数字！")});
    EXPECT_EQ(w.length->value(), 10.1);

    // Another program (or a message box) takes the focus and gives it back.
    testsupport::TypeIntoBox(w.length, T("１ｅ１"));
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(w.length, &away);
    QCoreApplication::processEvents();
    EXPECT_EQ(EditOf(w.length)->text(), T("１ｅ１ cm"));
    EXPECT_EQ(w.length->value(), 10.1);
    QTest::keyClick(w.length, Qt::Key_Enter);
    EXPECT_EQ(w.length->value(), 10.0);
    EXPECT_EQ(boxes.Messages().size(), 1u);

    // The page turned away from a refused text turns back to it.
    testsupport::TypeIntoBox(w.length, T("1,5"));
    w.tabs->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.MessageTexts().mid(1), QStringList{T("纸宽必须是不小于0的数字！")});
    EXPECT_EQ(w.tabs->currentIndex(), 0);
    EXPECT_EQ(w.length->value(), 10.0);
    testsupport::TypeIntoBox(w.length, T("２"));
    w.tabs->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.tabs->currentIndex(), 1);
    EXPECT_EQ(w.length->value(), 2.0);
    EXPECT_EQ(boxes.Messages().size(), 2u);
}

// A box that follows the keys has held the numbers on the way ("1", "15"
// of "150"); a refusal goes back to the value it showed before the
// typing, or to the one the program set meanwhile.
TEST(NumberBox, ARefusedTextGoesBackToTheValueShownBeforeTheTyping)
{
    BoxWindow w;
    ASSERT_TRUE(w.active());
    ui::DialogRecorder &boxes = w.boxes;

    testsupport::TypeIntoBox(w.length, T("15"));
    EXPECT_EQ(w.length->value(), 15.0);
    testsupport::TypeKeys(w.length, T("0"));
    EXPECT_EQ(EditOf(w.length)->text(), T("150 cm"));
    QTest::keyClick(w.length, Qt::Key_Return);
    EXPECT_EQ(boxes.MessageTexts(), QStringList{T("纸宽不能超过100！")});
    EXPECT_EQ(w.length->value(), 21.0);

    testsupport::TypeIntoBox(w.length, T("abc"));
    w.length->setValue(30); // the program sets a value, as a template is loaded
    testsupport::TypeIntoBox(w.length, T("－１"));
    QTest::keyClick(w.length, Qt::Key_Return);
    EXPECT_EQ(boxes.MessageTexts().mid(1), QStringList{T("纸宽必须是不小于0的数字！")});
    EXPECT_EQ(w.length->value(), 30.0);
}

// The rule of a box is its range and decimals at the moment it reads: the
// door's message for a box from 0 and above a limit, for a box from its
// smallest step above 0, and for a box from a larger minimum.
TEST(NumberBox, ReadsWithinItsRangeAndDecimals)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *length = new QDoubleSpinBox(&window);
    length->setDecimals(3);
    length->setRange(0, 100);
    auto *borders = new QSpinBox(&window);
    borders->setRange(0, 7);
    auto *font = new QDoubleSpinBox(&window);
    font->setRange(6, 72);
    auto *page = new QSpinBox(&window);
    page->setRange(1, 13);
    for (QAbstractSpinBox *box : std::initializer_list<QAbstractSpinBox *>{length, borders, font, page})
        layout->addWidget(box);
    ui::SetNumberBox(length, T("纸宽"));
    ui::SetNumberBox(borders, T("边框"));
    ui::SetNumberBox(font, T("字号"));
    ui::SetNumberBox(page, T("页码"));
    window.show();
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);

    struct Case {
        QAbstractSpinBox *box;
        const char *typed;
        std::optional<double> value; // taken; otherwise refused with `refusal`
        const char *refusal;
    };
    const Case cases[] = {
        {length, "100.0004", 100, ""},
        {length, "100.0005", std::nullopt, "纸宽不能超过100！"},
        {length, "0", 0, ""},
        {length, "-0.0004", 0, ""}, // rounded to 3 decimals first, as the door rounds
        {length, "-0.001", std::nullopt, "纸宽必须是不小于0的数字！"},
        {borders, "2.5", 3, ""},
        {borders, "8", std::nullopt, "边框不能超过7！"},
        {font, "6", 6, ""},
        {font, "72.004", 72, ""},
        {font, "5.99", std::nullopt, "字号必须是不小于6的数字！"},
        {font, "abc", std::nullopt, "字号必须是不小于6的数字！"},
        {font, "73", std::nullopt, "字号不能超过72！"},
        {page, "１３", 13, ""},
        {page, "0", std::nullopt, "页码必须是大于0的数字！"},
        {page, "14", std::nullopt, "页码不能超过13！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(numberboxtest::S(c.box->objectName() + T(" ") + T(c.typed)));
        const QString before = EditOf(c.box)->text();
        const size_t told = boxes.Messages().size();
        testsupport::TypeIntoBox(c.box, T(c.typed));
        QTest::keyClick(c.box, Qt::Key_Return);
        const double value = qobject_cast<QSpinBox *>(c.box) ? qobject_cast<QSpinBox *>(c.box)->value()
                                                             : qobject_cast<QDoubleSpinBox *>(c.box)->value();
        if (c.value) {
            EXPECT_EQ(value, *c.value);
            EXPECT_EQ(boxes.Messages().size(), told);
        } else {
            EXPECT_EQ(boxes.MessageTexts().mid(qsizetype(told)), QStringList{T(c.refusal)});
            EXPECT_EQ(EditOf(c.box)->text(), before);
        }
    }
    // A range that grows (pages found meanwhile) is read as it is now.
    page->setMaximum(20);
    testsupport::TypeIntoBox(page, T("14"));
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(page->value(), 14);
}

// A window reads the typed boxes it holds before it saves: a text typed
// and not yet read is taken, or refused with the box's message; boxes of
// another window and plain spin boxes are left alone.
TEST(NumberBox, AWindowReadsItsTypedBoxesBeforeItSaves)
{
    BoxWindow w;
    ASSERT_TRUE(w.active());
    auto *plain = new QSpinBox(w.first);
    w.first->layout()->addWidget(plain);
    QWidget other(&w.window, Qt::Window);
    auto *otherBox = new QSpinBox(&other);
    ui::SetNumberBox(otherBox, T("份数"));
    other.show();
    ui::DialogRecorder &boxes = w.boxes;

    EXPECT_TRUE(ui::ReadNumberBoxes(&w.window)); // nothing typed
    testsupport::TypeIntoBox(w.length, T("１．５"));
    testsupport::TypeIntoBox(otherBox, T("x"));
    EXPECT_TRUE(ui::ReadNumberBoxes(&w.window));
    EXPECT_EQ(w.length->value(), 1.5);
    EXPECT_EQ(EditOf(otherBox)->text(), T("x"));
    EXPECT_TRUE(boxes.Messages().empty());

    testsupport::TypeIntoBox(w.length, T("1.2.3"));
    EXPECT_FALSE(ui::ReadNumberBoxes(&w.window));
    EXPECT_EQ(boxes.MessageTexts(), QStringList{T("纸宽必须是不小于0的数字！")});
    EXPECT_EQ(w.length->value(), 1.5);
    EXPECT_EQ(EditOf(w.length)->text(), T("1.500 cm"));
    EXPECT_TRUE(ui::IsNumberBox(w.length));
    EXPECT_FALSE(ui::IsNumberBox(plain));
}
