// The editor window plugged into the host entry operations.
#pragma once

namespace sorvi {

// Makes showSorviLess, showCdc and showCpreconf open the editor window and
// destroySorvi free it; gives the editor the process's Ogivo connection
// strings and its component-initialisation state. Once, when the plug-in loads.
void InstallaEditorHost();

}  // namespace sorvi
