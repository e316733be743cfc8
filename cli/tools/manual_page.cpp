// Writes veilnote-cli's manual page from the text --help prints, so that the two never differ:
// a line at the margin is a section; in COMMANDS, OPTIONS and EXIT STATUS a line indented by four
// is an item, deeper lines its description; EXAMPLES stay as they are; elsewhere blank lines part
// paragraphs.
// Usage: manual_page VERSION DATE > veilnote-cli.1
#include "usage.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// roff's special characters: backslashes and minus signs, and a line starting with a control
// character.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

std::string trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first);
}

std::size_t indentOf(const std::string& line) {
    const auto first = line.find_first_not_of(' ');
    return first == std::string::npos ? 0 : first;
}

bool isItemSection(const std::string& section) {
    return section == "COMMANDS" || section == "OPTIONS" || section == "EXIT STATUS";
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: manual_page VERSION DATE\n", stderr);
        return 64;
    }
    std::printf(".TH VEILNOTE\\-CLI 1 \"%s\" \"Veilnote %s\" \"User Commands\"\n", argv[2],
                argv[1]);
    std::istringstream help(veilnote::cli::usageText());
    std::string line;
    std::string section;
    bool pendingParagraph = false;
    while (std::getline(help, line)) {
        if (line.empty()) {
            pendingParagraph = !section.empty();
            continue;
        }
        if (indentOf(line) == 0) {
            if (section == "EXAMPLES") {
                std::puts(".fi");
            }
            section = line;
            pendingParagraph = false;
            std::printf(".SH %s\n", section.c_str());
            if (section == "EXAMPLES") {
                std::puts(".nf");
            }
            continue;
        }
        const std::string text = trimmed(line);
        if (section == "EXAMPLES") {
            std::puts(escaped(text).c_str());
            continue;
        }
        if (section == "SYNOPSIS") {
            std::printf("%s\n.br\n", escaped(text).c_str());
            continue;
        }
        if (isItemSection(section) && indentOf(line) == 4) {
            std::puts(".TP");
            // An exit status and its meaning share the line: "0    success".
            const auto gap = section == "EXIT STATUS" ? text.find("  ") : std::string::npos;
            if (gap != std::string::npos) {
                std::printf(".B %s\n%s\n", escaped(text.substr(0, gap)).c_str(),
                            escaped(trimmed(text.substr(gap))).c_str());
            } else {
                std::printf(".B %s\n", escaped(text).c_str());
            }
            pendingParagraph = false;
            continue;
        }
        if (pendingParagraph) {
            std::puts(isItemSection(section) ? ".IP" : ".PP");
            pendingParagraph = false;
        }
        std::puts(escaped(text).c_str());
    }
    if (section == "EXAMPLES") {
        std::puts(".fi");
    }
    return 0;
}
