/*
 * Turns the bytes of a web page into CP932 strings that callers can read without the parse tree.
 * Parse settles the encoding, converts the page to UTF-8 and lets gumbo build the tree. One walk
 * over that tree collects the title, the forms and their controls; each control is then given to a
 * form, and the head and body are written back out as HTML. The tree lives only inside Parse, so
 * whatever a caller needs later must be copied into the document there. FormValue searches those
 * copies.
 */
#include "platform/HtmlDocument.h"

#include <gumbo.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/Cp932.h"

namespace {

// Only A to Z change. Bytes from 0x80 up pass through, so multi-byte text is not damaged and the
// locale plays no part.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The value after "charset" in a Content-Type value or a meta tag, or "".
std::string CharsetParameter(std::string_view text) {
    std::string lower = Lower(text);
    // An occurrence without "=" or with an empty value does not end the search; the next one is
    // tried. "text/html; charset=Shift_JIS" gives "shift_jis", since the copy searched is already
    // in lower case.
    for (size_t at = lower.find("charset"); at != std::string::npos; at = lower.find("charset", at + 1)) {
        size_t p = at + 7;
        while (p < lower.size() && IsSpace(lower[p])) ++p;
        if (p >= lower.size() || lower[p] != '=') continue;
        ++p;
        while (p < lower.size() && IsSpace(lower[p])) ++p;
        // Zero stands for an unquoted value.
        char quote = p < lower.size() && (lower[p] == '"' || lower[p] == '\'') ? lower[p] : 0;
        if (quote) ++p;
        size_t end = p;
        // The value ends at white space, at either quote mark and at "/", quoted or not, so
        // charset=utf-8/> gives "utf-8".
        while (end < lower.size() && lower[end] != quote && !IsSpace(lower[end]) && lower[end] != ';' &&
               lower[end] != '>' && lower[end] != '"' && lower[end] != '\'' && lower[end] != '/')
            ++end;
        if (end > p) return lower.substr(p, end - p);
    }
    return {};
}

// The charset named by a meta tag in the first 1024 bytes, as a browser's prescan finds it.
std::string MetaCharset(std::string_view bytes) {
    // substr shortens the count for a page of fewer than 1024 bytes, so short and empty pages need
    // no check.
    std::string head = Lower(bytes.substr(0, 1024));
    for (size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
        // A tag cut off by the 1024-byte limit has no ">"; the rest of the head is then searched
        // as its text.
        size_t end = head.find('>', at);
        std::string label = CharsetParameter(std::string_view(head).substr(at, end == std::string::npos ? head.npos : end - at));
        // A label that maps to no known encoding is passed over, so a later meta tag can still
        // decide. The label is returned as found, and Parse maps it once more.
        if (!THtmlDocument::EncodingOfLabel(label).empty()) return label;
    }
    return {};
}

// Tells UTF-8 from other encodings by the pattern of lead and continuation bytes. The bytes E3 81
// 82 pass: E3 >> 4 is 14, so two continuation bytes must follow, and they do. The bytes 82 A0 fail
// at once, because 82 fits no lead pattern and gives length 0. Empty input and plain ASCII pass.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A sequence cut short by the end of the input fails here, before the loop below could
        // read past it.
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += len;
    }
    return true;
}

