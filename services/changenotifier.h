#pragma once
// The one notification point of the program: what was changed in the
// database, told to every open window that shows it.
//
// A saver announces its change once its transaction is committed; a window
// that lists documents or base data subscribes while it lives and shows the
// change without the user signing in again. Three notices:
//  - documents changed: a document was saved, approved, rejected, deleted or
//    reversed (the inbox, its counter and the document lists follow);
//  - base data changed, with the table that was written ("资产来源",
//    "部门信息", "商品信息", "供应商信息" ...): trees and combo boxes listing
//    that table fill again;
//  - program ending: the program is about to leave its event loop (sign-in
//    again or exit); whoever holds objects past that releases them now.
//
// Notices are delivered at once, on the UI thread, in the order the
// subscriptions were made. The window the change was made in (`origin`)
// already shows it and is not told; its dialogs and the windows it opened
// are (they are windows of their own). A subscription ends with its
// receiver. A saver tells its change after it has shown it itself.
// Draws no window; it needs nothing but QtCore.

#include <QString>

#include <functional>

class QObject;

void NotifyDocumentsChanged(const QObject *origin = nullptr);
void NotifyBaseDataChanged(const QString &table, const QObject *origin = nullptr);
void NotifyProgramEnding();
// The whole database was replaced under the program (a restore on another
// workstation): every list follows, as after a change of documents and of
// each base table that windows list.
void NotifyDatabaseReplaced();

// `receiver` is told until it is destroyed; `handler` runs with it alive.
// A null receiver subscribes for the whole run (holders that are no
// QObject, such as a function's static state).
void OnDocumentsChanged(QObject *receiver, std::function<void()> handler);
void OnBaseDataChanged(QObject *receiver, std::function<void(const QString &table)> handler);
void OnProgramEnding(QObject *receiver, std::function<void()> handler);
