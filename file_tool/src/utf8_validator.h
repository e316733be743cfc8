// Checks that a byte stream is UTF-8 text, piece by piece, without holding any of it: the same
// rules as the strict decoding of documents (no overlong forms, no surrogates, nothing above
// U+10FFFF), so that what the command line prints as a document's text is exactly what the
// editor would open.
#pragma once

#include <cstddef>

namespace veilnote {

class Utf8Validator {
public:
    // False as soon as the bytes so far cannot be the start of UTF-8 text.
    bool feed(const unsigned char* data, std::size_t size) {
        for (std::size_t i = 0; i < size && valid_; ++i) {
            step(data[i]);
        }
        return valid_;
    }
    // The whole text was fed: valid, and no character cut off at the end.
    bool complete() const { return valid_ && needed_ == 0; }

private:
    void step(unsigned char byte) {
        if (needed_ > 0) {
            if (byte < lower_ || byte > upper_) {
                valid_ = false;
                return;
            }
            lower_ = 0x80;
            upper_ = 0xBF;
            --needed_;
            return;
        }
        if (byte < 0x80) {
            return;
        }
        // The first byte fixes the length and the range of the second byte.
        if (byte >= 0xC2 && byte <= 0xDF) {
            expect(1, 0x80, 0xBF);
        } else if (byte == 0xE0) {
            expect(2, 0xA0, 0xBF); // no overlong three-byte forms
        } else if (byte == 0xED) {
            expect(2, 0x80, 0x9F); // no surrogates
        } else if (byte >= 0xE1 && byte <= 0xEF) {
            expect(2, 0x80, 0xBF);
        } else if (byte == 0xF0) {
            expect(3, 0x90, 0xBF); // no overlong four-byte forms
        } else if (byte >= 0xF1 && byte <= 0xF3) {
            expect(3, 0x80, 0xBF);
        } else if (byte == 0xF4) {
            expect(3, 0x80, 0x8F); // nothing above U+10FFFF
        } else {
            valid_ = false;
        }
    }
    void expect(int needed, unsigned char lower, unsigned char upper) {
        needed_ = needed;
        lower_ = lower;
        upper_ = upper;
    }

    bool valid_ = true;
    int needed_ = 0;
    unsigned char lower_ = 0x80;
    unsigned char upper_ = 0xBF;
};

} // namespace veilnote
