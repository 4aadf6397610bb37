#pragma once
// "showtime.ini" beside the program: the date of the last saved document,
// proposed again by the entry windows for the rest of that day.
//
//     [time]
//     Default=2024-03-08   ; the date of the last saved document
//     Today=2024-03-08     ; the workstation's date when it was saved

#include <QDate>
#include <QString>

class QDateTimeEdit;

inline constexpr const char *kShowTimeFileName = "showtime.ini";

// "showtime.ini" in the program folder.
QString ShowTimeFilePath();

// After a successful save: Default := the document's date, Today := today.
void RememberDocumentDate(const QDate &documentDate);

// When an entry window opens: when the file says the last document was saved
// today, the control gets that document's date; otherwise (saved on another
// day, or Default is not a "yyyy-MM-dd" date) the control keeps its own.
// A missing file counts as "saved today on today's date".
void RestoreDocumentDate(QDateTimeEdit *dateControl);
