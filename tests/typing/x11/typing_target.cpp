// A small X11 client to type into: a text area that writes what it holds to a file after every
// change. Usage: typing_target OUTPUT_FILE [WM_CLASS]
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("typing target"));
    edit.resize(400, 300);
    // Written shortly after the last change rather than on each: a thousand keys must not
    // cost a thousand writes to disk.
    QTimer settle;
    settle.setSingleShot(true);
    settle.setInterval(30);
    QObject::connect(&settle, &QTimer::timeout, [&] {
        QSaveFile file(output);
        file.setDirectWriteFallback(false);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(edit.toPlainText().toUtf8());
            file.commit();
        }
    });
    QObject::connect(&edit, &QPlainTextEdit::textChanged, &settle,
                     static_cast<void (QTimer::*)()>(&QTimer::start));
    edit.show();
    edit.activateWindow();
    return QApplication::exec();
}