// These elements have no end tag. Serialize stops after their start tag and looks for no children.
bool IsVoid(GumboTag t) {
    switch (t) {
    case GUMBO_TAG_AREA: case GUMBO_TAG_BASE: case GUMBO_TAG_BASEFONT: case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BR: case GUMBO_TAG_COL: case GUMBO_TAG_EMBED: case GUMBO_TAG_FRAME:
    case GUMBO_TAG_HR: case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK: case GUMBO_TAG_META: case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK: case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

// Text in these elements is written as it stands (scripting is on, as in the browser).
bool IsRawTextParent(const GumboNode* parent) {
    if (!parent || (parent->type != GUMBO_NODE_ELEMENT && parent->type != GUMBO_NODE_TEMPLATE)) return false;
    // Only the HTML elements hold raw text; the text of a style or script inside SVG is escaped
    // like any other.
    if (parent->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
    switch (parent->v.element.tag) {
    case GUMBO_TAG_STYLE: case GUMBO_TAG_SCRIPT: case GUMBO_TAG_XMP: case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED: case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_PLAINTEXT: case GUMBO_TAG_NOSCRIPT:
        return true;
    default:
        return false;
    }
}

// Gives the name to write in the tags. SVG names come first because they need their mixed case
// back, then names gumbo knows, then the name as the source has it. An empty result makes
// Serialize leave out both tags but still write the children.
std::string TagName(const GumboElement& e) {
    if (e.tag_namespace == GUMBO_NAMESPACE_SVG && e.original_tag.length > 1) {
        GumboStringPiece name = e.original_tag;
        // gumbo's camel-case table takes the bare name.
        size_t n = 1;
        while (n < name.length && !IsSpace(name.data[n]) && name.data[n] != '/' && name.data[n] != '>') ++n;
        // For "<lineargradient id" the loop stops at n = 15, so the bare name is the 14 bytes
        // after "<" and comes back as "linearGradient". A name outside the table gives null and
        // falls through to the code below.
        GumboStringPiece bare{name.data + 1, n - 1};
        if (const char* svg = gumbo_normalize_svg_tagname(&bare)) return svg;
    }
    if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
    // An element the parser does not know keeps the name written in its start tag.
    std::string_view raw(e.original_tag.data ? e.original_tag.data : "", e.original_tag.length);
    // An element with no tag in the source has no text to take a name from.
    if (raw.empty() || raw[0] != '<') return {};
    size_t p = raw.size() > 1 && raw[1] == '/' ? 2 : 1;
    size_t end = p;
    while (end < raw.size() && !IsSpace(raw[end]) && raw[end] != '/' && raw[end] != '>') ++end;
    // "<My-Widget a>" gives "my-widget".
    return Lower(raw.substr(p, end - p));
}

// Text and attribute values escape different characters: a<b "c" becomes a&lt;b "c" as text and
// a<b &quot;c&quot; as an attribute. The input must be UTF-8, as U+00A0 is recognized by its two
// bytes C2 A0.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += "&nbsp;";
            // Skips the second byte of the pair, which would otherwise be copied after the entity.
            ++i;
        } else if (attribute && c == '"') {
            out += "&quot;";
        } else if (!attribute && c == '<') {
            out += "&lt;";
        } else if (!attribute && c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
}

void AppendStartTag(std::string& out, const GumboElement& e, const std::string& name) {
    out += '<';
    out += name;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        out += ' ';
        // gumbo keeps a foreign attribute as a namespace and a local name, so the prefix has to be
        // put back: "href" in the XLINK namespace is written as xlink:href. A bare xmlns is its
        // own name and takes no prefix.
        switch (a->attr_namespace) {
        case GUMBO_ATTR_NAMESPACE_XLINK: out += "xlink:"; break;
        case GUMBO_ATTR_NAMESPACE_XML: out += "xml:"; break;
        case GUMBO_ATTR_NAMESPACE_XMLNS:
            if (std::string_view(a->name) != "xmlns") out += "xmlns:";
            break;
        default: break;
        }
        out += a->name;
        out += "=\"";
        // An attribute without a value is written with an empty one: checked becomes checked="".
        AppendEscaped(out, a->value ? a->value : "", true);
        out += '"';
    }
    out += '>';
}

// Null means that the node can have no children. Serialize and Walk both rely on it, and it keeps
// them from reading the wrong member of gumbo's node union.
const GumboVector* ChildrenOf(const GumboNode* n) {
    if (n->type == GUMBO_NODE_DOCUMENT) return &n->v.document.children;
    if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) return &n->v.element.children;
    return nullptr;
}

