#pragma once
// The editor panels of the report designer: each one shows a part of the
// template model, writes it back on request and says when the user edited
// it. For the designer only.

#include "components/report/reportmodel.h"
#include "components/ui/numberfield.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <utility>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;

namespace report {

// A table of text cells with add and remove buttons. Columns marked as
// switches show check boxes and read "1" / "0". A typed NUL never reaches a
// cell.
class TableEditor : public QWidget {
    Q_OBJECT
public:
    TableEditor(const QStringList &titles, const QList<bool> &switches,
                const QStringList &newRow, QWidget *parent = nullptr);
    // Rows loaded here keep their position as a key, so a row can be matched
    // with what it was loaded from after rows were added or removed; added
    // rows have the key -1.
    void setRows(const QList<QStringList> &rows);
    QList<QStringList> rows() const;
    QList<int> keys() const;
    QTableWidget *table() const { return m_table; }
    // A column of named values: a cell shows the name of its value and is
    // edited by choosing a name; rows() gives the value. A value without a
    // name shows (and keeps) its own text.
    using Choices = QList<std::pair<QString, QString>>; // value, name
    void setChoices(int column, const Choices &choices);
    // A column of numbers: a typed text is kept only when `input` takes it
    // (its own range), else refused with the shared message.
    void setNumberColumn(int column, const ui::NumberInput &input);

Q_SIGNALS:
    void edited();

private:
    void appendRow(const QStringList &row, int key);
    // The columns as wide as their titles and texts (at least the default
    // width); an edited column only ever widens.
    void fitColumns();
    void widenColumn(int column);
    QTableWidget *m_table;
    QList<bool> m_switches;
    QStringList m_newRow;
    QHash<int, Choices> m_choices; // by column
};

// The alignments of boxes and cells by name: "左", "中", "右" (across
// alone, the text at the top), then "左上" ... "居中" ... "右下".
TableEditor::Choices AlignmentChoices();

class DesignerPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void load(const ReportModel &model) = 0;
    virtual void store(ReportModel &model) const = 0;

Q_SIGNALS:
    void edited();
};

class PagePanel : public DesignerPanel {
    Q_OBJECT
public:
    explicit PagePanel(QWidget *parent = nullptr);
    void load(const ReportModel &model) override;
    void store(ReportModel &model) const override;

private:
    QLineEdit *m_title;
    QDoubleSpinBox *m_width, *m_height, *m_left, *m_right, *m_top, *m_bottom;
    QComboBox *m_orientation;
};

class ParametersPanel : public DesignerPanel {
    Q_OBJECT
public:
    explicit ParametersPanel(QWidget *parent = nullptr);
    void load(const ReportModel &model) override;
    void store(ReportModel &model) const override;

private:
    TableEditor *m_table;
};

class DataPanel : public DesignerPanel {
    Q_OBJECT
public:
    explicit DataPanel(QWidget *parent = nullptr);
    void load(const ReportModel &model) override;
    void store(ReportModel &model) const override;

private:
    QPlainTextEdit *m_query;
    TableEditor *m_fields;
};

// One band: height, "every page" (report header only) and its boxes.
class BandPanel : public DesignerPanel {
    Q_OBJECT
public:
    BandPanel(BandModel ReportModel::*band, bool withRepeat, QWidget *parent = nullptr);
    void load(const ReportModel &model) override;
    void store(ReportModel &model) const override;

private:
    BandModel ReportModel::*m_band;
    QDoubleSpinBox *m_height;
    QCheckBox *m_repeat = nullptr;
    TableEditor *m_boxes;
    std::vector<BoxModel> m_loaded; // keeps what the table does not show
};

class DetailPanel : public DesignerPanel {
    Q_OBJECT
public:
    explicit DetailPanel(QWidget *parent = nullptr);
    void load(const ReportModel &model) override;
    void store(ReportModel &model) const override;

private:
    QComboBox *m_kind;
    TableEditor *m_columns;
    QSpinBox *m_borders, *m_adapt;
    QDoubleSpinBox *m_fontSize, *m_rowHeight, *m_titleHeight, *m_formHeight;
    QCheckBox *m_repeatTitles, *m_fitText, *m_newPage;
    TableEditor *m_formBoxes;
    std::vector<ColumnModel> m_loadedColumns;
    std::vector<BoxModel> m_loadedBoxes;
};

// Boxes as table rows and back (the designer's band and form tables).
QStringList BoxToRow(const BoxModel &box);
BoxModel BoxFromRow(const QStringList &row, const BoxModel &base);
QStringList BoxColumnTitles();

} // namespace report
