#pragma once
// The template file format: UTF-8 JSON kept under the template's ".grf" name,
//
//     {"format": "report-template", "version": 1, "title": ..., "page": {...},
//      "parameters": [...], "recordset": {...}, "reportHeader": {...},
//      "pageHeader": {...}, "detail": {"kind": "grid" | "form", ...},
//      "reportFooter": {...}, "pageFooter": {...}}
//
// A text without the format tag, with a version above kTemplateVersion, or
// with broken JSON is refused. The connection string is never part of it.

#include "components/report/reportmodel.h"

#include <QByteArray>
#include <QString>

namespace report {

inline constexpr int kTemplateVersion = 1;
inline constexpr const char *kTemplateFormatTag = "report-template";

QByteArray TemplateToJson(const ReportModel &model);
// False with a reason when the text is no template this program reads;
// `model` is only written on success.
bool TemplateFromJson(const QByteArray &json, ReportModel &model, QString *reason);

// The names of the box kinds in a template ("static", "field", "parameter",
// "memo"); an unknown name reads as a static box. The designer uses the same.
QString BoxKindName(BoxKind kind);
BoxKind BoxKindFromName(const QString &name);

} // namespace report
