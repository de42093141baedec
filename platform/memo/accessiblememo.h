// The statement editor's accessible face (EditorAccessible<TMemo>, the text
// face of platform/textview/accessibletext.h), made by a factory that each
// memo installs when it is built.
#pragma once

namespace accessibility {

// Installs the factory of the memo's face; later calls do nothing.
void installMemo();

}  // namespace accessibility
