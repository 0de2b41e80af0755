// The program block: application object, main window, message loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lexitrak");
    QMainWindow window;
    window.setWindowTitle("Lexitrak");
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}
