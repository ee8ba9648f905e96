#pragma once
// A loaded web page as a browser holds it: the bytes decoded by their
// encoding, the tree built by the HTML5 parsing rules (libgumbo), and the
// parts the voting steps read, serialized by the HTML5 rules (lower-case
// names, double-quoted attributes, U+00A0 as "&nbsp;", script text raw) and
// handed out as CP932.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class THtmlDocument {
public:
    // The empty document of a browser that has nothing loaded.
    THtmlDocument();
    // contentType: the answer's Content-Type header ("" when none).
    static THtmlDocument Parse(std::string_view bytes, std::string_view contentType);

    // The iconv name of the encoding the bytes were read in: "CP932", "EUC-JP-MS" or "UTF-8".
    const std::string& Encoding() const { return encoding_; }
    const std::string& Title() const { return title_; }
    const std::string& BodyInnerHtml() const { return bodyInner_; }
    const std::string& BodyOuterHtml() const { return bodyOuter_; }
    // The document element's inner HTML: head and body, line breaks as in the source.
    const std::string& DocumentInnerHtml() const { return documentInner_; }
    // forms[form].elements[field].value; nothing when the form or the field is missing.
    // Forms and fields are found by name or id, the first in document order.
    std::optional<std::string> FormValue(std::string_view form, std::string_view field) const;

    // Charset name of a Content-Type value or a page's meta prescan, as an
    // iconv name; "" when none is given or the name is not one we read.
    static std::string EncodingOfLabel(std::string_view label);

private:
    struct TField {
        std::string Name, Id, Value;
    };
    struct TForm {
        std::string Name, Id;
        std::vector<TField> Fields;
    };
    std::string encoding_ = "UTF-8";
    std::string title_, bodyInner_, bodyOuter_, documentInner_;
    std::vector<TForm> forms_;
};
