// The editor window plugged into the host entry operations.
#pragma once

namespace sorvi {

// Makes showSorviLess, showCdc and showCpreconf open the editor window and
// destroySorvi free it; gives the editor the process's Ogivo connection
// strings and its component-initialisation state. Once, when the plug-in loads.
// Also lets the editor ask the most recent container (UltimoContainer).
void InstallaEditorHost();
// Removes the hooks that reach into the plug-in's objects (the guided window,
// the Ogivo connections, the most recent container); at unload, after the
// editor window is freed.
void RimuoviEditorHost();

}  // namespace sorvi
