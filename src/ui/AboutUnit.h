#pragma once

#include <QDialog>

namespace vedaris::ui {

// The About box: shown at every start and from the Help menu; any click closes it.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

public slots:
    void FormClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vedaris::ui
