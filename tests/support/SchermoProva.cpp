// Every test program's windows run on the test screen (SchermoProva.h): set
// before main, so before any application is made.
#include "tests/support/SchermoProva.h"

namespace {
const bool schermoDiProva = sorvi::prova::SchermoDiProva();
}  // namespace
