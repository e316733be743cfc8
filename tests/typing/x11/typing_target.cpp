// A small X11 client to type into: a text area that writes what it holds to a file after every
// change. Usage: typing_target OUTPUT_FILE [WM_CLASS]
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("typing target"));
    edit.resize(400, 300);
    QObject::connect(&edit, &QPlainTextEdit::textChanged, [&] {
        QSaveFile file(output);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(edit.toPlainText().toUtf8());
            file.commit();
        }
    });
    edit.show();
    edit.activateWindow();
    return QApplication::exec();
}
