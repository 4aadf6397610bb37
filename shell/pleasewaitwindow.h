#pragma once
// The small "please wait" window shown while StockStatusWindow prepares its
// report; StockStatusWindow closes it (UnloadWindow("PleaseWaitWindow")).

#include <QWidget>

class PleaseWaitWindow : public QWidget {
    Q_OBJECT
public:
    explicit PleaseWaitWindow(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
