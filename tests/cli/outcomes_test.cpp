// One refused container, every surface: the buffer interface, the stream, the document's
// password sheet, the file tool's password window and veilnote-cli must tell the user the same
// thing about it. The containers are real ones, made by the engine or sealed with plain OpenSSL.
#include "qt_containers.h"
#include "veilnote/core/secret_stream.h"
#include "veilnote/document/password_sheet.h"
#include "veilnote/file_tool/password_modal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <sstream>

namespace veilnote {
namespace {

QByteArray sealedAsVersion(std::uint8_t version, const char* password = "pw") {
    return test::toQByteArray(
        test::seal(version, test::innerFor(test::bytesOf("text"), 1).serialize(), password, true));
}

struct Seen {
    std::int32_t bufferStatus = -1;
    std::optional<DecryptStatus> streamStatus; // nothing: the stream raised a ContainerError
    QString sheet;
    QString window;
    int cliExit = -1;
    QString cli;
};

Seen seenFor(const QByteArray& container, const char* password) {
    Seen seen;
    std::size_t length = 0;
    std::free(decryptFromBuffer(reinterpret_cast<const unsigned char*>(container.constData()),
                                static_cast<std::size_t>(container.size()), password,
                                &seen.bufferStatus, &length));

    std::istringstream in(container.toStdString());
    std::string payload;
    try {
        seen.streamStatus = decryptStream(in, payload, password);
    } catch (const ContainerError&) {
        seen.streamStatus.reset();
    }

    VeilnoteDocument document = VeilnoteDocument::fromFileContents(container);
    bool unlocked = false;
    PasswordSheetLogic sheet(
        Binding<VeilnoteDocument>([&] { return document; },
                                  [&](VeilnoteDocument d) { document = std::move(d); }),
        Binding<bool>([&] { return unlocked; }, [&](bool v) { unlocked = v; }), false,
        {[] {},
         [] {
         }});
    sheet.password = QString::fromUtf8(password);
    sheet.submit();
    seen.sheet = sheet.message;

    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("letter.txt.sdat"));
    QFile file(input);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(container) == container.size());
    file.close();
    PasswordModalLogic window(false, input, [] {});
    window.password = QString::fromUtf8(password);
    const std::optional<FileJob> job = window.submit();
    EXPECT_TRUE(job.has_value());
    if (job) {
        window.complete(runFileJob(*job));
    }
    seen.window = window.message;

    QProcess cli;
    cli.start(QStringLiteral(VEILNOTE_CLI), {QStringLiteral("--password-fd"), QStringLiteral("0"),
                                             QStringLiteral("decrypt"), input});
    cli.write(QByteArray(password) + '\n');
    cli.closeWriteChannel();
    EXPECT_TRUE(cli.waitForFinished(60000));
    seen.cliExit = cli.exitCode();
    seen.cli = QString::fromUtf8(cli.readAllStandardError()).trimmed();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("letter.txt"))));
    return seen;
}

struct Case {
    const char* name;
    QByteArray container;
    const char* password;
    std::int32_t bufferStatus;
    std::optional<DecryptStatus> streamStatus;
    const char* sheet; // the message keys, as the windows show them without a translation
    const char* window;
    int cliExit;
    const char* cli;
};

TEST(Outcomes, ARefusedContainerReadsTheSameOnEverySurface) {
    const char* const wrongOrDamaged = "veilnote-cli: Wrong password or damaged file.";
    const Case cases[] = {
        // Sealed with a fixed salt: under a wrong key the last block's padding fails, and the
        // user learns no more than for a damaged file.
        {"wrong password", sealedAsVersion(5, "right"), "wrong", statusError, std::nullopt,
         "wrong password or file corrupted unknown", "wrong password or damaged file", 1,
         wrongOrDamaged},
        {"digest mismatch", test::badDigestContainer("pw"), "pw", statusMismatch, statusMismatch,
         "wrong password", "wrong password", 1, wrongOrDamaged},
        {"damaged padding", test::badPaddingContainer(), "pw", statusError, std::nullopt,
         "wrong password or file corrupted unknown", "wrong password or damaged file", 1,
         wrongOrDamaged},
        {"version 3", sealedAsVersion(3), "pw", statusTooOld, statusTooOld, "file version too old",
         "file version too old", 2,
         "veilnote-cli: This file was written by an older version and cannot be opened."},
        {"version 6", sealedAsVersion(6), "pw", statusTooNew, statusTooNew, "file version too new",
         "file version too new", 3,
         "veilnote-cli: This file was written by a newer version and cannot be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen seen = seenFor(c.container, c.password);
        EXPECT_EQ(seen.bufferStatus, c.bufferStatus);
        EXPECT_EQ(seen.streamStatus, c.streamStatus);
        EXPECT_EQ(seen.sheet.toStdString(), c.sheet);
        EXPECT_EQ(seen.window.toStdString(), c.window);
        EXPECT_EQ(seen.cliExit, c.cliExit);
        EXPECT_EQ(seen.cli.toStdString(), c.cli);
    }
}

} // namespace
} // namespace veilnote
