#pragma once
// The routine a picker window calls with the picked row's fields as texts
// (编号, 名称, ...). Every picker of the base data (employees, departments,
// partners, companies and departments) takes one; what each text is, and how
// many there are, is said where the picker is published (basedata/).

#include <QStringList>

#include <functional>

using PickerCallback = std::function<void(const QStringList &texts)>;
