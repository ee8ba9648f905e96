#pragma once
// The version gates of the link controls' optional services. The version
// text is the one the link windows give ("3.1.0"); it is compared as text,
// as the controls number their versions with one digit per part.
#include <string>

inline constexpr const char* kJVCourseImageVersion = "3.1.0";  // JV-Link course pictures and race video
inline constexpr const char* kNVCourseImageVersion = "1.1.5";  // NV-Link course pictures
inline constexpr const char* kJVSilksImageVersion = "2.3.0";   // JV-Link racing-colour pictures

// True when versionText is not below minimum; an empty text (no control) is.
bool LinkVersionAtLeast(const std::string& versionText, const std::string& minimum);
