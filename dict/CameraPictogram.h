#pragma once

#include <QIcon>

// The small camera the journal shows beside an entry that has photos: a body with a lens, 16×12, drawn once.
const QIcon& CameraPictogram();
