// veilnote-thumbnailer: the freedesktop thumbnailer for Veilnote documents.
// Usage: veilnote-thumbnailer -s SIZE INPUT OUTPUT
#include "thumbnail_provider.h"
#include "veilnote/os/process_hardening.h"
#include "veilnote/os/temporary_files.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// The largest size accepted. At four bytes a pixel, a square picture of this size already takes 64
// MiB.
constexpr int maximumSize = 4096;

// Returns the exit status for a bad command line, so callers can report and leave in one
// statement. Status 1 is kept for a thumbnail that failed.
int usage(const char* problem) {
    std::fprintf(stderr,
                 "veilnote-thumbnailer: %s\n"
                 "usage: veilnote-thumbnailer -s SIZE INPUT OUTPUT\n"
                 "Writes the thumbnail of a Veilnote document (the same picture for every\n"
                 "document; INPUT is never opened) as a PNG fitting SIZE x SIZE to OUTPUT.\n",
                 problem);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    // Both calls come before Qt starts and before an output file is written, so they cover the
    // whole run.
    veilnote::os::hardenProcess("veilnote-thumbnailer");
    veilnote::os::removeTemporariesOnSignals();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);

    // Zero means no size was given; the range check below then refuses it.
    int size = 0;
    QStringList paths;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("-s") || arg == QLatin1String("--size")) {
            if (i + 1 >= args.size()) {
                return usage("-s needs a size");
            }
            bool ok = false;
            // Stepping i consumes the value, so it is not read again as an option or path: "-s -5"
            // gives -5, which the range check refuses.
            size = args[++i].toInt(&ok);
            if (!ok) {
                return usage("the size must be a number");
            }
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            usage("help");
            return 0;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return usage("unknown option");
        } else {
            // A lone "-" also counts as a path.
            paths.append(arg);
        }
    }
    if (size <= 0 || size > maximumSize) {
        return usage("the size must be between 1 and 4096");
    }
    if (paths.size() != 2) {
        return usage("expected INPUT and OUTPUT");
    }

    // paths[0], the document, is deliberately left alone.
    const auto result = veilnote::ThumbnailProvider{}.provideThumbnail(size, paths[1]);
    if (!result.ok) {
        std::fprintf(stderr, "veilnote-thumbnailer: %s\n", qPrintable(result.error));
        return 1;
    }
    return 0;
}