// The HTML5 fragment serialization of a node's children (or of the node
// itself), without recursion so that deep pages cannot exhaust the stack.
std::string Serialize(const GumboNode* root, bool includeRoot) {
    std::string out;
    struct TFrame {
        const GumboNode* Node;
        unsigned Next;
        std::string Name;  // end tag to write after the children; empty: none
    };
    std::vector<TFrame> stack;
    // Writes what comes before a node's children and pushes a frame if there may be children.
    // Leaves and void elements push nothing and are complete on return. For <p>a<br>b</p> only the
    // p gets a frame, and its end tag is written when that frame runs out of children.
    auto open = [&](const GumboNode* n) {
        if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            const GumboElement& e = n->v.element;
            std::string name = TagName(e);
            if (!name.empty()) AppendStartTag(out, e, name);
            if (e.tag_namespace == GUMBO_NAMESPACE_HTML && IsVoid(e.tag)) return;
            // The frame is pushed even when the name is empty, so the children of a nameless
            // element are not lost.
            stack.push_back({n, 0, std::move(name)});
            return;
        }
        switch (n->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
            if (IsRawTextParent(n->parent))
                out += n->v.text.text;
            else
                AppendEscaped(out, n->v.text.text, false);
            break;
        case GUMBO_NODE_CDATA:
            out += "<![CDATA[";
            out += n->v.text.text;
            out += "]]>";
            break;
        case GUMBO_NODE_COMMENT:
            out += "<!--";
            out += n->v.text.text;
            out += "-->";
            break;
        default:
            break;
        }
    };
    // Without the root, its frame is pushed with an empty name: the children are written, but
    // neither of its tags.
    if (includeRoot)
        open(root);
    else
        stack.push_back({root, 0, {}});
    while (!stack.empty()) {
        TFrame& top = stack.back();
        const GumboVector* kids = ChildrenOf(top.Node);
        if (kids && top.Next < kids->length) {
            // Next is advanced before open runs. open may push a frame and move the vector's
            // storage, after which top no longer refers to anything, so the loop must start again
            // and fetch it anew.
            open(static_cast<const GumboNode*>(kids->data[top.Next++]));
            continue;
        }
        if (!top.Name.empty() && (includeRoot || stack.size() > 1)) {
            out += "</";
            out += top.Name;
            out += '>';
        }
        stack.pop_back();
    }
    return out;
}

// Calls f(node) for every node below root in document order.
template <typename F>
void Walk(const GumboNode* root, F f) {
    // Each entry holds a node and the index of its next child. The root itself is not handed to f.
    std::vector<std::pair<const GumboNode*, unsigned>> stack{{root, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        const GumboVector* kids = ChildrenOf(node);
        if (!kids || next >= kids->length) {
            stack.pop_back();
            continue;
        }
        // node and next refer into the stack, so the index is advanced and the child copied out
        // before push_back can move them.
        auto* child = static_cast<const GumboNode*>(kids->data[next++]);
        f(child);
        stack.push_back({child, 0});
    }
}

// Joins the text of all descendants. Comments are left out; text inside script or style elements
// counts.
std::string TextContent(const GumboNode* n) {
    std::string out;
    Walk(n, [&](const GumboNode* c) {
        if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE || c->type == GUMBO_NODE_CDATA)
            out += c->v.text.text;
    });
    return out;
}

// Leading and trailing white space dropped, inner runs made one space.
std::string StripAndCollapse(std::string_view s) {
    std::string out;
    bool gap = false;
    for (char c : s) {
        if (IsSpace(c)) {
            // White space is only remembered here and written once another character follows,
            // which drops it at the end; at the start out is still empty, so no gap is noted. "  a
            // \n b " gives "a b".
            gap = !out.empty();
        } else {
            if (gap) out += ' ';
            gap = false;
            out += c;
        }
    }
    return out;
}

// The caller must pass an element or template node, because the node type is not checked. Null
// means the attribute is absent; one written without a value gives an empty string, so "selected"
// can be tested by presence alone.
const char* Attribute(const GumboNode* n, const char* name) {
    const GumboAttribute* a = gumbo_get_attribute(&n->v.element.attributes, name);
    return a ? a->value : nullptr;
}

bool IsHtml(const GumboNode* n, GumboTag tag) {
    // The type is tested first because v is a union, and its element part is valid for these two
    // types only.
    return (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) &&
           n->v.element.tag_namespace == GUMBO_NAMESPACE_HTML && n->v.element.tag == tag;
}

std::string OptionValue(const GumboNode* option) {
    // A value attribute wins even when it is empty; the option's text counts only when there is
    // none.
    if (const char* v = Attribute(option, "value")) return v;
    return StripAndCollapse(TextContent(option));
}

// The value a script reads from a form control.
std::string ControlValue(const GumboNode* n) {
    switch (n->v.element.tag) {
    case GUMBO_TAG_INPUT: {
        std::string type = Lower(Attribute(n, "type") ? Attribute(n, "type") : "");
        const char* v = Attribute(n, "value");
        // These two report their value whether or not they are checked, and "on" when the page
        // gives none.
        if (type == "checkbox" || type == "radio") return v ? v : "on";
        std::string value = v ? v : "";
        bool textLike = type.empty() || type == "text" || type == "search" || type == "tel" ||
                        type == "password" || type == "url" || type == "email";
        // Single-line text fields cannot hold line breaks. Other types, such as hidden, keep them.
        if (textLike) std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
        return value;
    }
    case GUMBO_TAG_TEXTAREA:
        return TextContent(n);
    case GUMBO_TAG_SELECT: {
        const GumboNode* chosen = nullptr;
        const GumboNode* first = nullptr;
        // Walk goes to any depth, so options inside an optgroup are found too. With nothing marked
        // the first option counts, and a list without options gives an empty value.
        Walk(n, [&](const GumboNode* c) {
            if (!IsHtml(c, GUMBO_TAG_OPTION)) return;
            if (!first) first = c;
            if (Attribute(c, "selected")) chosen = c;  // the last one marked wins
        });
        if (!chosen) chosen = first;
        return chosen ? OptionValue(chosen) : std::string();
    }
    case GUMBO_TAG_OUTPUT:
        return TextContent(n);
    default: {
        const char* v = Attribute(n, "value");
        return v ? v : "";
    }
    }
}

