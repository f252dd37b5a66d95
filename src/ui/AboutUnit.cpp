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

namespace vedaris::ui {

namespace {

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
    p.drawText(pm.rect().adjusted(20, 0, 0, -14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ведарис"));
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(22, 0, 0, -12), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Реестр выданных документов об образовании"));
    return pm;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе \"Ведарис\""));
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setPixmap(Banner());
    layout->addWidget(banner);

    const auto label = [&](const QString& name, const QString& text, bool bold) { AddLabel(layout, this, name, text, bold, true); };
    label(QStringLiteral("OrgLabel1"), QStringLiteral("Республиканский центр учета документов об образовании"), true);
    label(QStringLiteral("OrgLabel2"), QStringLiteral("Отдел информационных систем и банков данных"), true);
    label(QStringLiteral("PurposeLabel1"), QStringLiteral("Программа ведет реестр документов об образовании,"), false);
    label(QStringLiteral("PurposeLabel2"), QStringLiteral("выданных учреждением образования, проверяет каждую запись"), false);
    label(QStringLiteral("PurposeLabel3"), QStringLiteral("по справочникам, находит дубликаты и готовит файл обмена"), false);
    label(QStringLiteral("PurposeLabel4"), QStringLiteral("и статистический отчет для банка данных."), false);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* bottom = new QHBoxLayout;
    auto* version = new QLabel(QStringLiteral("версия от 01.10.2009"), this);
    version->setObjectName(QStringLiteral("VersionLabel"));
    bottom->addWidget(version);
    bottom->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TAboutForm::FormClick);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    for (QLabel* l : findChildren<QLabel*>())
        l->installEventFilter(this);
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
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vedaris::ui
