#pragma once
// CP932 <-> QString, the only way our strings cross into Qt.
#include <QString>
#include <string>
#include <string_view>

QString Cp932ToQString(std::string_view cp932);
std::string QStringToCp932(const QString& text);
