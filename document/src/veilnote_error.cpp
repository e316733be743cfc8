#include "veilnote/document/veilnote_error.h"

namespace veilnote {

const char* VeilnoteError::what() const noexcept {
    switch (case_) {
    case wrongPassword:
        return "wrongPassword";
    case preV4:
        return "preV4";
    case postV5:
        return "postV5";
    case unknown:
        return "unknown";
    case fileExists:
        return "fileExists";
    case emptyPassword:
        return "emptyPassword";
    case dataDamaged:
        return "dataDamaged";
    }
    return "unknown";
}

const char* DocumentContentError::what() const noexcept {
    return case_ == invalidText ? "invalidText" : "outOfMemory";
}

} // namespace veilnote
