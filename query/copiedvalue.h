// A value as the engine holds it, as text for the clipboard: what a cell
// holds, not how the grid shows it.
#pragma once

#include "engine/value.h"

#include <QString>

// A null is empty; an integer in full; a real by its shortest decimal that
// reads back as the same number ("0.30000000000000004", "1e+300"); text
// whole, as held; bytes as an X'..' literal of all of them.
QString CopiedValue(const Value& value);

// The length in UTF-8 of CopiedValue(value), known without making it.
qint64 CopiedValueBytes(const Value& value);