bool IsListedControl(const GumboNode* n) {
    if (n->type != GUMBO_NODE_ELEMENT || n->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
    switch (n->v.element.tag) {
    case GUMBO_TAG_INPUT: {
        const char* type = Attribute(n, "type");
        // Image buttons are not part of a form's elements collection in a browser, so they are
        // kept out here as well.
        return !type || Lower(type) != "image";
    }
    case GUMBO_TAG_BUTTON: case GUMBO_TAG_FIELDSET: case GUMBO_TAG_OBJECT: case GUMBO_TAG_OUTPUT:
    case GUMBO_TAG_SELECT: case GUMBO_TAG_TEXTAREA:
        return true;
    default:
        return false;
    }
}

struct TOutputDeleter {
    // Memory must be released through the same allocator that made it. Parse changes nothing but
    // max_errors in its copy of the default options, so the defaults fit here.
    void operator()(GumboOutput* o) const { gumbo_destroy_output(&kGumboDefaultOptions, o); }
};

}  // namespace

// What the parser builds from no bytes at all.
THtmlDocument::THtmlDocument()
    : bodyOuter_("<body></body>"), documentInner_("<head></head><body></body>") {}

std::string THtmlDocument::EncodingOfLabel(std::string_view label) {
    // Case and outer white space do not matter: " Shift_JIS " matches "shift_jis".
    std::string l = StripAndCollapse(Lower(label));
    if (l == "shift_jis" || l == "shift-jis" || l == "sjis" || l == "x-sjis" || l == "windows-31j" || l == "cp932" ||
        l == "ms932" || l == "ms_kanji" || l == "csshiftjis" || l == "cswindows31j" || l == "windows-932")
        return "CP932";
    // The web's EUC-JP carries the NEC and IBM extensions, as EUC-JP-MS does.
    if (l == "euc-jp" || l == "x-euc-jp" || l == "cseucpkdfmtjapanese" || l == "eucjp" || l == "euc-jp-ms")
        return "EUC-JP-MS";
    if (l == "utf-8" || l == "utf8" || l == "unicode-1-1-utf-8") return "UTF-8";
    // An unknown label gives the same result as no label, which sends Parse on to its next source.
    return {};
}

