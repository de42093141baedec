// The yardstick of start-up: the smallest Qt Widgets program with SQLite
// linked, one empty window as large as the program's.
#include <QApplication>
#include <QWidget>
#include <sqlite3.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setGeometry(192, 114, 397, 342);
    window.show();
    // Asking SQLite something keeps the library linked.
    return sqlite3_libversion_number() > 0 ? application.exec() : 1;
}
