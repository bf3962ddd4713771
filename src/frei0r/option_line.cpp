/*
 * Splits the whole line into words first and then reads the words strictly in pairs, so a quoting
 * error anywhere is reported before a single option is looked at. Both steps build their result in
 * local variables, so a throw hands the caller nothing partial.
 */
#include "frei0r/option_line.h"

#include <vector>

#include "host/run/host_error.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        if (IsBlank(line[at])) {
            ++at;
            continue;
        }
        // Quoted and bare pieces that touch join into one word: a'b c'd gives the single word "ab
        // cd". A pair of quotes with nothing inside gives an empty word, which is kept and can
        // serve as a value.
        std::string word;
        while (at < line.size() && !IsBlank(line[at])) {
            const char c = line[at++];
            // A backslash that ends the line has nothing to keep and is added as itself further
            // down.
            if (c == '\\' && at < line.size()) {
                word += line[at++];
            } else if (c == '\'' || c == '"') {
                bool closed = false;
                while (at < line.size()) {
                    const char inner = line[at++];
                    if (inner == c) {
                        closed = true;
                        break;
                    }
                    if (c == '"' && inner == '\\' && at < line.size() &&
                        (line[at] == '"' || line[at] == '\\'))
                        word += line[at++];
                    else
                        word += inner;
                }
                if (!closed)
                    throw HostError(std::string("the option line has an unclosed ") +
                                    (c == '"' ? "double" : "single") + " quote");
            } else {
                word += c;
            }
        }
        words.push_back(word);
    }
    return words;
}

}  // namespace

PluginOptionList ParseOptionLine(const std::string& line) {
    const std::vector<std::string> words = SplitWords(line);
    PluginOptionList options;
    for (size_t i = 0; i < words.size(); i += 2) {
        const std::string& word = words[i];
        // The length test also refuses a lone "-", which would leave an empty option name.
        if (word.size() < 2 || word[0] != '-')
            throw HostError("the option line wants options such as -fh 40; '" + word +
                            "' is not one");
        if (i + 1 == words.size()) throw HostError(word + " has no value in the option line");
        options.emplace_back(word.substr(1), words[i + 1]);
    }
    return options;
}