THtmlDocument THtmlDocument::Parse(std::string_view bytes, std::string_view contentType) {
    THtmlDocument doc;
    // A byte-order mark wins, then the answer's header, then the page's meta tag.
    std::string encoding;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        encoding = "UTF-8";
        // The mark is removed so that it does not end up as a character in the page's text.
        bytes.remove_prefix(3);
    }
    // Each source is asked only if those before it gave nothing. A header naming an encoding
    // outside the table counts as nothing, and the meta tag is asked next.
    if (encoding.empty()) encoding = EncodingOfLabel(CharsetParameter(contentType));
    if (encoding.empty()) encoding = EncodingOfLabel(MetaCharset(bytes));
    // Nothing said: the page is taken as UTF-8 when it reads as such, else as the Japanese default.
    if (encoding.empty()) encoding = IsValidUtf8(bytes) ? "UTF-8" : "CP932";
    doc.encoding_ = encoding;
    // gumbo's original tag texts point into this buffer. It is declared before the parser output
    // so that it is destroyed after it.
    const std::string utf8 = WebBytesToUtf8(bytes, encoding.c_str());

    // Parse errors are not kept: gumbo copies the open-element stack into each
    // one, which a deeply nested page turns into memory without bound.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    // The deleter frees the tree on every way out, including an exception from a conversion below.
    std::unique_ptr<GumboOutput, TOutputDeleter> out(gumbo_parse_with_options(&options, utf8.data(), utf8.size()));
    if (!out) throw std::runtime_error("HTML parser failed");
    const GumboNode* html = out->root;

    const GumboNode* body = nullptr;
    const GumboNode* title = nullptr;
    // The first body or frameset directly under the root is taken. Without either, body stays
    // null.
    if (const GumboVector* kids = ChildrenOf(html))
        for (unsigned i = 0; i < kids->length && !body; ++i) {
            auto* c = static_cast<const GumboNode*>(kids->data[i]);
            if (IsHtml(c, GUMBO_TAG_BODY) || IsHtml(c, GUMBO_TAG_FRAMESET)) body = c;
        }

    struct TFormAt {
        const GumboNode* Node;
        size_t Start, End;  // source offsets of the start and the end tag (End: none seen)
    };
    std::vector<TFormAt> forms;
    std::vector<const GumboNode*> controls;
    // The walk runs in document order, and FormValue depends on that order for its first match.
    // Only an HTML title counts, so a title inside an SVG picture is not taken for the page's.
    Walk(out->document, [&](const GumboNode* n) {
        if (!title && IsHtml(n, GUMBO_TAG_TITLE)) title = n;
        if (IsHtml(n, GUMBO_TAG_FORM)) {
            // A form without an end tag in the source is treated as reaching to the end of the
            // page.
            size_t end = n->v.element.original_end_tag.length ? n->v.element.end_pos.offset : std::string::npos;
            forms.push_back({n, n->v.element.start_pos.offset, end});
        }
        if (IsListedControl(n)) controls.push_back(n);
    });

    doc.forms_.reserve(forms.size());
    // Every form gets an entry, even one without name or id, so that an index into forms is also
    // the index into doc.forms_.
    for (const TFormAt& f : forms) {
        const char* name = Attribute(f.Node, "name");
        const char* id = Attribute(f.Node, "id");
        doc.forms_.push_back({Utf8ToCp932(name ? name : ""), Utf8ToCp932(id ? id : ""), {}});
    }
    for (const GumboNode* c : controls) {
        // The owner is the form around the control; a control the parser moved
        // out of its form (forms inside tables) belongs to the form whose tags
        // enclose it in the source, as the browser's open-form pointer has it.
        int owner = -1;
        // Climbing stops at the first form met, which is the nearest one around the control.
        for (const GumboNode* p = c->parent; p && owner < 0; p = p->parent)
            for (size_t i = 0; i < forms.size(); ++i)
                if (forms[i].Node == p) owner = static_cast<int>(i);
        if (owner < 0) {
            size_t at = c->v.element.start_pos.offset;
            // The last match wins, which is the form that starts latest. With form 0 starting at
            // 10 and never closed, and form 1 from 200 to 400, a control at 300 matches both and
            // goes to form 1; one at 450 goes to form 0.
            for (size_t i = 0; i < forms.size(); ++i)
                if (forms[i].Start < at && (forms[i].End == std::string::npos || at < forms[i].End))
                    owner = static_cast<int>(i);
        }
        // A control that belongs to no form is dropped, and FormValue cannot reach it.
        if (owner < 0) continue;
        const char* name = Attribute(c, "name");
        const char* id = Attribute(c, "id");
        doc.forms_[static_cast<size_t>(owner)].Fields.push_back(
            {Utf8ToCp932(name ? name : ""), Utf8ToCp932(id ? id : ""), Utf8ToCp932(ControlValue(c))});
    }

    doc.title_ = title ? Utf8ToCp932(StripAndCollapse(TextContent(title))) : std::string();
    doc.documentInner_ = Utf8ToCp932(Serialize(html, false));
    // Without a body the values set by the constructor stay: an empty inner part and
    // "<body></body>" as the outer.
    if (body) {
        doc.bodyInner_ = Utf8ToCp932(Serialize(body, false));
        doc.bodyOuter_ = Utf8ToCp932(Serialize(body, true));
    }
    return doc;
}

// The stored names are CP932, so both arguments must be CP932 as well; they are compared byte for
// byte, with case.
std::optional<std::string> THtmlDocument::FormValue(std::string_view form, std::string_view field) const {
    // Forms and fields without a name or id are stored with empty strings, which an empty argument
    // would match.
    if (form.empty() || field.empty()) return std::nullopt;
    for (const TForm& f : forms_) {
        if (f.Id != form && f.Name != form) continue;
        for (const TField& e : f.Fields)
            if (e.Id == field || e.Name == field) return e.Value;
        // The first form that matches decides alone. A later form of the same name is not
        // searched, even if it has the field.
        return std::nullopt;
    }
    return std::nullopt;
}
