// Veilnote: the editor of encrypted text documents.
#include "application/lock_triggers.h"
#include "application/typing_service.h"
#include "application/veilnote_app.h"
#include "common/secret_clipboard.h"
#include "document_window/document_prompts.h"
#include "document_window/document_window.h"
#include "tools_window/file_tool_commands.h"
#include "veilnote/derive/helper_deriver.h"
#include "veilnote/os/process_hardening.h"
#include "veilnote/os/temporary_files.h"
#include "veilnote/resources/string_table.h"
#include "veilnote/typing/session_desktop.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QSessionManager>
#include <QSettings>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long writing the recovery copies may take once an ending signal came.
constexpr unsigned endingSignalGraceSeconds = 5;

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Editor of encrypted text documents"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Documents to open"),
                                 QStringLiteral("[files...]"));
}

// --help and --version answer without connecting to a display.
bool asksForInformation(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" ||
            arg == "--version") {
            return true;
        }
    }
    return false;
}

void setIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Veilnote"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veilnote"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("veilnote.org"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEILNOTE_VERSION));
}

} // namespace

int main(int argc, char* argv[]) {
    veilnote::os::hardenProcess("veilnote");
    veilnote::os::removeTemporariesOnSignals();
    // Keys are derived in a process of their own, which a lock or Cancel ends at once; without
    // the program they are derived here, as the command line does (helperFault says which).
    veilnote::derive::useHelperProgram();
    QCommandLineParser parser;
    describe(parser);
    if (asksForInformation(argc, argv)) {
        QCoreApplication info(argc, argv);
        setIdentity();
        parser.process(info); // prints and exits
        return 0;
    }

    QApplication app(argc, argv);
    setIdentity();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.veilnote.Veilnote"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.veilnote.Veilnote.svg")));
    veilnote::installStringTable(app);
    parser.process(app);

    veilnote::DialogPrompts prompts;
    veilnote::DialogFileChooser fileChooser;
    veilnote::VeilnoteApp veilnote(prompts);
    veilnote.setFileChooser(&fileChooser);
    veilnote::TypingService typing(
        veilnote::typing::openSessionDesktop(QDBusConnection::sessionBus()));
    veilnote.setWindowSetup([&typing](veilnote::DocumentWindow& window) { typing.attach(window); });
    veilnote::LockTriggers lockTriggers(veilnote::idleLockTimeout(QSettings()),
                                        QDBusConnection::sessionBus(),
                                        QDBusConnection::systemBus());
    QObject::connect(&lockTriggers, &veilnote::LockTriggers::lockRequested, &veilnote,
                     &veilnote::VeilnoteApp::lockAll);
    QObject::connect(&veilnote, &veilnote::VeilnoteApp::readyToQuit, &app, &QCoreApplication::quit);
    // Logging out with unsaved changes asks, as Quit does, or cancels the logout.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &veilnote,
                     [&veilnote](QSessionManager& manager) {
                         const bool mayAsk = manager.allowsInteraction();
                         if (!veilnote.commitData(mayAsk)) {
                             manager.cancel();
                         }
                         if (mayAsk) {
                             manager.release();
                         }
                     });
    // A signal that ends the program (a logout that does not wait, kill) first has the recovery
    // copies of unsaved edits written; the event loop hears of it through a socket.
    int signalSocket[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0) {
        std::perror("veilnote: socketpair");
        return 1;
    }
    QSocketNotifier endingSignal(signalSocket[0], QSocketNotifier::Read);
    QObject::connect(&endingSignal, &QSocketNotifier::activated, &veilnote, [&] {
        unsigned char signalNumber = SIGTERM;
        if (::read(signalSocket[0], &signalNumber, 1) != 1) {
            signalNumber = SIGTERM;
        }
        veilnote.keepRecoveryCopies();
        veilnote::clearOwnClipboard();
        veilnote::os::endAsSignalled(signalNumber);
    });
    veilnote::os::deferEndingSignals(signalSocket[1], endingSignalGraceSeconds);
    // What was copied from a document does not outlive the application on the clipboard.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &veilnote::clearOwnClipboard);
    if (veilnote.start(parser.positionalArguments()) == 0) {
        return 1; // nothing could be opened; the user has been told why
    }
    return QApplication::exec();
}
