/*
 * Scans a cue once from left to right and feeds a Converter: what stands between '<' and '>' goes
 * in as a tag, the rest as text, with character references replaced first. The Converter appends
 * to one output string. A stack of open c spans tells it which closing tags have a font span to
 * end, and a flag set by an rt tag holds back text until that tag closes.
 */
#include "track/webvtt_text.h"

#include <cstring>
#include <vector>

namespace {

struct NamedColour {
    const char* name;
    const char* html;
};
const NamedColour kColours[] = {
    {"white", "#ffffff"},  {"lime", "#00ff00"},    {"cyan", "#00ffff"}, {"red", "#ff0000"},
    {"yellow", "#ffff00"}, {"magenta", "#ff00ff"}, {"blue", "#0000ff"}, {"black", "#000000"},
};

struct Reference {
    const char* name;
    const char* text;
};
const Reference kReferences[] = {
    {"&amp;", "&"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&nbsp;", "\xc2\xa0"},
    {"&lrm;", "\xe2\x80\x8e"},
    {"&rlm;", "\xe2\x80\x8f"},
};

// The colour a <c.class.class> tag's classes name; empty when none does.
const char* ClassColour(const std::string& tag) {
    // The first class that names a colour wins: in c.loud.red the name "loud" matches nothing and
    // "red" gives #ff0000.
    size_t at = tag.find('.');
    while (at != std::string::npos) {
        const size_t next = tag.find('.', at + 1);
        const std::string name =
            tag.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        for (const NamedColour& colour : kColours)
            if (name == colour.name) return colour.html;
        at = next;
    }
    return nullptr;
}

// The tag's name: what follows '<' or "</" up to '.', ' ' or the end.
std::string TagName(const std::string& tag) {
    const size_t begin = tag[0] == '/' ? 1 : 0;
    const size_t end = tag.find_first_of(". \t", begin);
    return tag.substr(begin, end == std::string::npos ? end : end - begin);
}

class Converter {
  public:
    void Tag(const std::string& tag) {
        if (tag.empty()) return;
        const bool closing = tag[0] == '/';
        const std::string name = TagName(tag);
        if (name == "i" || name == "b" || name == "u") {
            // The tag is rebuilt from its name alone, so b.loud comes out as a plain b tag.
            out_ += closing ? "</" + name + ">" : "<" + name + ">";
        } else if (name == "c") {
            ClassTag(closing, tag);
        } else if (name == "rt") {
            // Ruby text is an annotation above the base text: left out.
            inRubyText_ = !closing;
        }
    }
    void Text(const std::string& text) {
        if (!inRubyText_) out_ += text;
    }
    std::string Result() const { return out_; }

  private:
    void ClassTag(bool closing, const std::string& tag) {
        if (!closing) {
            const char* colour = ClassColour(tag);
            // Spans without a colour are pushed too, so that their closing tag does not end an
            // outer coloured span: a plain c inside c.red pops false and writes nothing, and the
            // next close pops true and ends the font.
            coloured_.push_back(colour != nullptr);
            if (colour) out_ += std::string("<font color=\"") + colour + "\">";
            return;
        }
        if (coloured_.empty()) return;
        if (coloured_.back()) out_ += "</font>";
        coloured_.pop_back();
    }

    std::string out_;
    std::vector<bool> coloured_;  // the open <c> spans, whether each has a colour
    bool inRubyText_ = false;
};

// The character reference at `at`, advancing past it; the '&' alone when
// it starts none.
std::string ReferenceAt(const std::string& text, size_t* at) {
    for (const Reference& reference : kReferences) {
        const size_t length = std::strlen(reference.name);
        // On a match the index is left on the closing ';', because the caller's loop adds one
        // more: for &amp; at 0 it becomes 4, then 5.
        if (text.compare(*at, length, reference.name) == 0) {
            *at += length - 1;
            return reference.text;
        }
    }
    return "&";
}

}  // namespace

std::string SrtTextFromWebVtt(const std::string& cueText) {
    Converter converter;
    for (size_t i = 0; i < cueText.size(); ++i) {
        const char c = cueText[i];
        if (c == '<') {
            const size_t end = cueText.find('>', i);
            // A '<' that is never closed drops itself and the rest of the cue.
            if (end == std::string::npos) break;
            converter.Tag(cueText.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '&') {
            converter.Text(ReferenceAt(cueText, &i));
        } else if (c != '\r') {
            converter.Text(std::string(1, c));
        }
    }
    return converter.Result();
}
