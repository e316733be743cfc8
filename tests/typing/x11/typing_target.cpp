// A small client to type into: a text area that writes what it holds to a file after every
// change, and says whether it has the keyboard. On Wayland it can pass for another application (a
// browser, say) by its app_id. Usage: typing_target OUTPUT_FILE [APP_ID]
// With TYPING_TARGET_KEY_DELAY_MS set, under X11 it stands for a client far behind on a loaded
// machine: it sleeps that long before it handles each key press, before even looking the key up.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTimer>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// A key's repeat is the desktop's own doing: on a loaded test machine a release can come later
// than the repeat delay, and the desktop then repeats a key that was pressed once. What was sent
// is what the tests compare, so repeats are left out (and counted on stderr).
class DropKeyRepeats : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            std::fprintf(stderr, "typing_target: left out a key repeat\n");
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Runs before Qt's own handling of each X event, where the key's symbol is looked up.
class SlowKeys : public QAbstractNativeEventFilter {
public:
    explicit SlowKeys(int delayMs) : delay_(delayMs) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_PRESS) {
            std::this_thread::sleep_for(delay_);
        }
        return false;
    }

private:
    std::chrono::milliseconds delay_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    DropKeyRepeats dropKeyRepeats;
    app.installEventFilter(&dropKeyRepeats);
    SlowKeys slowKeys(qEnvironmentVariableIntValue("TYPING_TARGET_KEY_DELAY_MS"));
    if (qEnvironmentVariableIsSet("TYPING_TARGET_KEY_DELAY_MS")) {
        app.installNativeEventFilter(&slowKeys);
    }
    if (argc < 2) {
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    if (argc > 2) {
        QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[2]));
    }
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("typing target"));
    edit.resize(400, 300);
    // Written shortly after a change rather than on each: a thousand keys must not cost a
    // thousand writes to disk. The timer is not restarted by later changes, so a long text
    // shows on disk as it comes in.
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
    QObject::connect(&edit, &QPlainTextEdit::textChanged, &settle, [&settle] {
        if (!settle.isActive()) {
            settle.start();
        }
    });
    // Where the desktop does not say which window has the keyboard (GNOME lists no windows), the
    // target says it itself: a file beside the output exists while it has the keyboard.
    const QString keyboardMarker = output + QStringLiteral(".keyboard");
    QObject::connect(&app, &QGuiApplication::applicationStateChanged,
                     [&keyboardMarker](Qt::ApplicationState state) {
                         QFile marker(keyboardMarker);
                         if (state == Qt::ApplicationActive) {
                             if (!marker.open(QIODevice::WriteOnly)) {
                                 std::fprintf(stderr, "typing_target: cannot write %s\n",
                                              qPrintable(keyboardMarker));
                             }
                         } else {
                             QFile::remove(keyboardMarker);
                         }
                     });
    edit.show();
    edit.activateWindow();
    return QApplication::exec();
}
