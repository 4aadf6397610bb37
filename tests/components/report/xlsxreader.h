#pragma once
// Reads the first sheet of an .xlsx file back (tests only): a small reader
// of the zip container and the sheet's XML, enough for what the exports write.

#include <QString>
#include <QVariant>

#include <vector>

namespace testsupport {

// Cells by row and column (0-based); a number cell is a double, a text
// cell a QString, a missing cell an invalid QVariant. Empty on failure.
std::vector<std::vector<QVariant>> ReadXlsxSheet(const QString &path, QString *error = nullptr);

} // namespace testsupport
