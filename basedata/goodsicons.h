#pragma once
// The pictures of the goods window, drawn in code: the toolbar buttons (by
// caption) and the category tree (GoodsTreeIcons in goodsrecords.h).

#include <QIcon>
#include <QString>

namespace basedata {

// The picture of a toolbar button of the goods window, `size` pixels square;
// a null icon for a caption without one.
QIcon GoodsToolbarIcon(const QString &caption, int size = 24);

} // namespace basedata
