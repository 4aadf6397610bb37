#pragma once
// Helpers of the report tests: a grid of texts, a preview catcher, a
// program folder of its own, and readers of laid-out pages.

#include "components/report/gridreport.h"
#include "components/report/layout.h"
#include "components/report/preview.h"
#include "components/report/report.h"

#include <QStringList>
#include <QTemporaryDir>

#include <set>
#include <vector>

namespace testsupport {

// A grid of texts: row 0 the titles.
class TableGrid : public report::GridSource {
public:
    TableGrid(const QStringList &titles, const QList<QStringList> &rows, int fixedCols = 0);

    int Rows() const override { return int(m_cells.size()); }
    int Cols() const override { return int(m_cells.front().size()); }
    int FixedCols() const override { return m_fixedCols; }
    bool ColHidden(int col) const override { return hiddenCols.count(col) > 0; }
    int ColWidth(int) const override { return 1500; }
    QString TextMatrix(int row, int col) const override { return m_cells[size_t(row)].value(col); }
    bool RowHidden(int row) const override { return hiddenRows.count(row) > 0; }
    int SelectedRows() const override { return int(selected.size()); }
    int SelectedRow(int index) const override { return selected[size_t(index)]; }

    std::set<int> hiddenCols;
    std::set<int> hiddenRows;
    std::vector<int> selected;

private:
    std::vector<QStringList> m_cells;
    int m_fixedCols;
};

// While it lives, previews are caught instead of shown.
class PreviewCatcher {
public:
    PreviewCatcher();
    ~PreviewCatcher();
    int count = 0;
    bool lastModal = false;
    std::vector<report::LaidOutPage> pages;

private:
    report::PreviewHook m_previous;
};

// A temporary program folder (VEDARUD_HOME) with the delivered templates
// copied into "Reports/".
class ProgramFolderWithTemplates {
public:
    ProgramFolderWithTemplates();
    ~ProgramFolderWithTemplates();
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString templatePath(const QString &name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome = false;
    bool m_ok = false;
};

// The texts of a page's text items, in order; only one band when given.
QStringList PageTexts(const report::LaidOutPage &page, const QString &band = QString());
// Text items of one band (and record, when not -1).
std::vector<report::PageItem> TextItems(const report::LaidOutPage &page, const QString &band,
                                        int record = -1);
// A report whose FetchRecord appends `records` over `fields` (all text).
void FillOnFetch(report::Report &report, const QStringList &fields,
                 const QList<QStringList> &records);
// A grid column over a field of the same name.
report::ColumnModel Column(const QString &name, double width, int align = 34);

} // namespace testsupport
