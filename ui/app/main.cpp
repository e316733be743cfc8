// Veilnote: the editor of encrypted text documents.
#include "veilnote/resources/string_table.h"
#include "veilnote/ui/document_prompts.h"
#include "veilnote/ui/veilnote_app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

// Names the application, installs its strings, reads the command line, opens the given documents
// and runs the event loop, whose result becomes the exit code.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veilnote"));
    QApplication::setOrganizationDomain(QStringLiteral("veilnote.org"));
    QApplication::setApplicationVersion(QStringLiteral(VEILNOTE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.veilnote.Veilnote"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.veilnote.Veilnote.svg")));
    veilnote::installStringTable(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Editor of encrypted text documents"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Documents to open"),
                                 QStringLiteral("[files...]"));
    // Exits the process by itself after --help, --version or an unknown option, so what follows
    // runs only for a valid command line.
    parser.process(app);

    // Must stay declared before the object that is given it: locals are destroyed in reverse
    // order, so the prompts outlast it.
    veilnote::DialogPrompts prompts;
    veilnote::VeilnoteApp veilnote(prompts);
    if (veilnote.start(parser.positionalArguments()) == 0) {
        return 1; // nothing could be opened; the user has been told why
    }
    return QApplication::exec();
}
