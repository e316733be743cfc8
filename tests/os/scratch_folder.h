// A folder of a test's own below /tmp, removed with everything in it when the test ends.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace veilnote::test {

// Construction creates the folder under a name that mkdtemp makes unique, and the other methods
// build their paths on the name kept then. Copying is deleted because each object removes its
// folder when destroyed, and a copy would remove it twice.
class ScratchFolder {
public:
    ScratchFolder() {
        char name[] = "/tmp/veilnote-test-XXXXXX";
        if (::mkdtemp(name) != nullptr) {
            dir_ = name;
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        // The error_code overload reports failure without a filesystem exception, which must not
        // leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void put(const std::string& name, const std::string& text, mode_t mode = 0644) const {
        // The temporary stream closes at the end of this statement, so the text is written before
        // the mode changes. The chmod also makes the mode exact, whatever the umask.
        std::ofstream(path(name)) << text;
        ::chmod(path(name).c_str(), mode);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name));
        // A missing file thus differs from an empty one, which reads as "".
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
    }
    // The names in the folder, hidden ones included, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(dir_, ignored)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string dir_;
};

} // namespace veilnote::test
