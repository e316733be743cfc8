// Prints the MIME type the shared-mime-info database gives each file name (by name only).
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QMimeDatabase database;
    for (int i = 1; i < argc; ++i) {
        std::printf("%s %s\n", argv[i],
                    qPrintable(database
                                   .mimeTypeForFile(QString::fromLocal8Bit(argv[i]),
                                                    QMimeDatabase::MatchExtension)
                                   .name()));
    }
    return 0;
}
