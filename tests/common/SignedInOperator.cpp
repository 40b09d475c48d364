// The window tests act as a signed-in administrator, as a person at the station would after signing in: every act of
// the program needs someone signed in. A test of who may do what signs in someone else, or nobody.
#include "Shift.h"

namespace {
const bool SignedIn = [] {
    TShift::Current().Begin(TOperator{0, QStringLiteral("Проверяющий"), TRole::Administrator, true});
    return true;
}();
} // namespace
