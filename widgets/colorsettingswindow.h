#pragma once
// ColorSettingsWindow "颜色设置" (视图 › 设置列表色彩 of AssetMainWindow):
// the four list colours of Config/Color in "config.dat", and the colours of
// the list it is opened with (the asset list, ListGridArgs).

#include "widgets/gridsetup.h"

#include <QColor>
#include <QDialog>
#include <QToolButton>

class QPushButton;

// A colour picker: a button showing its colour; a click opens the colour
// dialog.
class ColorPickerButton : public QToolButton {
    Q_OBJECT
public:
    explicit ColorPickerButton(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

private:
    void choose();
    QColor m_color;
};

inline constexpr const char *kColorsSavedText = "待审配色方案在应用程序重启后生效．";

class ColorSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit ColorSettingsWindow(const ListGridArgs &args = ListGridArgs(), QWidget *parent = nullptr);

    // Color_Font, Color_BG, Color_Alternate, Color_Select.
    ColorPickerButton *Picker(int index) const { return m_pickers[index]; }

    // Created: the four values of Config/Color (the defaults where missing).
    void LoadColorSettings();
    // 按钮3: the defaults into the pickers; nothing is saved.
    void ResetColorSettings();
    // 按钮2: the four writes, ListColors and the list's selection and
    // alternate colours, then "待审配色方案在应用程序重启后生效．" when all
    // four were stored, or a warning naming the file when one was not.
    void SaveColorSettings();

private:
    QPointer<grid::FlexGrid> m_list;
    ColorPickerButton *m_pickers[4] = {};
};
