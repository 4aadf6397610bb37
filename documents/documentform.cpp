#include "documents/documentform.h"

#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/numberformat.h"
#include "core/gridsetup.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString T(const char *utf8) { return QString::fromUtf8(utf8); }

constexpr int kFieldsPerRow = 3;

} // namespace

std::optional<NumberCell> NumberCellOf(const QString &title)
{
    if (title == QStringLiteral("数量"))
        return NumberCell::Quantity;
    if (title == QStringLiteral("单价"))
        return NumberCell::Price;
    return std::nullopt;
}

std::optional<double> NumberCellValue(NumberCell cell, const QString &text)
{
    bool ok = false;
    const double typed = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(typed))
        return std::nullopt;
    const double value = std::round(typed * 10000.0) / 10000.0;
    if (!db::WithinMoneyLimit(value))
        return std::nullopt;
    if (cell == NumberCell::Quantity ? !(value > 0) : !(value >= 0))
        return std::nullopt;
    return value == 0 ? 0.0 : value; // no "-0"
}

QString NumberCellRefusal(NumberCell cell)
{
    return cell == NumberCell::Quantity ? QStringLiteral("数量必须是大于0的数字！")
                                        : QStringLiteral("单价必须是不小于0的数字！");
}

QString EntryNumberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    const int integerDigits = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    QString text = QString::number(value, 'f', std::max(0, 15 - integerDigits));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

DocumentForm::DocumentForm(const QString &title, const QString &numberCaption, QWidget *parent) : QWidget(parent)
{
    setWindowFlag(Qt::Window);

    m_title = new QLabel(title, this);
    m_title->setObjectName(T("标签7"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_number = NewEdit(T("Edit_单号"));
    AddHeaderField(numberCaption, m_number);
    m_handler = NewEdit(T("Edit_经手人"), true);
    AddHeaderField(T("经手人："), m_handler);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(T("Time_日期"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    AddHeaderField(T("日  期："), m_date);
    m_remark = NewEdit(T("Edit_备注"));

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
}

QLineEdit *DocumentForm::NewEdit(const QString &objectName, bool readOnly)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(objectName);
    e->setReadOnly(readOnly);
    return e;
}

QComboBox *DocumentForm::NewCombo(const QString &objectName)
{
    auto *c = new QComboBox(this);
    c->setObjectName(objectName);
    c->setMinimumWidth(150);
    return c;
}

void DocumentForm::AddHeaderField(const QString &caption, QWidget *field) { m_fields.emplace_back(caption, field); }

void DocumentForm::AddCashFields(bool cashReadOnly)
{
    m_cash = NewEdit(T("Edit_现金付款"), cashReadOnly);
    AddHeaderField(T("现金付款："), m_cash);
    m_onAccount = NewEdit(T("Edit_记账"), true);
    AddHeaderField(T("记  账："), m_onAccount);
}

QPushButton *DocumentForm::AddButton(const QString &objectName, const QString &caption, std::function<void()> handler)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(objectName);
    b->setMinimumWidth(80);
    connect(b, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
    m_buttons->addWidget(b);
    return b;
}

void DocumentForm::AddButtonGap() { m_buttons->addStretch(1); }

void DocumentForm::LayOutForm(const QStringList &frames)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 6);
    body->setSpacing(6);
    body->addWidget(m_title);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(6);
    int index = 0;
    for (const auto &[caption, widget] : m_fields) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("Label_") + widget->objectName());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(widget);
        const int row = index / kFieldsPerRow;
        const int col = (index % kFieldsPerRow) * 2;
        form->addWidget(label, row, col);
        form->addWidget(widget, row, col + 1);
        ++index;
    }
    const int remarkRow = (index + kFieldsPerRow - 1) / kFieldsPerRow;
    auto *remarkLabel = new QLabel(T("备  注："), this);
    remarkLabel->setObjectName(T("Label_Edit_备注"));
    remarkLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    remarkLabel->setBuddy(m_remark);
    form->addWidget(remarkLabel, remarkRow, 0);
    form->addWidget(m_remark, remarkRow, 1, 1, kFieldsPerRow * 2 - 1);
    for (int c = 0; c < kFieldsPerRow; ++c)
        form->setColumnStretch(c * 2 + 1, 1);
    body->addLayout(form);

    for (const QString &name : frames) {
        auto *frame = new QFrame(this);
        frame->setObjectName(name);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setMinimumHeight(220 / int(frames.size()));
        body->addWidget(frame, 1);
        auto *g = new grid::FlexGrid(frame);
        g->setObjectName(m_grids.empty() ? T("DocumentGrid") : T("DocumentGrid") + QString::number(m_grids.size() + 1));
        SetUpGrid(frame, *g, frame, 0);
        m_gridFrames.push_back(frame);
        m_grids.push_back(g);
    }

    body->addLayout(m_buttons);
    outer->addLayout(body, 1);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(T("状态条1"));
    m_statusBar->setSizeGripEnabled(false);
    for (int part = 0; part < 2; ++part) {
        m_statusParts[part] = new QLabel(this);
        m_statusParts[part]->setObjectName(T("状态条1_") + QString::number(part));
        m_statusParts[part]->setMinimumWidth(200);
        m_statusBar->addWidget(m_statusParts[part], part);
    }
    outer->addWidget(m_statusBar);

    resize(780, 540);
}

