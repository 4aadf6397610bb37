// Exports of a report run: spreadsheet (.xlsx through libxlsxwriter) and PDF.

#include "components/base/databasefiles.h"
#include "components/report/layout.h"
#include "components/report/render.h"
#include "components/report/report.h"
#include "components/ui/desktop.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>

namespace report {

namespace {

struct ExportColumn {
    QString title;
    int field = -1;
    int type = FieldText;
    QString format;
    double width = 2.0;
};

std::vector<ExportColumn> ExportColumns(const ReportModel &model, const ReportRecordset &rs)
{
    std::vector<ExportColumn> out;
    QStringList names;
    for (int i = 0; i < rs.FieldCount(); ++i)
        names.append(rs.FieldName(i));
    if (model.detailKind == DetailKind::Grid) {
        for (const ColumnModel &c : EffectiveColumns(model, names)) {
            if (!c.visible)
                continue;
            const int field = rs.FieldIndex(c.field);
            out.push_back({c.title, field, field >= 0 ? rs.FieldType(field) : FieldText,
                           c.contentCell.format, c.width});
        }
    } else {
        for (int i = 0; i < rs.FieldCount(); ++i)
            out.push_back({rs.FieldName(i), i, rs.FieldType(i), QString(), 2.5});
    }
    return out;
}

// The lines of texts that head the first page of a grid report (its report
// header: title, subtitle, 制表人, 制作日期 ...), top to bottom,
// each line's texts left to right. Texts whose middles lie within another
// text's height are on one line.
std::vector<std::vector<const PageItem *>> HeadingLines(const LaidOutPage &page)
{
    std::vector<const PageItem *> texts;
    for (const PageItem &item : page.items)
            if (item.kind == PageItem::Kind::Text && item.band == QLatin1String("reportHeader")
                && !item.text.trimmed().isEmpty())
                texts.push_back(&item);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const PageItem *a, const PageItem *b) { return a->rect.top() < b->rect.top(); });
    std::vector<std::vector<const PageItem *>> lines;
    for (const PageItem *item : texts) {
        const double middle = item->rect.center().y();
        if (lines.empty() || middle > lines.back().front()->rect.bottom())
            lines.emplace_back();
        lines.back().push_back(item);
    }
    for (auto &line : lines)
        std::stable_sort(line.begin(), line.end(),
                         [](const PageItem *a, const PageItem *b) { return a->rect.left() < b->rect.left(); });
    return lines;
}

// Writes the heading lines into the first rows of the sheet, over the
// `width` columns of the list: a line of one text across all of them, the
// texts of a longer line from the first column to the last (as they stand on
// the page: left, middle, right). Returns the rows written.
lxw_row_t WriteHeadingLines(lxw_workbook *workbook, lxw_worksheet *sheet,
                            const std::vector<std::vector<const PageItem *>> &lines, size_t width)
{
    const lxw_col_t last = lxw_col_t(width > 0 ? width - 1 : 0);
    lxw_row_t row = 0;
    for (const std::vector<const PageItem *> &line : lines) {
        const size_t n = line.size();
        for (size_t i = 0; i < n; ++i) {
            const PageItem &item = *line[i];
            lxw_format *format = workbook_add_format(workbook);
            format_set_font_size(format, item.font.size);
            if (item.font.bold)
                format_set_bold(format);
            if (item.align & AlignCenter)
                format_set_align(format, LXW_ALIGN_CENTER);
            else if (item.align & AlignRight)
                format_set_align(format, LXW_ALIGN_RIGHT);
            const QByteArray text = item.text.toUtf8();
            if (n == 1) {
                if (last > 0)
                    worksheet_merge_range(sheet, row, 0, row, last, text.constData(), format);
                else
                    worksheet_write_string(sheet, row, 0, text.constData(), format);
                continue;
            }
            // First left, last right, the others spread between; never two
            // texts in one cell.
            lxw_col_t col = i == 0 ? 0 : i == n - 1 ? last : lxw_col_t(i * last / (n - 1));
            col = std::max(col, lxw_col_t(i));
            worksheet_write_string(sheet, row, col, text.constData(), format);
        }
        worksheet_set_row(sheet, row, std::max(15.0, line.front()->font.size * 1.6), nullptr);
        ++row;
    }
    return row;
}

bool WriteXlsx(const QString &path, const ReportModel &model, const ReportRecordset &rs,
               const LaidOutPage &headerPage)
{
    if (!base::DatabaseFileRefusal(path).isEmpty())
        return false;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new(file.constData());
    if (!workbook)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    const std::vector<ExportColumn> columns = ExportColumns(model, rs);
    // A list heads its rows as its pages do.
    const lxw_row_t heading = model.detailKind == DetailKind::Grid
                                  ? WriteHeadingLines(workbook, sheet, HeadingLines(headerPage), columns.size())
                                  : 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const lxw_col_t col = lxw_col_t(c);
        // About five characters to the centimetre.
        worksheet_set_column(sheet, col, col, std::max(6.0, columns[c].width * 5.0), nullptr);
        worksheet_write_string(sheet, heading, col, columns[c].title.toUtf8().constData(), nullptr);
    }
    for (int r = 0; r < rs.RecordCount(); ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const ExportColumn &column = columns[c];
            const QString value = rs.Value(r, column.field);
            const lxw_row_t row = heading + lxw_row_t(r + 1);
            const lxw_col_t col = lxw_col_t(c);
            if (column.type == FieldNumber && ui::IsNumberText(value)) {
                worksheet_write_number(sheet, row, col, value.trimmed().toDouble(), nullptr);
            } else {
                const QString shown = FormatValue(value, column.format);
                if (!shown.isEmpty())
                    worksheet_write_string(sheet, row, col, shown.toUtf8().constData(), nullptr);
            }
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

} // namespace

bool Report::ExportDirect(int type, const QString &fileName, bool showOptions, bool openFile)
{
    Q_UNUSED(showOptions); // no options dialog: the file is written as asked
    QString path = fileName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (type == 1 && path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        path += QLatin1Char('x');
    if (ui::RefuseDatabaseFile(path))
        return false;
    if (!Generate())
        return false;
    bool ok = false;
    if (type == 1) {
        // The heading as page 1 shows it, without laying out every page.
        const LaidOutPage header = HeaderPage();
        ok = WriteXlsx(path, m_model, m_detailGrid->Recordset(), header);
    } else if (type == 5) {
        ok = WritePdfFile(*PageSource(), path);
    }
    if (!ok) {
        ui::MsgBox(QStringLiteral("导出文件失败：") + path, QString(), ui::Icon::Warning);
        return false;
    }
    // A file that no program shows would otherwise land unseen.
    if (openFile && !ui::OpenWithDesktop(path))
        ui::MsgBox(QStringLiteral("文件已导出到：") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                   QString(), ui::Icon::Information);
    return true;
}

} // namespace report
