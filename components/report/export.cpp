// Exports of a report run: spreadsheet (.xlsx through libxlsxwriter) and PDF.

#include "components/report/render.h"
#include "components/report/report.h"
#include "components/ui/desktop.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberformat.h"

#include <QFile>

#include <xlsxwriter.h>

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

bool WriteXlsx(const QString &path, const ReportModel &model, const ReportRecordset &rs)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new(file.constData());
    if (!workbook)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    const std::vector<ExportColumn> columns = ExportColumns(model, rs);
    for (size_t c = 0; c < columns.size(); ++c) {
        const lxw_col_t col = lxw_col_t(c);
        // About five characters to the centimetre.
        worksheet_set_column(sheet, col, col, std::max(6.0, columns[c].width * 5.0), nullptr);
        worksheet_write_string(sheet, 0, col, columns[c].title.toUtf8().constData(), nullptr);
    }
    for (int r = 0; r < rs.RecordCount(); ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const ExportColumn &column = columns[c];
            const QString value = rs.Value(r, column.field);
            const lxw_row_t row = lxw_row_t(r + 1);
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
    if (!Generate())
        return false;
    QString path = fileName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool ok = false;
    if (type == 1) {
        if (path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
            path += QLatin1Char('x');
        ok = WriteXlsx(path, m_model, m_detailGrid->Recordset());
    } else if (type == 5) {
        ok = WritePdfFile(*PageSource(), path);
    }
    if (!ok) {
        ui::MsgBox(QStringLiteral("导出文件失败：") + path, QString(), ui::Icon::Warning);
        return false;
    }
    if (openFile)
        ui::OpenWithDesktop(path);
    return true;
}

} // namespace report
