#pragma once
// Reading a mail as a receiving program would: headers unfolded, encoded
// words and the base64 body decoded from ISO-2022-JP (iconv) to CP932.
#include <string>

std::string MailBase64Decode(const std::string& text);
// ISO-2022-JP bytes to CP932 through iconv; "(iconv failed)" when it cannot.
std::string Iso2022JpToCp932(const std::string& jis);
// The unfolded value of the first header of that name, or "(none)".
std::string MailHeaderValue(const std::string& message, const std::string& name);
// A header value with its "=?ISO-2022-JP?B?...?=" words decoded, the blanks
// between adjacent words dropped.
std::string DecodeMailWords(const std::string& value);
// The body after the blank line, base64 decoded and converted to CP932.
std::string MailBodyCp932(const std::string& message);
