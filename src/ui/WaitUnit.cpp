/*
 * Shows progress in a small frameless window that stays on top. ShowWait sets the text, puts the
 * bar back to 0 and places the window; SetProgress then moves the bar until HideWait. Calling
 * ShowWait again while the window is visible changes the text and the bar but leaves the window
 * where it is.
 */
#include "ui/WaitUnit.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

TWaitForm::TWaitForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"WaitForm"_s);
    setFixedSize(344, 83);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    frame->setGeometry(0, 0, 344, 83);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(4);
    Label1 = new QLabel(frame);
    Label1->setObjectName(u"Label1"_s);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = new QLabel(u"Это может занять несколько секунд..."_s, frame);
    Label2->setObjectName(u"Label2"_s);
    ProgressBar1 = new QProgressBar(frame);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    ProgressBar1->setRange(0, 28);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(ProgressBar1);
}

void TWaitForm::ShowWait(const QString& text)
{
    Label1->setText(text);
    Label2->setText(u"Это может занять несколько секунд..."_s);
    ProgressBar1->setValue(0);
    if (!isVisible()) {
        const QWidget* anchor = parentWidget() ? parentWidget()->window() : nullptr;
        // Centred over the parent's top-level window when that is visible, otherwise on the
        // screen. The window's own centre is (171, 41), so an area centred at (500, 400) puts its
        // corner at (329, 359).
        const QRect area = anchor && anchor->isVisible() ? anchor->geometry() : screen()->availableGeometry();
        move(area.center() - rect().center());
        show();
        raise();
    }
}

void TWaitForm::SetProgress(int position)
{
    // QProgressBar ignores a value outside its range.
    ProgressBar1->setValue(position);
}

void TWaitForm::HideWait()
{
    hide();
}

} // namespace vedaris::ui
