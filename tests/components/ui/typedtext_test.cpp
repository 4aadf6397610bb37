// The typed-text rule: a NUL character never stays in a field of a window
// (line edits, editable combo boxes, text boxes; fields made later get the
// rule when the window shows), and the input box never answers with one.
// Number and date boxes keep their own validation.

#include "components/ui/dialogrecorder.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberfield.h"
#include "components/ui/typedtext.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QTest>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QString WithNul(const char *before, const char *after)
{
    return QString::fromUtf8(before) + QChar(0) + QString::fromUtf8(after);
}

} // namespace

TEST(TypedText, EveryFieldOfAWindowDropsNul)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    auto *plain = new QPlainTextEdit(&window);
    auto *rich = new QTextEdit(&window);
    auto *spin = new QSpinBox(&window);
    auto *date = new QDateEdit(&window);
    auto *own = new QLineEdit(&window); // a field with its own validator keeps checking with it
    own->setValidator(new QDoubleValidator(0, 100, 2, own));
    for (QWidget *w : std::initializer_list<QWidget *>{edit, combo, plain, rich, spin, date, own})
        layout->addWidget(w);
    QLineEdit *spinEdit = spin->findChild<QLineEdit *>();
    QLineEdit *dateEdit = date->findChild<QLineEdit *>();
    const QValidator *spinValidator = spinEdit->validator();
    const QValidator *dateValidator = dateEdit->validator();
    ui::DropNulCharactersIn(&window);

    edit->setText(WithNul("O'Brien", " 送"));
    EXPECT_EQ(edit->text(), QString::fromUtf8("O'Brien 送"));
    combo->setEditText(WithNul("主", "仓"));
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("主仓"));
    plain->setPlainText(WithNul("第一行\n", "第二行"));
    EXPECT_EQ(plain->toPlainText(), QString::fromUtf8("第一行\n第二行"));
    rich->setPlainText(WithNul("备", "注"));
    EXPECT_EQ(rich->toPlainText(), QString::fromUtf8("备注"));
    own->setText(WithNul("12", ".5"));
    EXPECT_EQ(own->text(), QStringLiteral("12.5"));
    int pos = 0;
    QString typed = WithNul("1", "x");
    EXPECT_EQ(own->validator()->validate(typed, pos), QValidator::Invalid);
    EXPECT_EQ(typed, QStringLiteral("1x"));
    EXPECT_EQ(spinEdit->validator(), spinValidator);
    EXPECT_EQ(dateEdit->validator(), dateValidator);

    // A field made after the rule was applied gets it when the window shows.
    auto *later = new QLineEdit(&window);
    layout->addWidget(later);
    window.show();
    later->setText(WithNul("后", "来"));
    EXPECT_EQ(later->text(), QString::fromUtf8("后来"));
}

TEST(TypedText, TheInputBoxNeverAnswersWithNul)
{
    ui::DialogRecorder boxes;
    boxes.ExpectInput(WithNul("新", "分类"));
    const ui::InputAnswer answer = ui::InputBox(QStringLiteral("请输入新分类名称"), QStringLiteral("修改分类"));
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.text, QString::fromUtf8("新分类"));
}

