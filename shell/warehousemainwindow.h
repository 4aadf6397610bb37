#pragma once
// The main window of the warehouse system ("vedaruD3.1"): a launcher with a
// title band, a strip of six drop-down labels, a navigation bar of six groups
// and a page of picture buttons per group. Every button and menu item opens a
// feature window through OpenFeatureWindow (services/openers.h), runs a report
// module or a small action. Closing the window ends the program.

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class SkinButton;
class StyledItemListView;

class WarehouseMainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 947;
    static constexpr int kDesignHeight = 635;

    explicit WarehouseMainWindow(QWidget *parent = nullptr);
    ~WarehouseMainWindow() override;

    // The hidden menus by name ("系统管理", "入库报表", "R流程管理", ...).
    QMenu *Menu(const QString &name) const;
    QTabWidget *Pages() const { return m_pages; }
    StyledItemListView *NavigationBar() const { return m_navigation; }

    // Left button down on the navigation bar at (x, y): the page of the
    // group hit; outside every group nothing changes.
    void SelectNavigationPage(int x, int y);
    // Pops the named menu at the control's bottom-left corner.
    void ShowAnchoredMenu(const QString &menuName, QWidget *control);
    // Re-lays the window for its client size.
    void LayoutWarehouseMainWindow();
    // The exit question; true when the user allowed the exit (the log row is
    // written and the program is ending).
    bool ConfirmExitWarehouseSystem();
    // A report module: the log row, then the module beside the program.
    void RunReportModule(const QString &eventText, const QString &moduleFile);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void InitWarehouseMainWindow();
    void BuildTitleBand();
    void BuildStrip();
    void BuildWarehouseNavigation();
    void BuildPages();
    void BuildMenus();
    void WireRoutes();
    void PaintWarehouseBackground();

    QMenu *newMenu(const QString &name);
    QMenu *subMenu(QMenu *menu, const QString &caption, bool hidden = false);
    QAction *item(QMenu *menu, const QString &caption, bool hidden = false);
    void addFlowItems(QMenu *menu);
    // Connects every named button or menu item to an action.
    void route(const QStringList &objectNames, const std::function<void()> &action);

    QWidget *m_titleBand = nullptr;      // Pic_标题头背景
    QLabel *m_logo = nullptr;            // 画板2
    QLabel *m_operatorCaption = nullptr; // Label_操作人员2
    QLabel *m_operator = nullptr;        // Label_操作人员
    QLabel *m_postCaption = nullptr;     // Label_职位2
    QLabel *m_post = nullptr;            // Label_职位
    SkinButton *m_workButton = nullptr;  // 图形按钮4
    SkinButton *m_skinButton = nullptr;  // 图形按钮1
    SkinButton *m_infoButton = nullptr;  // 图形按钮3
    QWidget *m_strip = nullptr;          // Pic_菜单
    QLabel *m_stripEnd = nullptr;        // 图片框8
    StyledItemListView *m_navigation = nullptr; // 分组栏目, WarehouseNavigationBar
    QWidget *m_navigationBuffer = nullptr;      // 缓冲画板
    QWidget *m_pagePanel = nullptr;      // 画板1
    QTabWidget *m_pages = nullptr;       // 选择夹1
    QHash<QString, QMenu *> m_menus;

    QPixmap m_backgroundPicture; // WarehouseBackgroundPicture
    QPixmap m_backgroundBuffer;  // WarehouseBackgroundBuffer
    bool m_firstShown = false;
    bool m_ending = false;

    friend class WarehousePagePanel;
};

// Registers "WarehouseMainWindow" (one instance) and "PleaseWaitWindow" with
// the window registry.
void RegisterWarehouseMainWindow();
