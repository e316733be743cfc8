// The streaming UTF-8 check must agree with the strict decoding the editor opens documents
// with: what the command line prints as a document's text is what the editor would show.
#include "utf8_validator.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringDecoder>

#include <random>

namespace veilnote {
namespace {

bool qtAccepts(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // decoded only when it becomes a string
    return !decoder.hasError();
}

// Fed in pieces of every size, so that characters are cut at every point.
bool validatorAccepts(const QByteArray& bytes, std::size_t piece) {
    Utf8Validator validator;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (std::size_t at = 0; at < static_cast<std::size_t>(bytes.size()); at += piece) {
        validator.feed(data + at, std::min(piece, static_cast<std::size_t>(bytes.size()) - at));
    }
    return validator.complete();
}

TEST(Utf8Validator, AgreesWithTheDocumentDecoding) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool text;
    } cases[] = {
        {"empty", "", true},
        {"ASCII", "plain text\n", true},
        {"two, three and four bytes",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x99\x82",
         true},
        {"byte order mark", "\xef\xbb\xbfx", true},
        {"largest scalar U+10FFFF", "\xf4\x8f\xbf\xbf", true},
        {"noncharacter U+FFFE", "\xef\xbf\xbe", true},
        {"lone continuation byte", "a\x80", false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"overlong four bytes", "\xf0\x80\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"cut off at the end", "ok \xe2\x82", false},
        {"invalid lead byte", "\xff", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qtAccepts(c.bytes), c.text) << c.name << " (the editor's decoding)";
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{64}}) {
            EXPECT_EQ(validatorAccepts(c.bytes, piece), c.text)
                << c.name << ", pieces of " << piece;
        }
    }
}

TEST(Utf8Validator, AgreesOnRandomBytes) {
    std::mt19937 generator(5);
    // Mostly text with damage here and there, so that both answers come up often.
    const QByteArray alphabet =
        "ab \xc3\xbc\xe2\x82\xac\xf0\x9f\x99\x82\x80\xbf\xc0\xed\xa0\xf4\x90";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    int texts = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        for (int i = length(generator); i > 0; --i) {
            bytes.append(alphabet[pick(generator)]);
        }
        const bool expected = qtAccepts(bytes);
        texts += expected ? 1 : 0;
        ASSERT_EQ(validatorAccepts(bytes, 1), expected) << bytes.toHex().toStdString();
        ASSERT_EQ(validatorAccepts(bytes, 5), expected) << bytes.toHex().toStdString();
    }
    EXPECT_GT(texts, 1000);
}

} // namespace
} // namespace veilnote
