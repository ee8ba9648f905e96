#pragma once
// The helpers that look at windows: the set of open forms.
#include <string>

// True when a form of that objectName (case counts) exists: any top-level
// window or MDI child, shown or hidden.
bool IsFormOpen(const std::string& formName);