// Number fields are refused in the field: the message names the field, the
// field keeps its text and gets the focus; an accepted number with more
// than 4 decimals shows what is stored, one typed in full width or with
// blanks around it its ASCII form; an empty field is a value only where one
// is needed.
TEST(TypedText, NumberFieldsAreReadOrRefusedInTheField)
{
    struct Case {
        const char *typed;
        base::NumberRule rule;
        bool emptyAllowed;
        const char *message; // nullptr: accepted
        const char *shown;   // the field afterwards
        const char *value;   // nullptr: no value
    };
    const Case cases[] = {
        {"", base::NumberRule::NotNegative, true, nullptr, "", nullptr},
        {"", base::NumberRule::AboveZero, false, "数量必须是大于0的数字！", "", nullptr},
        {"abc", base::NumberRule::NotNegative, true, "数量必须是不小于0的数字！", "abc", nullptr},
        {"-2", base::NumberRule::AboveZero, false, "数量必须是大于0的数字！", "-2", nullptr},
        {"12.34567", base::NumberRule::NotNegative, true, nullptr, "12.3457", "12.3457"},
        {" 7 ", base::NumberRule::NotNegative, true, nullptr, "7", "7"},
        {"　７．５　", base::NumberRule::NotNegative, true, nullptr, "7.5", "7.5"},
        {"1234567890123.4567", base::NumberRule::NotNegative, true,
         "数量不能超过99999999999.9999（整数最多11位，小数最多4位）！", "1234567890123.4567", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QWidget window;
        auto *field = new QLineEdit(QString::fromUtf8(c.typed), &window);
        window.show();
        ui::DialogRecorder boxes;
        if (c.message)
            boxes.ExpectMessage(QString::fromUtf8(c.message), ui::Answer::OK);
        const ui::NumberField read =
            ui::ReadNumberField(field, QStringLiteral("数量"), c.rule, c.emptyAllowed, &window);
        EXPECT_EQ(read.accepted, c.message == nullptr);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
        ASSERT_EQ(read.value.has_value(), c.value != nullptr);
        if (c.value)
            EXPECT_EQ(read.value->ToText(), QString::fromUtf8(c.value));
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
    }
}

// A number field checks what the user typed when the user leaves it (not
// when a message box or a pop-up takes the focus, nor for a text a program
// set): a refusal names the field, or its own text for nothing at all; an
// accepted number shows what will be stored. The save reads it again by the
// same rule.
TEST(TypedText, ANumberFieldChecksWhatWasTypedWhenItIsLeft)
{
    const ui::NumberInput lent{QStringLiteral("借用数量"), base::NumberRule::AboveZero, false,
                               QStringLiteral("借用数量为0,请重新设定!")};
    const auto leave = [](QLineEdit *field, Qt::FocusReason reason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(field, &out);
        QCoreApplication::processEvents();
    };
    struct Case {
        const char *typed;
        Qt::FocusReason reason;
        const char *message; // nullptr: no box
        ui::Icon icon;
        const char *shown;
    };
    const Case cases[] = {
        {"abc", Qt::TabFocusReason, "借用数量必须是大于0的数字！", ui::Icon::Information, "abc"},
        {"1,5", Qt::MouseFocusReason, "借用数量必须是大于0的数字！", ui::Icon::Information, "1,5"},
        {"0.00004", Qt::TabFocusReason, "借用数量为0,请重新设定!", ui::Icon::Warning, "0.00004"},
        {"-1", Qt::TabFocusReason, "借用数量为0,请重新设定!", ui::Icon::Warning, "-1"},
        {"1e20", Qt::TabFocusReason, "借用数量不能超过99999999999.9999（整数最多11位，小数最多4位）！",
         ui::Icon::Information, "1e20"},
        {"0.00005", Qt::TabFocusReason, nullptr, ui::Icon::None, "0.0001"},
        // A message box or a pop-up taking the focus: the field is left
        // later, and checked then.
        {"abc", Qt::ActiveWindowFocusReason, nullptr, ui::Icon::None, "abc"},
        {"abc", Qt::PopupFocusReason, nullptr, ui::Icon::None, "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(int(c.reason)));
        QWidget window;
        auto *field = new QLineEdit(&window);
        ui::SetNumberField(field, lent);
        window.show();
        ui::DialogRecorder boxes;
        if (c.message)
            boxes.ExpectMessage(QString::fromUtf8(c.message), ui::Answer::OK);
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        leave(field, c.reason);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
        if (c.message) {
            ASSERT_EQ(boxes.Messages().size(), 1u);
            EXPECT_EQ(boxes.Messages().front().request.icon, c.icon);
        }
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
        // Left once more without typing: nothing is said again, unless the
        // field was not left the first time.
        const bool notLeft = c.reason == Qt::ActiveWindowFocusReason || c.reason == Qt::PopupFocusReason;
        if (notLeft)
            boxes.ExpectMessage(QStringLiteral("借用数量必须是大于0的数字！"), ui::Answer::OK);
        leave(field, Qt::TabFocusReason);
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
    }

    // A text a program set is left to the save, which reads it by the
    // field's own rule.
    QWidget window;
    auto *field = new QLineEdit(&window);
    ui::SetNumberField(field, lent);
    auto *other = new QLineEdit(&window);
    window.show();
    ui::DialogRecorder boxes;
    field->setText(QStringLiteral("abc"));
    leave(field, Qt::TabFocusReason);
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
    boxes.ExpectMessage(QStringLiteral("借用数量必须是大于0的数字！"), ui::Answer::OK);
    EXPECT_FALSE(ui::ReadNumberField(field, &window).accepted);
    field->setText(QStringLiteral("2.00005"));
    const ui::NumberField read = ui::ReadNumberField(field, &window);
    ASSERT_TRUE(read.accepted && read.value);
    EXPECT_EQ(read.value->ToText(), QStringLiteral("2.0001"));
    EXPECT_EQ(field->text(), QStringLiteral("2.0001"));
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();

    // The door can be found on the field, and only there.
    ASSERT_TRUE(ui::NumberFieldInput(field).has_value());
    EXPECT_EQ(ui::NumberFieldInput(field)->name, QStringLiteral("借用数量"));
    EXPECT_FALSE(ui::NumberFieldInput(other).has_value());
    // A field that is no number field is read as none.
    EXPECT_FALSE(ui::ReadNumberField(other, &window).accepted);
}

// A save reads every number field of its window, in the order the focus
// moves through them (a page turned to front changes nothing), whatever
// page they lie on, and no field of another window: the
// first one refused is named and shown on its page; quietly, nothing is
// said or changed. A field read before it shows what is stored.
TEST(TypedText, ASaveReadsEveryNumberFieldOfItsWindowAndShowsTheRefusedOnesPage)
{
    const auto input = [](const char *name) {
        return ui::NumberInput{QString::fromUtf8(name), base::NumberRule::NotNegative, true, QString()};
    };
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *pages = new QTabWidget(&window);
    layout->addWidget(pages);
    auto *first = new QWidget;
    auto *second = new QWidget;
    pages->addTab(first, QStringLiteral("一"));
    pages->addTab(second, QStringLiteral("二"));
    auto *a = new QLineEdit(QStringLiteral("　１２　"), first);
    a->setObjectName(QStringLiteral("Edit_甲"));
    ui::SetNumberField(a, input("甲"));
    auto *b = new QLineEdit(QStringLiteral("1,5"), second);
    b->setObjectName(QStringLiteral("Edit_乙"));
    ui::SetNumberField(b, input("乙"));
    auto *plain = new QLineEdit(QStringLiteral("abc"), first); // no number field
    QWidget dialog(&window, Qt::Dialog);                        // another window
    auto *elsewhere = new QLineEdit(QStringLiteral("abc"), &dialog);
    ui::SetNumberField(elsewhere, input("丙"));
    window.show();
    pages->setCurrentWidget(second);
    pages->setCurrentWidget(first);
    ui::DialogRecorder boxes;

    const ui::NumberFieldsReading quiet(&window);
    EXPECT_FALSE(quiet.Accepted());
    EXPECT_EQ(quiet.refused, b);
    EXPECT_EQ(quiet.refusal.refusal, QStringLiteral("乙必须是不小于0的数字！"));
    EXPECT_EQ(a->text(), QStringLiteral("　１２　"));
    EXPECT_TRUE(boxes.Messages().empty());

    boxes.ExpectMessage(QStringLiteral("乙必须是不小于0的数字！"), ui::Answer::OK);
    EXPECT_FALSE(ui::ReadNumberFields(&window, &window).has_value());
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pages->currentWidget(), second);
    EXPECT_EQ(a->text(), QStringLiteral("12"));
    EXPECT_EQ(b->text(), QStringLiteral("1,5"));

    b->setText(QString());
    const std::optional<ui::NumberFields> read = ui::ReadNumberFields(&window, &window);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Fields(), (std::vector<const QLineEdit *>{a, b}));
    EXPECT_EQ(read->Value(QStringLiteral("Edit_甲")), base::Decimal::FromText(QStringLiteral("12")));
    EXPECT_EQ(read->Value(b), std::nullopt);
    EXPECT_EQ(plain->text(), QStringLiteral("abc"));
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();
}
