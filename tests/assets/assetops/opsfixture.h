#pragma once
// The asset-operation tests' world: the asset register fixture
// (tests/assets/assetfixture.h) with the operation windows registered, a
// message recorder that answers OK boxes, and the windows opened the way the
// main window's openers open them (the target first).

#include "../assetfixture.h"
#include "assets/assetactiontargets.h"
#include "assets/assetoperationwindow.h"
#include "components/ui/dialogrecorder.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &texts, std::ostream *os)
{
    *os << '{';
    for (const QString &t : texts)
        *os << " \"" << t.toStdString() << '"';
    *os << " }";
}

namespace opstest {

using assets::AssetOperationKind;
using assets::AssetOperationWindow;

inline std::string S(const QString &s) { return s.toStdString(); }

class Ops : public assettest::AssetWorld {
public:
    explicit Ops(db::Dialect dialect);
    ~Ops();
    // Rows of a query on MainConnection ("a|b", NULL as "NULL").
    QStringList rows(const QString &sql);
    // Copies a delivered template (build's bin/Reports) into the program
    // folder's "Reports"; false when it is not delivered.
    bool copyTemplate(const QString &name);
    // PostgreSQL: makes every later commit of a transaction that inserted
    // into `table` fail (a deferred check that refuses at the commit).
    bool refuseCommitsAfterInsertInto(const QString &table);
    ui::DialogRecorder boxes;
};

// Writes the target of the kind and opens its window (modeless, shown).
QPointer<AssetOperationWindow> Open(AssetOperationKind kind, const QString &target,
                                    const QString &name = QString());
// The picker row of a kind's button (an empty row when there is none).
const assets::PickerRow &Picker(AssetOperationKind kind, const char *button);
// Clicks a button of a window by objectName; false when there is none.
bool Click(QWidget *window, const char *button);
// Lets closed windows go; true when `w` is gone.
bool Gone(const QPointer<AssetOperationWindow> &w);

} // namespace opstest
