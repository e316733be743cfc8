/*
 * Gives an error's stored case as a string literal of the same name, so the pointer stays valid
 * after the error object is gone.
 */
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
    case notText:
        return "notText";
    case outOfMemory:
        return "outOfMemory";
    }
    // Reached when case_ matches no label; flowing off the end without a return would be undefined
    // behaviour.
    return "unknown";
}

} // namespace veilnote
