// The windows this library keeps for the process (the favourites, the editor,
// the progress window) and the end of Qt. They are freed while Qt still works:
// when the application object is being destroyed, or when the library is
// unloaded. Once the process has begun to exit, Qt's own process-wide objects
// may already be gone (their exit handlers run before the library's), so no
// window is freed any more: the process's end takes them.
#pragma once

class QObject;

namespace sorvi {

// A window kept for the process registers how it is freed; the same function
// registered again counts once. They run, last registered first, when the
// application object watched by SorvegliaQt is being destroyed.
void RegistraFinestraProcesso(void (*libera)());

// False once the process has begun to exit: then no Qt object may be freed.
bool QtUsabile();

// Holds a window that cannot be freed now to the process's end, still
// referenced (a leak checker does not count it).
void LasciaAllaFine(QObject* finestra);

// Called whenever Qt is about to be used for a window (AssicuraApplicazione):
// notes the process's exit from now on, before any exit handler registered
// until now runs, and frees the kept windows when the application object in
// use is destroyed.
void SorvegliaQt();

// Keeps the application object the library made itself (when the host has
// none), so that ChiudiQt frees it.
void ImpostaApplicazionePropria(QObject* app);

// At unload: frees the kept windows and the library's own application object
// while Qt is usable, and stops watching the application object (nothing of
// the library is called after it is gone).
void ChiudiQt();

}  // namespace sorvi
