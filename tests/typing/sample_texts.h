// Texts typed into real clients by the typing tests and the typing benchmark.
#pragma once

#include <QString>

namespace veilnote::typing::samples {

// `length` UTF-16 units of `piece` repeated, without a half of a surrogate pair at the end.
inline QString repeated(const QString& piece, qsizetype length) {
    QString text;
    while (text.size() < length) {
        text += piece;
    }
    text.truncate(length);
    if (text.back().isHighSurrogate()) {
        text.chop(1);
    }
    return text;
}

// 500 characters of everything a note holds: ASCII punctuation, Latin letters with and without
// a key of their own, a combining accent, CJK, an emoji outside the BMP, tabs and newlines.
inline QString mixedText() {
    return repeated(
        QString::fromUtf8("Hello, World! 0123456789 ~`!@#$%^&*()_+-=[]{}|;':\",./<>?\n"
                          "\u00c4\u00d6\u00dc \u00e4\u00f6\u00fc \u00df \u20ac \u00c9\u00e9\u00c8"
                          "\u00e8 \u0141\u0142 \u00c5\u00e5\t\u65e5\u672c\u8a9e \u4e2d\u6587 "
                          "\U0001F642 caf\u0065\u0301\n"),
        500);
}

// A thousand characters of a login form's sort, needing more keys than X11 has spare.
inline QString longText() {
    return repeated(
        QString::fromUtf8("Grüße, Łódź € 日本 🙂 user@example.org\tPässwörd-42!\n"),
        1000);
}

} // namespace veilnote::typing::samples