// ---------------------------------------------------------------- grid cells

int DocumentForm::ColumnByTitle(const QString &title, int gridIndex) const
{
    if (gridIndex < 0 || size_t(gridIndex) >= m_grids.size())
        return -1;
    const grid::FlexGrid *g = m_grids[size_t(gridIndex)];
    for (int c = 0; c < g->Cols(); ++c)
        if (g->TextMatrix(0, c) == title)
            return c;
    return -1;
}

QString DocumentForm::cell(int row, const QString &title, int gridIndex) const
{
    const int col = ColumnByTitle(title, gridIndex);
    return col < 0 ? QString() : m_grids[size_t(gridIndex)]->TextMatrix(row, col);
}

void DocumentForm::setCell(int row, const QString &title, const QString &text, int gridIndex)
{
    const int col = ColumnByTitle(title, gridIndex);
    if (col >= 0)
        m_grids[size_t(gridIndex)]->TextMatrix(row, col, text);
}

void DocumentForm::autoSize(const QString &title, int gridIndex)
{
    const int col = ColumnByTitle(title, gridIndex);
    if (col >= 0 && !m_grids[size_t(gridIndex)]->ColHidden(col))
        m_grids[size_t(gridIndex)]->AutoSize(col);
}

// ---------------------------------------------------------------- totals

GridTotals DocumentForm::SumDocumentGrid() const
{
    GridTotals totals;
    const grid::FlexGrid *g = documentGrid();
    if (!g)
        return totals;
    const int quantityCol = ColumnByTitle(T("数量"));
    const int amountCol = ColumnByTitle(T("金额"));
    for (int r = 1; r < g->Rows(); ++r) {
        if (quantityCol >= 0)
            totals.quantity += db::ToNumber(g->TextMatrix(r, quantityCol));
        if (amountCol >= 0)
            totals.amount += db::ToNumber(g->TextMatrix(r, amountCol));
    }
    return totals;
}

void DocumentForm::RecalcGridTotals()
{
    const GridTotals totals = SumDocumentGrid();
    if (m_onAccount && m_cash)
        m_onAccount->setText(EntryNumberText(totals.amount - db::ToNumber(m_cash->text())));
    m_statusParts[0]->setText(T("数量：") + EntryNumberText(totals.quantity));
    m_statusParts[1]->setText(T("金额：") + ui::FormatNumber(EntryNumberText(totals.amount), QStringLiteral("0#.##")));
}

QString DocumentForm::statusText(int panel) const
{
    return panel >= 0 && panel < 2 && m_statusParts[panel] ? m_statusParts[panel]->text() : QString();
}

// ---------------------------------------------------------------- print

void DocumentForm::PrintDocumentGrid(const QString &title)
{
    if (grid::FlexGrid *g = documentGrid())
        ExportGridReport(*g, title, QString(), false, true);
}
