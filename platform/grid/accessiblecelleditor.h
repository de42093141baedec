// The in-place editor's accessible face (EditorAccessible<GridCellEditor>,
// the text face of platform/textview/accessibletext.h), made by a factory that
// each in-place editor installs when it is built.
#pragma once

namespace accessibility {

// Installs the factory of the in-place editor's face; later calls do nothing.
void installCellEditor();

}  // namespace accessibility
