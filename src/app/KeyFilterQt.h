#pragma once
// Key filters of numeric entry fields: only the characters a number of the
// field can hold are typed in; every other typed character is swallowed.
// Keys that type nothing (arrows, Delete, Tab, Enter, Escape) and shortcuts
// with Ctrl are left to the field and its window.
#include "app/UnitKeyFilter.h"

class QKeyEvent;
class QLineEdit;

// True when the key press may reach the field.
bool KeyPermitted(TKeyFilter filter, const QKeyEvent& key);

// Filters the field's key presses from now on (the filter belongs to the
// field). The field takes no input-method text, which would pass by the filter.
void InstallKeyFilter(QLineEdit& edit, TKeyFilter filter);
