#pragma once
// Deleting and reversing a stored document from the document browser
// (删除单据, 单据反冲): the permission (95, 94), the question, the procedure
// in a transaction of MainConnection, and the outcome. `number` is the
// 编号 of the browser's current row; empty when no row is selected, and
// then nothing happens after the permission check. A failure is rolled
// back before its message shows, so no lock is held while the user reads
// it. Neither writes a log line.
//
// A document deleted or reversed is told to every open list (documents
// changed, services/changenotifier.h). `shown`, when given, is the acting
// window's own showing of the change (its row changed in place): it runs
// once the change is committed, before the others are told and before the
// message, and the notice then skips `parent`, the window that acted.
//
// Both return true when the document was deleted or reversed.

#include <QString>

#include <functional>

class QWidget;

bool DeleteDocument(const QString &number, QWidget *parent = nullptr, const std::function<void()> &shown = {});
bool ReverseDocument(const QString &number, QWidget *parent = nullptr, const std::function<void()> &shown = {});
