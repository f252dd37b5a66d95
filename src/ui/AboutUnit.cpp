/*
 * Builds a fixed-size dialog from a painted banner, lines of text, a version label and an OK
 * button, and closes it with an accepted result on a mouse press almost anywhere. Presses on the
 * dialog itself arrive through its mouse handler, those on its labels through an event filter, and
 * the button through its click signal; all three end in the same slot.
 */
#include "ui/AboutUnit.h"

#include "ui/FormParts.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vedaris::ui {

namespace {

// Both texts are placed by shrinking the banner's rectangle: taking 14 from the bottom leaves a
// height of 76, so the large title centres on y = 38 instead of 45, and the small line rests 12
// pixels above the lower edge.
QPixmap Banner()
{
    QPixmap pm(420, 90);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 420, 90);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x5b, 0x9b, 0xd5));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(20, 0, 0, -14), Qt::AlignLeft | Qt::AlignVCenter, u"Ведарис"_s);
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(22, 0, 0, -12), Qt::AlignLeft | Qt::AlignBottom,
               u"Реестр выданных документов об образовании"_s);
    return pm;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"AboutForm"_s);
    setWindowTitle(u"О программе \"Ведарис\""_s);
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(this);
    banner->setObjectName(u"Image1"_s);
    banner->setPixmap(Banner());
    layout->addWidget(banner);

    const auto label = [&](const QString& name, const QString& text, bool bold) { AddLabel(layout, this, name, text, bold, true); };
    label(u"OrgLabel1"_s, u"Республиканский центр учета документов об образовании"_s, true);
    label(u"OrgLabel2"_s, u"Отдел информационных систем и банков данных"_s, true);
    label(u"PurposeLabel1"_s, u"Программа ведет реестр документов об образовании,"_s, false);
    label(u"PurposeLabel2"_s, u"выданных учреждением образования, проверяет каждую запись"_s, false);
    label(u"PurposeLabel3"_s, u"по справочникам, находит дубликаты и готовит файл обмена"_s, false);
    label(u"PurposeLabel4"_s, u"и статистический отчет для банка данных."_s, false);
    auto* line = new QFrame(this);
    line->setObjectName(u"Bevel1"_s);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* bottom = new QHBoxLayout;
    auto* version = new QLabel(u"версия от 01.10.2009"_s, this);
    version->setObjectName(u"VersionLabel"_s);
    bottom->addWidget(version);
    bottom->addStretch();
    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"OKButton"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TAboutForm::FormClick);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    // Only labels that exist by now are found, so one created after this loop would go without the
    // filter.
    for (QLabel* l : findChildren<QLabel*>())
        l->installEventFilter(this);
    // Comes last because the size hint is computed from the filled layout; the window flag alone
    // is a hint for Windows.
    setFixedSize(sizeHint());
}

void TAboutForm::FormClick()
{
    accept();
}

void TAboutForm::mousePressEvent(QMouseEvent*)
{
    FormClick();
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        FormClick();
        // Consumes the press, which could otherwise pass from the label up to the dialog and run
        // the slot a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vedaris::ui
