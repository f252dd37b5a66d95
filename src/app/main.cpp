#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Ведарис"));
    w.setCentralWidget(new QLabel(QStringLiteral("Ведарис")));
    w.resize(995, 531);
    w.show();
    return app.exec();
}
