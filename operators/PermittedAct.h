#pragma once

#include "Permissions.h"

#include <functional>

class QWidget;

// Runs body when the person signed in may do act. Otherwise says why and offers "подтвердить старшим": a
// supervisor (or whoever act needs) signs in for this one act, which the audit then records with both names.
// Returns whether body ran. With nobody signed in nothing runs.
bool RunPermitted(TAct act, QWidget* parent, const std::function<void()>& body);
